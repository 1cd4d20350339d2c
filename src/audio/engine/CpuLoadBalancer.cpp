#include "audio/engine/CpuLoadBalancer.h"

#include "audio/engine/System.h"
#include "audio/engine/TimeBase.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

namespace {

// 100 / 256: turns a rate in Hz into blocks per second per percent.
constexpr float kBlocksPerPercent = 0.390625f;
constexpr float kNeverCulledPriority = 100.0f;

}  // namespace

void CpuLoadBalancer::Init(System* system) {
    mpSystem = system;
    mOverhead.mAccumulated = 0;
    mOverheadAverager.OverRide(0.0f);
    system->mCpuClock = kProcessorClock;
}

void CpuLoadBalancer::Reset() {
    mOverhead.mAccumulated = 0;
    mOverheadAverager.OverRide(0.0f);
}

float CpuLoadBalancer::GetBudgetCycles() const {
    return mpSystem->mCpuClock / (kBlocksPerPercent * mpSystem->mSampleRate) *
           mpSystem->mCpuBudgetPercent;
}

void CpuLoadBalancer::Balance() {
    const u32 start = ReadTimeBase();
    // Everything since the end of the previous mix (the command pass and the
    // rest of the audio thread's work) is overhead of this block.
    mOverhead.Stop();
    mOverheadAverager.Average(static_cast<float>(mOverhead.mAccumulated));
    mOverhead.mAccumulated = 0;
    mOverhead.Start();

    if (mpSystem->mCpuBudgetPercent < 100.0f && mpSystem->mSampleRate > 0.0f) {
        const float excess = GetCyclesRequired() - GetBudgetCycles();
        if (excess > 0.0f) {
            CullVoices(excess);
        }
    }

    mOverhead.Stop();
    mpSystem->mBalanceTicks = ReadTimeBase() - start;
}

float CpuLoadBalancer::GetCyclesRequired() const {
    float cycles = kCyclesPerTick * mOverheadAverager.mAverage;
    for (u32 i = 0; i < mpSystem->mNumVoices; ++i) {
        cycles += kCyclesPerTick * mpSystem->mpVoiceListNodes[i].mpVoice->mCycleAverager.mAverage;
    }
    return cycles;
}

Voice* CpuLoadBalancer::FindLowestPriorityVoice() const {
    Voice* lowest = nullptr;
    u32 lowestKey = 0;
    // The voice listed by the latest pass goes first among equals: it has
    // played least.
    const u32 latestPass = mpSystem->mCommandPass - 1u;
    for (u32 i = 0; i < mpSystem->mNumVoices; ++i) {
        Voice* voice = mpSystem->mpVoiceListNodes[i].mpVoice;
        if (voice->mExpelState == kExpelStateExpelled) {
            continue;
        }
        const u32 key = voice->mCreationPass == latestPass ? 0u : voice->mCreationPass;
        if (lowest == nullptr || voice->mPriority < lowest->mPriority ||
            (voice->mPriority == lowest->mPriority && key < lowestKey)) {
            lowest = voice;
            lowestKey = key;
        }
    }
    if (lowest == nullptr || lowest->mPriority >= kNeverCulledPriority) {
        return nullptr;
    }
    return lowest;
}

void CpuLoadBalancer::CullVoices(float excess) {
    while (excess > 0.0f) {
        Voice* voice = FindLowestPriorityVoice();
        if (voice == nullptr) {
            return;
        }
        excess -= kCyclesPerTick * voice->mCycleAverager.mAverage;
        voice->ExpelImmediate(kExpelReasonCulled);
    }
}

}  // namespace qz::audio::core
