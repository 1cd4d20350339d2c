// The legacy library's mixer at full load: 32 voices, each a mono XA stream
// fed through its own packet player, resampled by the cubic interpolator at
// 1.05 and passed through both per-voice filters, mixed into six outputs in
// 256-frame slices with the packet callbacks after each. Reported as a
// real-time factor ("realtime": seconds of audio per second of CPU).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/legacy/Aur9Library.h"
#include "audio/legacy/SndPacketPlayer.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_system.h"
#include "bench_engine.h"
#include "legacy_bench_signal.h"
#include "xa_encoder.h"

namespace {

using legacybench::kRate;
using legacybench::kSlice;

constexpr int kVoices = 32;
constexpr int kBlocksPerPacket = 40;
constexpr int kPacketBytes = kBlocksPerPacket * 15;
constexpr int kPacketFrames = kBlocksPerPacket * 28;
constexpr int kStateBytes = 536;

float gSink = 0.0f;

// One voice's stream: its packets go back into the player as soon as they
// are released, so the voice never runs dry.
struct Stream {
    std::vector<uint8_t> state = std::vector<uint8_t>(kStateBytes);
    const std::vector<uint8_t>* blocks = nullptr;
    int slot = -1;
    int next = 0;  // the next packet of the second to submit

    void Submit() {
        const int packets = static_cast<int>(blocks->size()) / kPacketBytes;
        SNDPACKET packet;
        packet.framesWord = static_cast<uint32_t>(kPacketFrames) << 1 | 1u;
        packet.bytes = kPacketBytes;
        packet.data[0] = blocks->data() + static_cast<size_t>(next) * kPacketBytes;
        if (SNDPKTPLAY_submit(slot, &packet) >= 0) {
            next = (next + 1) % packets;
        }
    }
    static void OnRelease(const void*, void* context) { static_cast<Stream*>(context)->Submit(); }
};

std::vector<uint8_t> XaSecond() {
    std::vector<int16_t> samples;
    for (float value : legacybench::Signal()) {
        samples.push_back(static_cast<int16_t>(value));
    }
    std::vector<uint8_t> blocks;
    moviewriter::XaChannelEncoder encoder;
    encoder.Encode(samples.data(), samples.size(), &blocks);
    return blocks;
}

void BM_MixerThirtyTwoXaVoices(benchmark::State& state) {
    const std::vector<uint8_t> blocks = XaSecond();
    using Clock = std::chrono::steady_clock;
    Clock::duration spent{};
    benchaudio::RunWithSystem([&](qz::audio::core::System* system) {
        system->SetSampleRate(static_cast<float>(kRate));
        SNDSYSOPTS options;
        SNDSYS_getopts(&options);
        options.set.packetPlayers = kVoices;
        options.set.mixerQuality = 60;  // cubic resampling
        SNDSYS_setopts(&options);
        if (SNDSYSI_init() != 0) {
            state.SkipWithError("the library did not start");
            return;
        }
        std::vector<Stream> streams(kVoices);
        for (Stream& stream : streams) {
            stream.blocks = &blocks;
            stream.slot = SNDPKTPLAY_create(&Stream::OnRelease, nullptr, &stream,
                                            stream.state.data(), kStateBytes);
            SNDSAMPLEFORMAT format{static_cast<uint16_t>(kRate), 1, 10};
            SNDSAMPLEATTR attributes;
            SNDPLAYOPTS play;
            play.pitchMultiplier = 4301;  // 1.05
            play.lowpass = 8000;
            play.highpass = 120;
            play.monoAzimuth = static_cast<uint16_t>((&stream - streams.data()) * 2048);
            SNDPKTPLAY_start(stream.slot, &format, &attributes, &play);
            for (int p = 0; p < 10; ++p) {
                stream.Submit();
            }
        }
        std::vector<float> outputs(6 * kSlice);
        void* areas[6];
        for (int c = 0; c < 6; ++c) {
            areas[c] = outputs.data() + c * kSlice;
        }
        float loudest = 0.0f;
        for (auto _ : state) {
            const auto start = Clock::now();
            for (int at = 0; at < kRate; at += kSlice) {
                MIX_audio(areas, kSlice);
                SNDPKTPLAYI_flushcallbackdata();
                gSink += outputs[17] + outputs[5 * kSlice + 3];
                loudest = std::max(loudest, std::fabs(outputs[kSlice + 40]));
            }
            spent += Clock::now() - start;
        }
        if (loudest == 0.0f) {
            state.SkipWithError("the voices mixed silence");
        }
        for (Stream& stream : streams) {
            SNDPKTPLAY_stop(stream.slot);
            SNDPKTPLAY_destroy(stream.slot);
        }
        SNDSYS_restore();
        options.set.packetPlayers = 16;
        options.set.mixerQuality = 25;
        SNDSYS_setopts(&options);
    });
    const double seconds = std::chrono::duration<double>(spent).count();
    state.counters["realtime"] =
        seconds > 0.0 ? static_cast<double>(state.iterations()) / seconds : 0.0;
    benchmark::DoNotOptimize(gSink);
}
BENCHMARK(BM_MixerThirtyTwoXaVoices)->Unit(benchmark::kMillisecond);

}  // namespace
