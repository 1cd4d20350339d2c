// The mixer at the game's load: 64 voices of two or three plug-ins each
// (source, gain ramp, and on every third voice a bus mix), mixed into
// 256-sample blocks at 32 kHz. "realtime" is seconds of audio mixed per
// second of host time on one core.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "audio/engine/ChannelConversion.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "bench_engine.h"

namespace {

using namespace qz::audio::core;
using benchaudio::MakeDesc;

constexpr float kRate = 32000.0f;
constexpr int kVoices = 64;

alignas(16) float gTone[2][256];
alignas(16) float gBus[2][256];

class Tone final : public PlugIn {
public:
    explicit Tone(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(Tone); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<Tone>(slot);
        return 1;
    }
    static int PreProcess(PlugIn*, Mixer*, bool, int samples) { return samples; }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        for (u32 c = 0; c < plugIn->mChannels; ++c) {
            MemCpy(mixer->mpInput->LockChannel(c), gTone[c], sizeof gTone[c]);
        }
        mixer->mSampleCount = kBlockSamples;
        mixer->mSampleRate = kRate;
        mixer->mChannelCount = plugIn->mChannels;
        return kBufferAvailable;
    }
};

class GainRamp final : public PlugIn {
public:
    explicit GainRamp(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(GainRamp); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<GainRamp>(slot);
        return 1;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        auto* self = static_cast<GainRamp*>(plugIn);
        const float target = self->mGain > 0.5f ? 0.25f : 0.75f;
        for (u32 c = 0; c < plugIn->mInputChannels; ++c) {
            CopyWithGainRamp(mixer->mpOutput->LockChannel(c), mixer->mpInput->LockChannel(c),
                             self->mGain, (target - self->mGain) / 64.0f, kBlockSamples);
        }
        self->mGain = target;
        mixer->SwapBuffers();
        return kBufferAvailable;
    }
    float mGain = 1.0f;
};

class BusMix final : public PlugIn {
public:
    explicit BusMix(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(BusMix); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<BusMix>(slot);
        return 1;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        for (u32 c = 0; c < plugIn->mInputChannels; ++c) {
            MixWithGain(gBus[c], mixer->mpInput->LockChannel(c), 0.5f, kBlockSamples);
        }
        return kBufferAvailable;
    }
};

PlugInDescRunTime gToneDesc =
    MakeDesc("Tone", MakePlugInId('T', 'o', 'n', 'B'), kPlugInClassPlayer, &Tone::Size,
             &Tone::Create, &Tone::PreProcess, &Tone::Process);
PlugInDescRunTime gGainDesc =
    MakeDesc("GainRamp", MakePlugInId('G', 'r', 'B', '0'), kPlugInClassOther, &GainRamp::Size,
             &GainRamp::Create, nullptr, &GainRamp::Process);
PlugInDescRunTime gBusDesc = MakeDesc("BusMix", MakePlugInId('B', 'u', 'B', '0'), kPlugInClassOther,
                                      &BusMix::Size, &BusMix::Create, nullptr, &BusMix::Process);

void BM_MixSixtyFourVoices(benchmark::State& state) {
    for (int i = 0; i < 256; ++i) {
        gTone[0][i] = std::sin(static_cast<float>(i) * 0.05f);
        gTone[1][i] = std::cos(static_cast<float>(i) * 0.03f);
    }
    double blocks = 0.0;
    benchaudio::RunWithStandardSystem(kRate, [&](System* system) {
        std::vector<Voice*> voices;
        for (int v = 0; v < kVoices; ++v) {
            PlugInConfig1 chain[3] = {
                {nullptr, &gToneDesc, 2}, {nullptr, &gGainDesc, 2}, {nullptr, &gBusDesc, 2}};
            voices.push_back(
                Voice::CreateInstanceBody(system, 0, v % 3 == 0 ? 3u : 2u, chain, false));
        }
        system->Unlock();
        system->ExecuteCommands();
        {
            benchaudio::BlockMixer mixer(system, kRate);
            for (auto _ : state) {
                mixer.Mix();
                blocks += 1.0;
            }
        }
        benchmark::DoNotOptimize(gBus[0][0]);
        system->Lock();
        for (Voice* voice : voices) {
            voice->Release();
        }
        system->Unlock();
    });
    state.counters["realtime"] =
        benchmark::Counter(blocks * kBlockSamples / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MixSixtyFourVoices)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_CopyWithGainRamp(benchmark::State& state) {
    alignas(16) static float src[256];
    alignas(16) static float dst[256];
    for (int i = 0; i < 256; ++i)
        src[i] = static_cast<float>(i) * 0.001f;
    for (auto _ : state) {
        CopyWithGainRamp(dst, src, 0.2f, 0.01f, 256);
        benchmark::DoNotOptimize(dst[255]);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_CopyWithGainRamp);

void BM_FoldSixToTwo(benchmark::State& state) {
    alignas(16) static float in[6][256];
    alignas(16) static float out[2][256];
    const float* src[6] = {in[0], in[1], in[2], in[3], in[4], in[5]};
    float* dst[2] = {out[0], out[1]};
    for (auto _ : state) {
        ReChannelGainWrite(dst, src, 0.8f, 2, 6, 256);
        benchmark::DoNotOptimize(out[1][255]);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_FoldSixToTwo);

void BM_FloatsTo16(benchmark::State& state) {
    alignas(16) static float in[256];
    alignas(16) static s16 out[256];
    for (int i = 0; i < 256; ++i)
        in[i] = std::sin(static_cast<float>(i) * 0.1f);
    for (auto _ : state) {
        FloatsTo16(out, in, 256);
        benchmark::DoNotOptimize(out[255]);
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_FloatsTo16);

}  // namespace
