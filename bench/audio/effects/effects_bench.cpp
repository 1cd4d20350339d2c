// The music voice's effects at their working load, each beside a plain peer
// doing the same work in the same binary:
// - a four-channel voice of HighPassButterworth (order 4) and Delay (0.2 s,
//   feedback 0.1) mixed in 256-sample blocks; "realtime" is seconds of audio
//   per second on one core; the peer is a per-sample direct-form filter and a
//   modulo-indexed echo ring; "peer_over_engine" is the peer's time over the
//   engine's (above 1: the engine is faster);
// - Iir2::Filter (unrolled by eight) beside a per-sample loop of the same
//   biquad, checked to give the same output.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "audio/engine/Butterworth.h"
#include "audio/engine/Delay.h"
#include "audio/engine/HighPassButterworth.h"
#include "audio/engine/Iir2.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "bench_engine.h"

namespace {

using namespace qz::audio::core;
using Clock = std::chrono::steady_clock;

constexpr float kRate = 32000.0f;
constexpr u32 kChannels = 4;
constexpr float kCutoff = 200.0f;
constexpr float kDelaySeconds = 0.2f;
constexpr float kFeedback = 0.1f;

// Four channels of a few detuned partials, one block long, repeated.
struct Music {
    alignas(16) float rows[kChannels][kBlockSamples];
    Music() {
        for (u32 c = 0; c < kChannels; ++c) {
            for (u32 i = 0; i < kBlockSamples; ++i) {
                const float t = static_cast<float>(i);
                rows[c][i] = 0.4f * std::sin(0.021f * t * static_cast<float>(c + 1)) +
                             0.2f * std::sin(0.37f * t + static_cast<float>(c));
            }
        }
    }
};
const Music gMusic;

class MusicSource final : public PlugIn {
public:
    explicit MusicSource(const PlugInBase& base) : PlugIn(base) {}
    static u32 Size(const PlugInConfig1*) { return sizeof(MusicSource); }
    static int Create(PlugIn* slot, const Param*) {
        Construct<MusicSource>(slot);
        return 1;
    }
    static int PreProcess(PlugIn*, Mixer*, bool, int samples) { return samples; }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        for (u32 c = 0; c < plugIn->mChannels; ++c) {
            std::copy_n(gMusic.rows[c], kBlockSamples, mixer->mpInput->LockChannel(c));
        }
        mixer->mSampleCount = kBlockSamples;
        mixer->mSampleRate = kRate;
        mixer->mChannelCount = plugIn->mChannels;
        return kBufferAvailable;
    }
};

PlugInDescRunTime MakeSourceDesc() {
    PlugInDescRunTime desc;
    desc.mpName = "MusicSource";
    desc.mId = MakePlugInId('M', 'u', 'B', '0');
    desc.mClass = kPlugInClassPlayer;
    desc.mGetSize = &MusicSource::Size;
    desc.mCreateInstance = &MusicSource::Create;
    desc.mPreProcess = &MusicSource::PreProcess;
    desc.mProcess = &MusicSource::Process;
    desc.mPlayer = 1;
    return desc;
}
PlugInDescRunTime gSourceDesc = MakeSourceDesc();

// The peer: the same filter and echo written as plain per-sample loops.
class PlainEchoVoice {
public:
    PlainEchoVoice() : mRing(kChannels, std::vector<float>(kRingSamples, 0.0f)) {
        std::vector<unsigned char> memory(Butterworth::GetSize(1));
        Butterworth* design = Butterworth::CreateInstance(nullptr, 1, memory.data());
        design->CalculateFilterCoefficients(kCutoff, 4, kRate, Butterworth::kHighPass);
        std::copy_n(design->mB, 5, mB);
        std::copy_n(design->mA, 5, mA);
    }
    void Block(float (*out)[kBlockSamples]) {
        for (u32 c = 0; c < kChannels; ++c) {
            float* x = mX[c];
            float* y = mY[c];
            std::vector<float>& ring = mRing[c];
            size_t position = mPosition;
            for (u32 i = 0; i < kBlockSamples; ++i) {
                for (int k = 4; k > 0; --k) {
                    x[k] = x[k - 1];
                    y[k] = y[k - 1];
                }
                x[0] = gMusic.rows[c][i];
                float filtered = 1.0e-18f;
                for (int k = 0; k < 5; ++k) {
                    filtered += mB[k] * x[k];
                }
                for (int k = 1; k < 5; ++k) {
                    filtered -= mA[k] * y[k];
                }
                y[0] = filtered;
                const float echo = ring[(position + kRingSamples - kDelay) % kRingSamples];
                ring[position] = filtered + kFeedback * echo;
                position = (position + 1) % kRingSamples;
                out[c][i] = echo;
            }
        }
        mPosition = (mPosition + kBlockSamples) % kRingSamples;
    }

private:
    static constexpr size_t kDelay = 6400;
    static constexpr size_t kRingSamples = 8192;
    float mB[5] = {};
    float mA[5] = {};
    float mX[kChannels][5] = {};
    float mY[kChannels][5] = {};
    std::vector<std::vector<float>> mRing;
    size_t mPosition = 0;
};

