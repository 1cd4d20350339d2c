#include "core/system/stopwatch.h"

#include "host/machine.h"
#include "rvl/os.h"

namespace qz::core::timer {

uint64_t mStopwatchFrequency = 1;
uint64_t mStopwatchCycleReadingOverhead = 0;
float mStopwatchCyclesToNanosecondsCoefficient = 0.0f;
float mStopwatchCyclesToMicrosecondsCoefficient = 0.0f;
float mStopwatchCyclesToMillisecondsCoefficient = 0.0f;
float mStopwatchCyclesToSecondsCoefficient = 0.0f;
float mStopwatchCyclesToMinutesCoefficient = 0.0f;

namespace {

// The overhead can only be measured on a running machine; static start-up
// sets the coefficients and leaves the measurement to the first stopwatch.
bool sOverheadMeasured = false;

void MeasureOverhead() {
    uint64_t smallest = ~uint64_t{0};
    for (int i = 0; i < 8; ++i) {
        const uint64_t first = static_cast<uint64_t>(OSGetTime());
        const uint64_t second = static_cast<uint64_t>(OSGetTime());
        if (second - first < smallest) {
            smallest = second - first;
        }
    }
    mStopwatchCycleReadingOverhead = smallest;
    sOverheadMeasured = true;
}

// Float to unsigned 64-bit with saturation, as the console converts.
uint64_t ToUnsigned64(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    if (value >= 18446744073709551616.0f) {
        return ~uint64_t{0};
    }
    return static_cast<uint64_t>(value);
}

AutoStopwatchSetup gAutoStopwatchSetup;

}  // namespace

void StopwatchSetup() {
    mStopwatchFrequency = OS_TIMER_CLOCK;
    const float frequency = static_cast<float>(mStopwatchFrequency);
    mStopwatchCyclesToNanosecondsCoefficient = 1e9f / frequency;
    mStopwatchCyclesToMicrosecondsCoefficient = 1e6f / frequency;
    mStopwatchCyclesToMillisecondsCoefficient = 1000.0f / frequency;
    mStopwatchCyclesToSecondsCoefficient = 1.0f / frequency;
    mStopwatchCyclesToMinutesCoefficient = (1.0f / 60.0f) / frequency;
    if (host::IsRunning()) {
        MeasureOverhead();
    }
}

AutoStopwatchSetup::AutoStopwatchSetup() {
    if (mStopwatchFrequency <= 1) {
        StopwatchSetup();
    }
}

Stopwatch::Stopwatch(Units units, bool startImmediately) : mUnits(units) {
    if (mStopwatchFrequency <= 1 || (!sOverheadMeasured && host::IsRunning())) {
        StopwatchSetup();
    }
    SetUnits(units);
    if (startImmediately) {
        Start();
    }
}

void Stopwatch::SetUnits(Units units) {
    mUnits = units;
    switch (units) {
        case kUnitsStopwatchTicks:
        case kUnitsCPUCycles:
        case kUnitsRaw:
            mCoefficient = 1.0f;
            break;
        case kUnitsNanoseconds:
            mCoefficient = mStopwatchCyclesToNanosecondsCoefficient;
            break;
        case kUnitsMicroseconds:
            mCoefficient = mStopwatchCyclesToMicrosecondsCoefficient;
            break;
        case kUnitsMilliseconds:
            mCoefficient = mStopwatchCyclesToMillisecondsCoefficient;
            break;
        case kUnitsSeconds:
            mCoefficient = mStopwatchCyclesToSecondsCoefficient;
            break;
        case kUnitsMinutes:
            mCoefficient = mStopwatchCyclesToMinutesCoefficient;
            break;
        default:
            // Unknown codes keep the coefficient they had.
            break;
    }
}

uint64_t Stopwatch::ReadClock() const {
    if (mUnits == kUnitsCPUCycles) {
        const uint32_t cycles = static_cast<uint32_t>(OSGetTick()) * 12u;
        return cycles;
    }
    return static_cast<uint64_t>(OSGetTime());
}

uint64_t Stopwatch::RunningTicks() const {
    if (mStartTime == 0) {
        return 0;
    }
    const uint64_t delta = ReadClock() - mStartTime;
    if (delta < mStopwatchCycleReadingOverhead) {
        return 1;
    }
    const uint64_t ticks = delta - mStopwatchCycleReadingOverhead;
    // A start and stop in the same instant still counts as having run.
    return ticks == 0 ? 1 : ticks;
}

void Stopwatch::Start() {
    mStartTime = ReadClock();
}

void Stopwatch::Stop() {
    if (mStartTime == 0) {
        return;
    }
    mTotalElapsedTime += RunningTicks();
    mStartTime = 0;
}

uint64_t Stopwatch::GetElapsedTime() const {
    const float ticks = static_cast<float>(mTotalElapsedTime + RunningTicks());
    return ToUnsigned64(ticks * mCoefficient + 0.49998998641967773f);
}

float Stopwatch::GetElapsedTimeFloat() const {
    const float ticks = static_cast<float>(mTotalElapsedTime + RunningTicks());
    return ticks * mCoefficient;
}

}  // namespace qz::core::timer
