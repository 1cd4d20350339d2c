// Pan2D1 at a sound module's load: five emitters mixed to six outputs with
// the azimuth turning every block, so every block recomputes the levels and
// ramps them. "realtime" is seconds of audio panned per second of host time
// on one core; "vs_plain_matrix" compares it with a plain per-sample loop
// over the same 5x6 ramped matrix (levels computed by the same kernel).

#include <benchmark/benchmark.h>

#include <cmath>

#include "audio/engine/Mixer.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/Pan2DKernel.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "bench_engine.h"
#include "peer_ratio.h"

namespace {

using namespace qz::audio::core;
using benchaudio::MakeDesc;

constexpr float kRate = 32000.0f;
constexpr int kEmitters = 5;
constexpr int kOutputs = 6;
constexpr float kAzimuthStep = 3.0f;

alignas(16) float gSource[kEmitters][kBlockSamples];
alignas(16) float gSink[kOutputs][kBlockSamples];

class FiveTones final : public PlugIn {
public:
    explicit FiveTones(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(FiveTones); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<FiveTones>(slot);
        return 1;
    }
    static int PreProcess(PlugIn*, Mixer*, bool, int samples) { return samples; }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        for (u32 c = 0; c < plugIn->mChannels; ++c) {
            MemCpy(mixer->mpInput->LockChannel(c), gSource[c], sizeof gSource[c]);
        }
        mixer->mSampleCount = kBlockSamples;
        mixer->mSampleRate = kRate;
        mixer->mChannelCount = plugIn->mChannels;
        return kBufferAvailable;
    }
};

// Keeps the panned block so the work is not thrown away.
class Sink final : public PlugIn {
public:
    explicit Sink(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(Sink); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<Sink>(slot);
        return 1;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        for (u32 c = 0; c < plugIn->mInputChannels; ++c) {
            MixWithGain(gSink[c], mixer->mpInput->LockChannel(c), 0.5f, kBlockSamples);
        }
        return kBufferAvailable;
    }
};

PlugInDescRunTime gSourceDesc =
    MakeDesc("FiveTones", MakePlugInId('F', 'i', 'v', 'B'), kPlugInClassPlayer, &FiveTones::Size,
             &FiveTones::Create, &FiveTones::PreProcess, &FiveTones::Process);
PlugInDescRunTime gSinkDesc =
    MakeDesc("PanSink", MakePlugInId('P', 's', 'k', 'B'), kPlugInClassOther, &Sink::Size,
             &Sink::Create, nullptr, &Sink::Process);

// The peer: the same levels from the kernel, applied sample by sample with
// every gain ramping over the first 64 samples, in one plain loop.
class PlainMatrix {
public:
    PlainMatrix() { mKernel.SpeakerConfig(5, 45.0f, 135.0f); }
    void Block(float azimuth) {
        Pan2DKernel::LevelMatrix previous;
        for (int e = 0; e < kEmitters; ++e) {
            for (int k = 0; k < 5; ++k) {
                previous[e][k] = mLevels[e][k];
            }
        }
        mKernel.EmitterConfig(kEmitters, 45.0f, 135.0f, azimuth, 1.0f, 1.0f, 0.0f);
        mKernel.ComputeLevels(1.0f, 1.0f, 1.0f / std::sqrt(5.0f), mLevels);
        for (u32 i = 0; i < kBlockSamples; ++i) {
            const float t = i < 64 ? static_cast<float>(i) / 64.0f : 1.0f;
            float sum = 0.0f;
            for (int e = 0; e < kEmitters; ++e) {
                sum += gSource[e][i];
            }
            for (int o = 0; o < 5; ++o) {
                float value = 0.0f;
                for (int e = 0; e < kEmitters; ++e) {
                    const float g = previous[e][o] + (mLevels[e][o] - previous[e][o]) * t;
                    value += gSource[e][i] * g;
                }
                mOut[o][i] = value;
            }
            mOut[5][i] = sum * 0.5f;
        }
        benchmark::DoNotOptimize(mOut[4][255]);
    }

private:
    Pan2DKernel mKernel;
    Pan2DKernel::LevelMatrix mLevels = {};
    alignas(16) float mOut[kOutputs][kBlockSamples] = {};
};

void BM_Pan2D1FiveToSixTurning(benchmark::State& state) {
    for (int c = 0; c < kEmitters; ++c) {
        for (u32 i = 0; i < kBlockSamples; ++i) {
            gSource[c][i] = std::sin(static_cast<float>(i) * 0.01f * static_cast<float>(c + 1));
        }
    }
    benchaudio::RunWithStandardSystem(kRate, [&](System* system) {
        PlugInConfig1 chain[3] = {{nullptr, &gSourceDesc, kEmitters},
                                  {nullptr, Pan2D1::GetPlugInDescRunTime(), kOutputs},
                                  {nullptr, &gSinkDesc, kOutputs}};
        Voice* voice = Voice::CreateInstanceBody(system, 0, 3, chain, false);
        system->Unlock();
        system->ExecuteCommands();
        auto* pan = static_cast<Pan2D1*>(voice->GetPlugIn(1));
        pan->mAttributeValues[Pan2D1::kLowFrequencyLevel].SetFloat(0.5f);
        {
            benchaudio::BlockMixer mixer(system, kRate);
            PlainMatrix plain;
            float azimuth = 0.0f;
            float plainAzimuth = 0.0f;
            benchpeer::CompareWithPeer(
                state, "plain_matrix", 1,
                [&] {
                    azimuth += kAzimuthStep;
                    pan->mAttributeValues[Pan2D1::kAzimuth].SetFloat(azimuth);
                    mixer.Mix();
                },
                [&] {
                    plainAzimuth += kAzimuthStep;
                    plain.Block(plainAzimuth);
                });
        }
        benchmark::DoNotOptimize(gSink[0][0]);
        system->Lock();
        voice->Release();
        system->Unlock();
    });
    const double oursSeconds = state.counters["ours_ns"].value * 1e-9;
    state.counters["realtime"] =
        oursSeconds > 0.0 ? static_cast<double>(kBlockSamples) / kRate / oursSeconds : 0.0;
}
BENCHMARK(BM_Pan2D1FiveToSixTurning)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
