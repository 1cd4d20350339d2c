// Sampling the skeletons of a full stage: 12 characters of 85 bones (595
// channels over the four part classes, every encoding), each frame. With 12
// clips the cache holds every chunk (hits); with 24 (two blended clips per
// character) each class cycles through more chunks than its 20 slots
// (misses). The peer samples the same channels stored as plain floats per
// frame with the same interpolation: what the clips would cost uncompressed.

#include <benchmark/benchmark.h>

#include <vector>

#include "anim_fixture.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "peer_ratio.h"
#include "support/engine/engine_machine.h"

namespace {

constexpr int kCharacters = 12;
constexpr int kParts = 4;
constexpr int kChannelsPerClass[kParts] = {255, 255, 64, 21};  // 85 bones of 7 channels
constexpr int kFrames = 120;
constexpr int kFramesPerChunk = 16;
constexpr double kFrameSeconds = 1.0 / 60.0;

// The same clips as plain floats: frame-major, one value per channel.
struct RawClip {
    std::vector<float> values[kParts];
};

RawClip RawCopy(const cAdfDataSource& source, int entry) {
    RawClip raw;
    for (int part = 0; part < kParts; ++part) {
        raw.values[part].resize(static_cast<size_t>(kFrames) * 256);
        for (int frame = 0; frame < kFrames; ++frame) {
            const tAnimSourceFrame at{MakeAnimID(0, entry), static_cast<float>(frame) / 30.0f};
            source.getFramePartData(&raw.values[part][static_cast<size_t>(frame) * 256], &at, part,
                                    0, 256);
        }
    }
    return raw;
}

void SampleRaw(const RawClip& clip, float seconds, float* out) {
    const float g = seconds * 30.0f;
    const int i = static_cast<int>(g);
    const float f = g - static_cast<float>(i);
    for (int part = 0; part < kParts; ++part) {
        const float* a = &clip.values[part][static_cast<size_t>(i) * 256];
        const float* b = a + 256;
        for (int k = 0; k < kChannelsPerClass[part]; ++k) {
            out[part * 256 + k] = f < 0.001f ? a[k] : a[k] + f * (b[k] - a[k]);
        }
    }
}

void SampleStage(benchmark::State& state, int clipsPerCharacter) {
    support::RunWithEngineHeap([&] {
        cAnimDataBase database;
        adfgen::Bank bank;
        const int clips = kCharacters * clipsPerCharacter;
        for (int clip = 0; clip < clips; ++clip) {
            bank.clips.push_back(animfixture::SkeletonClip(
                static_cast<uint32_t>(clip), kParts, kChannelsPerClass, kFrames, kFramesPerChunk,
                static_cast<uint32_t>(clip * 7919)));
        }
        std::vector<uint8_t> image = animfixture::BankBytes(bank);
        cAdfDataSource source;
        if (!source.populateFromData(image.data(), static_cast<uint32_t>(image.size()))) {
            state.SkipWithError("the fixture bank was refused");
            return;
        }
        std::vector<RawClip> raw;
        for (int clip = 0; clip < clips; ++clip) {
            raw.push_back(RawCopy(source, clip));
        }
        cAnimDataBase::flushChanCache();
        std::vector<float> out(kParts * 256);
        float clock = 0.0f;
        // One stage frame: every character samples its clips at its own time.
        auto stageTime = [&clock](int clip) {
            const float t = clock + 0.37f * static_cast<float>(clip);
            const float length = static_cast<float>(kFrames - 2) / 30.0f;
            return t - length * static_cast<float>(static_cast<int>(t / length));
        };
        benchpeer::CompareWithPeer(
            state, "raw_float_lerp", 1,
            [&] {
                for (int clip = 0; clip < clips; ++clip) {
                    const tAnimSourceFrame frame{MakeAnimID(0, clip), stageTime(clip)};
                    for (int part = 0; part < kParts; ++part) {
                        source.getFramePartData(&out[static_cast<size_t>(part) * 256], &frame, part,
                                                0, 256);
                    }
                }
                benchmark::DoNotOptimize(out.data());
            },
            [&] {
                for (int clip = 0; clip < clips; ++clip) {
                    SampleRaw(raw[static_cast<size_t>(clip)], stageTime(clip), out.data());
                }
                benchmark::DoNotOptimize(out.data());
                clock += static_cast<float>(kFrameSeconds);
            });
        cAnimDataBase::flushChanCache();
    });
    // The share of a 60 Hz frame that sampling the whole stage takes.
    state.counters["frame_share_pct"] = state.counters["ours_ns"].value / 16.7e6 * 100.0;
}

void BM_SampleStageCacheHits(benchmark::State& state) {
    SampleStage(state, 1);
}
BENCHMARK(BM_SampleStageCacheHits)->Unit(benchmark::kMicrosecond);

void BM_SampleStageCacheMisses(benchmark::State& state) {
    SampleStage(state, 2);
}
BENCHMARK(BM_SampleStageCacheMisses)->Unit(benchmark::kMicrosecond);

}  // namespace