double PeerSeconds(benchmark::IterationCount blocks) {
    PlainEchoVoice peer;
    alignas(16) static float out[kChannels][kBlockSamples];
    const Clock::time_point start = Clock::now();
    for (benchmark::IterationCount b = 0; b < blocks; ++b) {
        peer.Block(out);
        benchmark::DoNotOptimize(out);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_EchoVoice(benchmark::State& state) {
    double engineSeconds = 0.0;
    benchaudio::RunWithStandardSystem(kRate, [&](System* system) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        registry->RegisterPlugInRunTime(&gSourceDesc);
        registry->RegisterPlugInRunTime(HighPassButterworth::GetPlugInDescRunTime());
        registry->RegisterPlugInRunTime(Delay::GetPlugInDescRunTime());
        const Param maximumDelay = Param::FromFloat(kDelaySeconds);
        PlugInConfig1 chain[3] = {
            {nullptr, &gSourceDesc, kChannels},
            {nullptr, HighPassButterworth::GetPlugInDescRunTime(), kChannels},
            {&maximumDelay, Delay::GetPlugInDescRunTime(), kChannels},
        };
        Voice* voice = Voice::CreateInstanceBody(system, 0, 3, chain, false);
        voice->GetPlugIn(1)->SetAttribute(0, kCutoff);
        voice->GetPlugIn(2)->SetAttribute(0, kDelaySeconds);
        voice->GetPlugIn(2)->SetAttribute(1, kFeedback);
        system->Unlock();
        system->ExecuteCommandsLock();
        system->ExecuteCommands();
        system->ExecuteCommandsUnlock();

        {
            benchaudio::BlockMixer mixer(system, kRate);
            const Clock::time_point start = Clock::now();
            for (auto _ : state) {
                mixer.Mix();
            }
            engineSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        }
        if (static_cast<Delay*>(voice->GetPlugIn(2))->mState != kDelayRunning) {
            state.SkipWithError("the echo never started");
        }
        system->Lock();
        voice->Release();
        system->Unlock();
    });
    const double audioSeconds =
        static_cast<double>(state.iterations()) * kBlockSamples / static_cast<double>(kRate);
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
    if (engineSeconds > 0.0) {
        state.counters["peer_over_engine"] = PeerSeconds(state.iterations()) / engineSeconds;
    }
}
BENCHMARK(BM_EchoVoice)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EchoVoicePlainPeer(benchmark::State& state) {
    PlainEchoVoice peer;
    alignas(16) static float out[kChannels][kBlockSamples];
    for (auto _ : state) {
        peer.Block(out);
        benchmark::DoNotOptimize(out);
    }
    const double audioSeconds =
        static_cast<double>(state.iterations()) * kBlockSamples / static_cast<double>(kRate);
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EchoVoicePlainPeer)->UseRealTime()->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// One biquad, unrolled and plain

Iir2::FilterCoefficients ShelfCoefficients() {
    LowShelfIir2 design{PlugInBase{}};
    design.CalculateFilterCoefficients(6.2831855f * 300.0f / kRate, 2.0f);
    return design.mCoefficients;
}

void PlainBiquad(float* out, const float* in, const Iir2::FilterCoefficients& c, Iir2& s) {
    for (u32 i = 0; i < kBlockSamples; ++i) {
        const float y = c.mB0 * in[i] + c.mB1 * s.mX1 + c.mB2 * s.mX2 - c.mA1 * s.mY1 -
                        c.mA2 * s.mY2 + 1.0e-18f;
        s.mX2 = s.mX1;
        s.mX1 = in[i];
        s.mY2 = s.mY1;
        s.mY1 = y;
        out[i] = y;
    }
}

void BM_Iir2Filter(benchmark::State& state) {
    const Iir2::FilterCoefficients coefficients = ShelfCoefficients();
    alignas(16) static float out[kBlockSamples];
    alignas(16) static float plainOut[kBlockSamples];
    {
        Iir2 unrolled;
        Iir2 plain;
        for (int b = 0; b < 4; ++b) {
            unrolled.Filter(out, gMusic.rows[b], &coefficients);
            PlainBiquad(plainOut, gMusic.rows[b], coefficients, plain);
            if (!std::equal(out, out + kBlockSamples, plainOut)) {
                state.SkipWithError("the unrolled section differs from the plain loop");
                return;
            }
        }
    }
    Iir2 section;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        section.Filter(out, gMusic.rows[0], &coefficients);
        benchmark::DoNotOptimize(out);
    }
    const double unrolledSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    Iir2 plain;
    const Clock::time_point plainStart = Clock::now();
    for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) {
        PlainBiquad(plainOut, gMusic.rows[0], coefficients, plain);
        benchmark::DoNotOptimize(plainOut);
    }
    const double plainSeconds = std::chrono::duration<double>(Clock::now() - plainStart).count();
    state.SetItemsProcessed(state.iterations() * kBlockSamples);
    if (unrolledSeconds > 0.0) {
        state.counters["plain_over_unrolled"] = plainSeconds / unrolledSeconds;
    }
}
BENCHMARK(BM_Iir2Filter);

}  // namespace
