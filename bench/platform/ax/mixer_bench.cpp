// The DSP mixer's worst case: all 96 voices running looped ADPCM through the
// four-tap converter at varied pitches, every mix level ramping. Reports the
// real-time factor: seconds of audio mixed per second of CPU.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "ax/frame_mixer.h"
#include "ax/sample_memory.h"
#include "rvl/ax.h"

namespace {

using host::ax::MixBuses;

constexpr uint32_t kFramesPerVoice = 1024;  // 14,336 samples of ADPCM each

struct Scene {
    Scene() : data(AX_VOICE_COUNT * kFramesPerVoice * 8) {
        // Deterministic noise for the nibbles, varied headers.
        uint32_t seed = 12345;
        for (size_t i = 0; i < data.size(); ++i) {
            seed = seed * 1664525u + 1013904223u;
            data[i] = static_cast<uint8_t>(seed >> 24);
            if (i % 8 == 0) {
                data[i] = static_cast<uint8_t>(((seed >> 24) & 0x70) | (seed >> 20 & 0x0B));
            }
        }
        memory =
            host::ax::SampleMemory(data.data(), static_cast<uint32_t>(data.size()), nullptr, 0);
        const int16_t coefficients[16] = {0,    0,     2048, 0,    1024, 1024, 3600, -1700,
                                          3000, -1200, 1500, -300, 2500, -800, 200,  0};
        for (uint32_t v = 0; v < AX_VOICE_COUNT; ++v) {
            AXVoice& voice = voices[v];
            voice = AXVoice{};
            voice.index = v;
            voice.state = AX_VOICE_RUN;
            voice.srcType = AX_SRC_TYPE_4TAP;
            // Ratios from 0.5 to about 2.0.
            voice.src.ratio = 0x8000 + v * 1040;
            voice.envelope = {AX_VOLUME_UNITY, 0};
            const uint32_t start = v * kFramesPerVoice * 16;
            voice.addr = {1, AX_FORMAT_ADPCM, start + 2, start + kFramesPerVoice * 16 - 1,
                          start + 2};
            voice.adpcmLoop = {data[start / 2], 0, 0};
            for (int c = 0; c < 16; ++c) {
                voice.adpcm.coefficients[c] = coefficients[c];
            }
            voice.adpcm.predictorScale = data[start / 2];
            for (uint32_t level = 0; level < AX_MIX_COUNT; ++level) {
                voice.mix[level] = {static_cast<uint16_t>(0x2000 + level * 0x400), 3};
            }
        }
    }

    // Turns every ramp around, so that levels stay in range over a long run.
    void ReverseRamps() {
        for (AXVoice& voice : voices) {
            for (AXVoiceLevel& level : voice.mix) {
                level.delta = static_cast<int16_t>(-level.delta);
            }
        }
    }

    std::vector<uint8_t> data;
    host::ax::SampleMemory memory;
    AXVoice voices[AX_VOICE_COUNT];
    MixBuses buses;
};

void BM_MixNinetySixAdpcmVoices(benchmark::State& state) {
    Scene scene;
    int64_t frames = 0;
    for (auto _ : state) {
        host::ax::ClearBuses(scene.buses);
        host::ax::MixVoices(scene.voices, AX_VOICE_COUNT, scene.memory, scene.buses);
        benchmark::DoNotOptimize(scene.buses.main.channels[0][0]);
        scene.ReverseRamps();
        ++frames;
    }
    // Each frame is 3 ms of audio.
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(frames) * 0.003, benchmark::Counter::kIsRate);
    state.counters["voices_running"] = 0;
    for (const AXVoice& voice : scene.voices) {
        state.counters["voices_running"] += voice.state == AX_VOICE_RUN ? 1 : 0;
    }
}
BENCHMARK(BM_MixNinetySixAdpcmVoices);

}  // namespace
