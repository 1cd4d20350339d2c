// Per-block work of the output road and the voice-shaping plug-ins: the
// resampler's interpolation, the fade curves, and the Dac's fold, clip and
// ring write. Each iteration is one 256-sample block of one channel set.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/engine/Dac.h"
#include "audio/engine/DacRing.h"
#include "audio/engine/GainVectors.h"
#include "audio/engine/Resample.h"
#include "audio/engine/SampleKernels.h"

namespace {

using namespace qz::audio::core;

std::vector<float> Signal(size_t count) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = 0.7f * std::sin(0.031f * static_cast<float>(i));
    }
    return samples;
}

void BM_LinearInterpolate(benchmark::State& state) {
    const u32 increment = static_cast<u32>(state.range(0));
    const std::vector<float> in = Signal(4 * kBlockSamples + 8);
    std::vector<float> out(kBlockSamples);
    for (auto _ : state) {
        u32 index = 0;
        u32 phase = 0x1234u << 16;
        LinearInterpolate(static_cast<int>(kBlockSamples), in.data(), out.data(), index, phase,
                          increment);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(index);
    }
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
}
BENCHMARK(BM_LinearInterpolate)->Arg(0x10000)->Arg(0x18000)->Arg(0x40000);

void BM_GainVectorSine(benchmark::State& state) {
    std::vector<float> vector(kBlockSamples);
    s32 position = 0;
    for (auto _ : state) {
        GainVectorSine(vector.data(), static_cast<int>(kBlockSamples), 1.0f, 0.0f, position, 32000);
        position = (position + static_cast<s32>(kBlockSamples)) % 32000;
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
}
BENCHMARK(BM_GainVectorSine);

void BM_DacDownMixToRings(benchmark::State& state) {
    alignas(16) static float in[kDacChannels][kBlockSamples];
    alignas(16) static float out[kDacChannels][kBlockSamples];
    alignas(16) static s16 rings[kDacChannels][kDacRingSamples];
    const std::vector<float> signal = Signal(kBlockSamples);
    for (u32 c = 0; c < kDacChannels; ++c) {
        for (u32 i = 0; i < kBlockSamples; ++i) {
            in[c][i] = 1.2f * signal[i] * static_cast<float>(c + 1) * 0.5f;
        }
    }
    float* inRows[kDacChannels] = {in[0], in[1], in[2], in[3]};
    float* outRows[kDacChannels] = {out[0], out[1], out[2], out[3]};
    s16* ringRows[kDacChannels] = {rings[0], rings[1], rings[2], rings[3]};
    u16 position = 0;
    for (auto _ : state) {
        SpeakerFoldDown4x4_PL2(outRows, inRows);
        for (float* row : outRows) {
            ClipFloats(row, -1.0f, 1.0f, static_cast<int>(kBlockSamples));
        }
        const float* rows[kDacChannels] = {out[0], out[1], out[2], out[3]};
        WriteBlockToRings(ringRows, position, rows);
        benchmark::DoNotOptimize(rings);
    }
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
}
BENCHMARK(BM_DacDownMixToRings);

}  // namespace
