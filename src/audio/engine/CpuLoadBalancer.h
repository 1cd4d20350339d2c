#pragma once

// Keeps the mixer within its share of the processor: before each mix it
// estimates the cycles the next block needs and, over budget, expels the
// lowest-priority voices.

#include "audio/engine/CpuCycles.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;
class Voice;

class CpuLoadBalancer {
public:
    static constexpr float kProcessorClock = 729000000.0f;

    void Init(System* system);
    void Reset();
    void Balance();
    // Cycles of one block: the overhead average plus every listed voice's.
    float GetCyclesRequired() const;
    // Cycles one block may use at the System's rate, clock and budget.
    float GetBudgetCycles() const;
    Voice* FindLowestPriorityVoice() const;
    void CullVoices(float excess);
    void ResumeOverheadCounting() { mOverhead.Start(); }
    void PauseOverheadCounting() { mOverhead.Stop(); }

    System* mpSystem = nullptr;
    CpuCycleCounter mOverhead;
    u32 mReserved = 0;
    CpuCycleAverager mOverheadAverager;
};

}  // namespace qz::audio::core
