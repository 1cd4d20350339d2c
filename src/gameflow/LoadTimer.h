#pragma once

// The load screens' progress: a loader announces the expected length of its
// load and, stage by stage, target percentages; the shown percentage moves
// towards each target along an exponential curve that closes about 78% of
// the gap within the stage's expected time. The loaders write the target and
// the duration from the load thread; update runs on the main thread once per
// application step.

#include <cstdint>

class cLoadTimer {
public:
    // The application's fixed step.
    static constexpr float kStepSeconds = 1.0f / 60.0f;
    static constexpr float kRateScale = -1.5f;

    // One application step at the manager's frame counter.
    void update();
    // The same at an explicit frame number.
    void updateAt(uint32_t frame);
    void updatestate();
    void updatepercent(uint32_t frame);

    // The load-screen transition starts each bar from nothing.
    void resetProgress() {
        percent = 0.0f;
        milestone = 0.0f;
    }

    // Written by the loaders: the next target (-1 none pending) and the
    // expected seconds of the whole load (-1 when no load runs).
    volatile float target = -1.0f;
    volatile float duration = -1.0f;
    // Read by the load screens.
    float percent = 0.0f;
    float previousMilestone = 0.0f;
    float milestone = 0.0f;
    float runningDuration = 0.0f;
    uint32_t milestoneFrame = 0;
    float base = 0.0f;
    float span = 0.0f;
    float rate = 0.0f;
};
