// The load timer: the shown percentage follows each announced target along
// the exponential curve of its stage, and the edge cases never show NaN.

#include <gtest/gtest.h>

#include <cmath>

#include "gameflow/LoadTimer.h"

namespace {

constexpr uint32_t kFrame = 1000;

// A timer started for a load of `seconds` with its first target taken at
// kFrame.
cLoadTimer Started(float seconds, float firstTarget) {
    cLoadTimer timer;
    timer.duration = seconds;
    timer.target = firstTarget;
    timer.updateAt(kFrame);
    return timer;
}

TEST(LoadTimer, ApproachesTheTargetAlongItsStage) {
    cLoadTimer timer = Started(10.0f, 50.0f);
    EXPECT_EQ(timer.percent, 0.0f);
    EXPECT_EQ(timer.milestone, 50.0f);
    timer.updateAt(kFrame + 300);
    EXPECT_NEAR(timer.percent, 50.0f * (1.0f - std::exp(-1.5f)), 1e-3f);
    EXPECT_NEAR(timer.percent, 38.84f, 0.01f);
    // The next target starts its stage from where the bar is.
    timer.target = 80.0f;
    timer.updateAt(kFrame + 300);
    EXPECT_NEAR(timer.percent, 38.84f, 0.01f);
    EXPECT_EQ(timer.previousMilestone, 50.0f);
}

TEST(LoadTimer, ATargetAboveAHundredIsTakenAsAHundred) {
    cLoadTimer timer = Started(10.0f, 150.0f);
    EXPECT_EQ(timer.milestone, 100.0f);
    timer.updateAt(kFrame + 6000);
    EXPECT_LE(timer.percent, 100.0f);
}

TEST(LoadTimer, AStageOfNoTimeShowsItsTargetAtOnce) {
    struct Case {
        float first;
        float second;
    };
    // A target equal to the milestone, and one below it.
    for (const Case c : {Case{50.0f, 50.0f}, Case{0.0f, 0.0f}, Case{60.0f, 40.0f}}) {
        cLoadTimer timer = Started(10.0f, c.first);
        timer.updateAt(kFrame + 30);
        timer.target = c.second;
        timer.updateAt(kFrame + 31);
        EXPECT_FALSE(std::isnan(timer.percent)) << c.first << " " << c.second;
        EXPECT_EQ(timer.percent, c.second);
        timer.updateAt(kFrame + 90);
        EXPECT_EQ(timer.percent, c.second);
    }
}

TEST(LoadTimer, TheEndOfTheLoadShowsAHundredAtTheNextUpdate) {
    cLoadTimer timer = Started(10.0f, 50.0f);
    timer.updateAt(kFrame + 60);
    timer.duration = -1.0f;
    timer.updateAt(kFrame + 61);
    EXPECT_EQ(timer.percent, 100.0f);
    EXPECT_EQ(timer.runningDuration, 0.0f);
    // Idle until the next load.
    timer.target = 10.0f;
    timer.updateAt(kFrame + 62);
    EXPECT_EQ(timer.percent, 100.0f);
}

}  // namespace
