#pragma once

// Elapsed-time measurement for the runtime libraries: ticks accumulate between
// Start and Stop and convert to the unit chosen at construction.

#include <cstdint>

namespace qz::core::timer {

// Clock constants, set once by StopwatchSetup.
extern uint64_t mStopwatchFrequency;
extern uint64_t mStopwatchCycleReadingOverhead;
extern float mStopwatchCyclesToNanosecondsCoefficient;
extern float mStopwatchCyclesToMicrosecondsCoefficient;
extern float mStopwatchCyclesToMillisecondsCoefficient;
extern float mStopwatchCyclesToSecondsCoefficient;
extern float mStopwatchCyclesToMinutesCoefficient;

void StopwatchSetup();

class Stopwatch {
public:
    enum Units : int32_t {
        kUnitsStopwatchTicks = 0,
        kUnitsCPUCycles = 1,
        kUnitsNanoseconds = 2,
        kUnitsMicroseconds = 3,
        kUnitsMilliseconds = 4,
        kUnitsSeconds = 5,
        kUnitsMinutes = 6,
        kUnitsRaw = 1000,
    };

    Stopwatch(Units units, bool startImmediately);
    virtual ~Stopwatch() = default;

    void SetUnits(Units units);
    void Start();
    void Stop();
    bool IsRunning() const { return mStartTime != 0; }
    uint64_t GetElapsedTime() const;
    float GetElapsedTimeFloat() const;

private:
    uint64_t ReadClock() const;
    uint64_t RunningTicks() const;

    int32_t mUnits;
    uint64_t mStartTime = 0;
    uint64_t mTotalElapsedTime = 0;
    float mCoefficient = 1.0f;
};

struct AutoStopwatchSetup {
    AutoStopwatchSetup();
};

}  // namespace qz::core::timer
