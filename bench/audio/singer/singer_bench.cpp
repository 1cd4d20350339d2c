// The microphone chain at its working load beside a plain peer doing the same
// work in the same binary: 22,050 Hz packets through the packet player,
// resampled at pitch 1.25 and stretched back by 1.25, both shelves, the
// compressor, the 0.2 s echo and the reverb at 1.5 s, mixed in 256-sample
// blocks at 32 kHz. "realtime" is seconds of audio per second on one core;
// "peer_over_engine" is the peer's time over the engine's (above 1: the
// engine is faster). The peer is plain per-sample loops: linear
// interpolation, the same overlap-add search with the energy recomputed at
// every lag, direct-form shelves, a compressor taking the power on every
// sample, and modulo-indexed echo, comb and all-pass rings.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "audio/engine/Compressor1.h"
#include "audio/engine/Delay.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/PacketPlayer.h"
#include "audio/engine/Pause.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Rechannel.h"
#include "audio/engine/Resample.h"
#include "audio/engine/ReverbModel1.h"
#include "audio/engine/Route.h"
#include "audio/engine/Send.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/System.h"
#include "audio/engine/TimeStretch.h"
#include "audio/engine/Voice.h"
#include "audio/game/AuMicVoice.h"
#include "bench_engine.h"

namespace {

using namespace qz::audio::core;
using Clock = std::chrono::steady_clock;

// Measures the engine's microphone voice against a hand-written version of the same effects chain,
// both fed from one repeating vowel. On the engine side each iteration refills the packet queue
// and then times one mix. On the plain side windows of resampled input are stretched into a queue,
// from which each block draws samples through the shelves, compressor, echo and reverb. The
// settings exist twice, as calls on the voice and as constants in the plain chain, so a change to
// one needs the same change in the other.
constexpr float kRate = 32000.0f;
constexpr float kMicRate = 22050.0f;
constexpr float kPitch = 1.25f;
constexpr size_t kPacketSamples = 1024;

// A sung vowel: a few harmonics of 220 Hz, 16-bit, repeated packet after
// packet.
struct Voice16 {
    std::vector<int16_t> samples;
    Voice16() : samples(kPacketSamples * 8) {
        for (size_t i = 0; i < samples.size(); ++i) {
            const double t = static_cast<double>(i) / kMicRate;
            const double v = 0.3 * std::sin(2.0 * M_PI * 220.0 * t) +
                             0.15 * std::sin(2.0 * M_PI * 440.0 * t) +
                             0.08 * std::sin(2.0 * M_PI * 660.0 * t);
            // The harmonics sum to at most 0.53 of full scale, so the rounded value fits 16 bits.
            samples[i] = static_cast<int16_t>(std::lround(v * 32767.0));
        }
    }
    float At(size_t i) const {
        // Wraps after 8192 samples, the point where the engine's packet feed returns to its first
        // packet, so both chains repeat the same signal.
        return static_cast<float>(samples[i % samples.size()]) * (1.0f / 32767.0f);
    }
};
const Voice16 gVoice;

Iir2::FilterCoefficients LowShelf() {
    // Uses the engine's own design routine, so the plain filter runs with the engine's
    // coefficients and only the filtering loops differ. The frequency is in radians per sample: 2
    // pi * 200 / 32000 is about 0.0393.
    LowShelfIir2 design{PlugInBase{}};
    design.CalculateFilterCoefficients(6.2831855f * 200.0f / kRate, 0.4f);
    return design.mCoefficients;
}

Iir2::FilterCoefficients HighShelf() {
    HighShelfIir2 design{PlugInBase{}};
    design.CalculateFilterCoefficients(6.2831855f * 6007.686f / kRate, 0.3f);
    return design.mCoefficients;
}

struct PlainBiquad {
    Iir2::FilterCoefficients c;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float Run(float x) {
        // The feedback terms are subtracted and y is not divided, so the coefficients must already
        // be normalised by a0. The tiny constant keeps the recursion from decaying into denormals
        // on silence, which could slow the loop and distort the timing.
        const float y = c.mB0 * x + c.mB1 * x1 + c.mB2 * x2 - c.mA1 * y1 - c.mA2 * y2 + 1.0e-18f;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

struct PlainRing {
    std::vector<float> data;
    size_t position = 0;
    explicit PlainRing(size_t size) : data(size, 0.0f) {}
    // Reads the value written `delay` writes ago, since position is the slot to be written next;
    // Tap(1) is the newest. The delay must lie between 1 and the ring's size. Adding the size
    // first keeps the unsigned subtraction from going below zero.
    float Tap(size_t delay) const { return data[(position + data.size() - delay) % data.size()]; }
    void Write(float value) {
        data[position] = value;
        position = (position + 1) % data.size();
    }
};

// The peer of the whole chain, one block at a time.
class PlainMicChain {
public:
    // Each ring must be long enough for its largest tap: 6400 (0.2 s) in 8192, 1693 + 1 in the
    // combs' 2048, and 192 in 256.
    PlainMicChain() : mEcho(8192), mAllPass(256) {
        mLow.c = LowShelf();
        mHigh.c = HighShelf();
        const int delays[6] = {1117, 1229, 1361, 1451, 1567, 1693};
        for (int i = 0; i < 6; ++i) {
            mCombs.emplace_back(2048);
            mDelays[i] = static_cast<size_t>(delays[i]);
        }
        // For a reverb time of 1.5 s this is 0.756. Comb 0 then gets mG1 = 0.166 and mG2 = 0.756 *
        // 0.834, about 0.631. The two gains of each comb sum to less than 1, so its tail dies
        // away.
        const float g = 1.0f - 0.366f / 1.5f;
        for (int i = 0; i < 6; ++i) {
            mG1[i] = 0.166f + 0.012f * static_cast<float>(i);
            mG2[i] = g * (1.0f - mG1[i]);
        }
        // The threshold becomes a linear level, about 0.709. The exponent's target is 1 / ratio -
        // 1, about -0.9, so both steps are negative. 1568 and 1584 are the attack and release
        // times, about 0.0490 s and 0.0495 s, in samples at 32 kHz.
        mThreshold = std::pow(10.0f, -2.987324f / 20.0f);
        mTarget = 1.0f / 10.011626f - 1.0f;
        mAttackStep = mTarget / 1568.0f;
        mReleaseStep = mTarget / 1584.0f;
    }

    void Block(float* out) {
        // One call adds at least 288 samples, more than a block needs; the surplus stays queued
        // for the next block.
        while (mStretched.size() < kBlockSamples) {
            Stretch();
        }
        for (u32 i = 0; i < kBlockSamples; ++i) {
            float x = mStretched.front();
            mStretched.pop_front();
            x = mHigh.Run(mLow.Run(x));
            // Compressor, the power on every sample.
            mEnvelope = 1.0e-18f + (0.997f * mEnvelope + 0.003f * std::fabs(x));
            // The exponent ramps from 0 to about -0.9 above the threshold and back to 0 below 95%
            // of it. Between the two it holds, so a level hovering at the threshold does not
            // switch the ramp back and forth.
            if (mEnvelope > mThreshold) {
                mExponent = mExponent > mTarget ? mExponent + mAttackStep : mExponent;
            } else if (mEnvelope < 0.95f * mThreshold) {
                mExponent = mExponent < mReleaseStep ? mExponent - mReleaseStep : 0.0f;
            }
            // An exponent of 0 gives a gain of 1. With the ramp complete, an envelope at twice the
            // threshold gives 2^-0.9, about 0.54.
            x *= std::pow(mEnvelope / mThreshold, mExponent);
            // Read before the write moves the position, so the tap is exactly 6400 samples old.
            // Feeding back 0.1 makes each repeat a tenth of the one before.
            const float echo = mEcho.Tap(6400);
            mEcho.Write(x + 0.1f * echo);
            const float wet = 1.9403431f * x + 0.26461646f * echo;
            // Reverb: six low-passed combs, one all-pass.
            float sum = 0.0f;
            for (int k = 0; k < 6; ++k) {
                PlainRing& comb = mCombs[static_cast<size_t>(k)];
                // w is what the comb stores: the input plus its own previous value and its delayed
                // value. Taking mG1 times the next older sample off the output cancels the
                // low-pass on the direct path and leaves it in the feedback loop only. The taps
                // must come before Write, which shifts the position they count from.
                const float w = wet + mG1[k] * mCombState[k] + mG2[k] * comb.Tap(mDelays[k]);
                sum += (comb.Tap(mDelays[k]) - mG1[k] * comb.Tap(mDelays[k] + 1)) / 6.0f;
                mCombState[k] = w;
                comb.Write(w);
            }
            const float delayed = mAllPass.Tap(192);
            const float v = sum + 0.7f * delayed;
            mAllPass.Write(v);
            // The same 0.7 is used for feedback and, negated, for feed-forward, which makes the
            // section all-pass: it smears the combs' echoes in time, and only the factor 2 changes
            // their level.
            out[i] = 2.0f * (delayed - 0.7f * v);
        }
    }

private:
    // One window of the overlap-add at ratio 1.25: N = 288 resampled input
    // samples in, N or N + L out.
    void Stretch() {
        const int n = 288;
        // Two windows are needed because the largest lag is 287 and the furthest read is therefore
        // 287 + 287 = 574.
        while (mWindow.size() < 2 * static_cast<size_t>(n)) {
            // Linear interpolation from 22,050 Hz at pitch 1.25.
            const size_t i = static_cast<size_t>(mPhase);
            const float f = static_cast<float>(mPhase - static_cast<double>(i));
            mWindow.push_back(gVoice.At(i) + f * (gVoice.At(i + 1) - gVoice.At(i)));
            // About 0.861 source samples per output sample. The phase is never wrapped here; At()
            // wraps the index instead.
            mPhase += kMicRate * kPitch / kRate;
        }
        const auto energy = [&](int lag) {
            float e = 0.0f;
            for (int i = 0; i < n; ++i) {
                e += mWindow[static_cast<size_t>(lag + i)] * mWindow[static_cast<size_t>(lag + i)];
            }
            return e;
        };
        // Compares the first N samples with the N samples at `lag`, divided by the energy of the
        // latter so that loudness alone does not win. Silence gives 0 rather than a division by
        // zero.
        const auto correlation = [&](int lag) {
            float c = 0.0f;
            for (int i = 0; i < n; ++i) {
                c += mWindow[static_cast<size_t>(i)] * mWindow[static_cast<size_t>(i + lag)];
            }
            const float e = energy(lag);
            return e > 0.0f ? c / e : 0.0f;
        };
        int best = n / 2;
        float bestValue = -1.0f;
        // The coarse pass tries 144, 160 and so on up to 272. The 220 Hz tone raised by 1.25 has a
        // period of about 116 samples, so just one multiple of it, about 233, lies in the range.
        for (int lag = n / 2; lag < n; lag += 16) {
            const float c = correlation(lag);
            if (c > bestValue) {
                bestValue = c;
                best = lag;
            }
        }
        // Climbs at most 15 lags beyond the coarse winner and stops at the first one that is no
        // better.
        for (int lag = best + 1; lag < std::min(best + 16, n); ++lag) {
            const float c = correlation(lag);
            if (!(c > bestValue)) {
                break;
            }
            bestValue = c;
            best = lag;
        }
        // mError is how many output samples the stretch is ahead (positive) or behind (negative).
        // Each window owes N / 4 = 72 extra samples, and an insertion pays back `best`. With best
        // = 233, the first window goes from 0 to -72 and is copied; the next compares -144 with
        // 89, so it inserts and keeps 89.
        const float whole = mError + (1.0f - kPitch) * static_cast<float>(n);
        if (std::fabs(whole) < std::fabs(whole + static_cast<float>(best))) {
            mError = whole;
            for (int i = 0; i < n; ++i) {
                mStretched.push_back(mWindow[static_cast<size_t>(i)]);
            }
        } else {
            mError = whole + static_cast<float>(best);
            for (int i = 0; i < best; ++i) {
                mStretched.push_back(mWindow[static_cast<size_t>(i)]);
            }
            // The fade starts fully on sample `best`, which follows the samples just copied, and
            // ends almost fully on sample N - 1, which the next window continues. Both joins are
            // therefore smooth.
            float w = 1.0f;
            for (int t = 0; t < n; ++t) {
                mStretched.push_back(w * mWindow[static_cast<size_t>(t + best)] +
                                     (1.0f - w) * mWindow[static_cast<size_t>(t)]);
                w -= 1.0f / static_cast<float>(n);
            }
        }
        // The second half stays as the next window's first half, so calls after the first resample
        // only 288 new samples.
        mWindow.erase(mWindow.begin(), mWindow.begin() + n);
    }

    std::vector<float> mWindow;
    std::deque<float> mStretched;
    double mPhase = 0.0;
    float mError = 0.0f;
    PlainBiquad mLow;
    PlainBiquad mHigh;
    float mEnvelope = 0.0f;
    float mExponent = 0.0f;
    float mThreshold = 1.0f;
    float mTarget = 0.0f;
    float mAttackStep = 0.0f;
    float mReleaseStep = 0.0f;
    PlainRing mEcho;
    std::vector<PlainRing> mCombs;
    size_t mDelays[6] = {};
    float mG1[6] = {};
    float mG2[6] = {};
    float mCombState[6] = {};
    PlainRing mAllPass;
};

double PeerSeconds(benchmark::IterationCount blocks) {
    // Each call starts a new chain, built before the clock starts so that allocating its rings is
    // not timed.
    PlainMicChain peer;
    alignas(16) static float out[kBlockSamples];
    const Clock::time_point start = Clock::now();
    for (benchmark::IterationCount b = 0; b < blocks; ++b) {
        peer.Block(out);
        benchmark::DoNotOptimize(out);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void Pass(System* system) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    system->ExecuteCommandsUnlock();
}

void BM_MicChain(benchmark::State& state) {
    double engineSeconds = 0.0;
    benchaudio::RunWithStandardSystem(kRate, [&](System* system) {
        PlugInRegistry* registry = system->GetPlugInRegistry();
        // Indexed by the kAuPlugIn constants, and handed to the microphone voice as a bare array.
        // Each plug-in must sit at its own index; entries not filled below stay null.
        std::vector<PlugInDescRunTime*> handles(kAuPlugInHandleCount, nullptr);
        handles[kAuPlugInSubMix] = registry->RegisterPlugInRunTime(SubMix::GetPlugInDescRunTime());
        handles[kAuPlugInSend] = registry->RegisterPlugInRunTime(Send::GetPlugInDescRunTime());
        handles[kAuPlugInPacketPlayer] =
            registry->RegisterPlugInRunTime(PacketPlayer::GetPlugInDescRunTime());
        handles[kAuPlugInRechannel] =
            registry->RegisterPlugInRunTime(Rechannel::GetPlugInDescRunTime());
        handles[kAuPlugInResample] =
            registry->RegisterPlugInRunTime(Resample::GetPlugInDescRunTime());
        handles[kAuPlugInPause] = registry->RegisterPlugInRunTime(Pause::GetPlugInDescRunTime());
        handles[kAuPlugInTimeStretch] =
            registry->RegisterPlugInRunTime(TimeStretch::GetPlugInDescRunTime());
        handles[kAuPlugInLowShelfIir2] =
            registry->RegisterPlugInRunTime(LowShelfIir2::GetPlugInDescRunTime());
        handles[kAuPlugInHighShelfIir2] =
            registry->RegisterPlugInRunTime(HighShelfIir2::GetPlugInDescRunTime());
        handles[kAuPlugInCompressor1] =
            registry->RegisterPlugInRunTime(Compressor1::GetPlugInDescRunTime());
        handles[kAuPlugInRoute] = registry->RegisterPlugInRunTime(Route::GetPlugInDescRunTime());
        handles[kAuPlugInDelay] = registry->RegisterPlugInRunTime(Delay::GetPlugInDescRunTime());
        handles[kAuPlugInReverbModel1] =
            registry->RegisterPlugInRunTime(ReverbModel1::GetPlugInDescRunTime());
        system->GetDecoderRegistry()->RegisterDecoder(Pcm16LittleDec::GetDecoderDesc());
        const Param masterName = Param::FromPointer("Master");
        PlugInConfig1 masterChain[1] = {{&masterName, SubMix::GetPlugInDescRunTime(), 1}};
        Voice* master = Voice::CreateInstanceBody(system, 255, 1, masterChain, false);
        system->SetMasteringSubMix(master->GetPlugIn(0));
        system->Unlock();
        Pass(system);

        AuMicVoice mic;
        mic.Init(system, handles.data());
        mic.SetLowShelfFrequency(200.0f);
        mic.SetLowShelfGain(0.4f);
        mic.SetHighShelfFrequency(6007.686f);
        mic.SetHighShelfGain(0.3f);
        mic.SetCompressionThreshold(-2.987324f);
        mic.SetCompressionRatio(10.011626f);
        mic.SetCompressionAttackTime(0.04901386f);
        mic.SetCompressionReleaseTime(0.049515586f);
        mic.SetDelayTime(0.2f);
        mic.SetDelayFeedback(0.1f);
        mic.SetDryVolume(1.9403431f);
        mic.SetDelayVolume(0.26461646f);
        mic.SetReverbTime(1.5f);
        mic.SetPitch(kPitch);
        mic.Update();
        mic.Play();

        size_t next = 0;
        const auto feed = [&] {
            mic.FlushUsedPackets();
            // Submits until the voice refuses. The counter moves only on success, so a refused
            // packet is offered again next time and the eight packets keep their order.
            while (mic.SubmitPacket(
                const_cast<int16_t*>(gVoice.samples.data()) + (next % 8) * kPacketSamples,
                static_cast<int>(kPacketSamples), nullptr)) {
                ++next;
            }
            Pass(system);
        };
        {
            // The inner scope destroys the mixer before the voices it mixes are released.
            benchaudio::BlockMixer mixer(system, kRate);
            // Past the reverb's switch-on and the stretcher's first window.
            for (int b = 0; b < 8; ++b) {
                feed();
                mixer.Mix();
            }
            // Only Mix() is summed, so feeding packets and running commands stay out of both
            // counters, although the benchmark's own time per iteration includes them.
            Clock::duration mixing{};
            for (auto _ : state) {
                feed();
                const Clock::time_point start = Clock::now();
                mixer.Mix();
                mixing += Clock::now() - start;
            }
            engineSeconds = std::chrono::duration<double>(mixing).count();
        }
        const auto* stretch =
            static_cast<const TimeStretch*>(mic.GetSourcePlugIn(AuMicVoice::kSourceTimeStretch));
        const auto* reverb =
            static_cast<const ReverbModel1*>(mic.GetReverbPlugIn(AuMicVoice::kEffectProcessor));
        // If the stretcher or the reverb were not in its working state, the chain would look fast
        // for doing less, so the run is reported as an error.
        if (stretch->mState != TimeStretch::kStateStretching ||
            reverb->mState != ReverbModel1::kStateRunning) {
            state.SkipWithError("the chain never reached its working load");
        }
        // The two plug-ins checked above were obtained from this voice, so it is released only
        // after their states are read, and the master after it.
        mic.Release();
        system->Lock();
        master->Release();
        system->Unlock();
        Pass(system);
    });
    // A block is 256 / 32000 = 8 ms, so 125 blocks make one second of audio.
    const double audioSeconds =
        static_cast<double>(state.iterations()) * kBlockSamples / static_cast<double>(kRate);
    if (engineSeconds > 0.0) {
        state.counters["realtime"] = audioSeconds / engineSeconds;
        state.counters["peer_over_engine"] = PeerSeconds(state.iterations()) / engineSeconds;
    }
}
BENCHMARK(BM_MicChain)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_MicChainPlainPeer(benchmark::State& state) {
    PlainMicChain peer;
    alignas(16) static float out[kBlockSamples];
    for (auto _ : state) {
        peer.Block(out);
        benchmark::DoNotOptimize(out);
    }
    const double audioSeconds =
        static_cast<double>(state.iterations()) * kBlockSamples / static_cast<double>(kRate);
    state.counters["realtime"] = benchmark::Counter(audioSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MicChainPlainPeer)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
