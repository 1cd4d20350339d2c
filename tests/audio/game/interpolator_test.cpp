// The value interpolator: timed ramps, the tendency towards a target with
// its clamped steps, the repeating curves and when the changed flag is set.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/game/cInterpolator.h"

namespace {

void Advance(cInterpolator& value, int updates) {
    for (int i = 0; i < updates; ++i) {
        value.Update();
    }
}

TEST(AudioInterpolator, TimedRampReachesItsTargetOnTimeAndStays) {
    cInterpolator value;
    value.SetValue(0.0f);
    value.SetValue(1.0f, 0.3f);
    EXPECT_EQ(value.GetValue(), 0.0f) << "the value moves from the next update";
    Advance(value, 9);
    EXPECT_NEAR(value.GetValue(), 0.5f, 1e-5f);
    EXPECT_TRUE(value.HasChanged());
    Advance(value, 9);
    EXPECT_NEAR(value.GetValue(), 1.0f, 1e-5f);
    Advance(value, 5);
    EXPECT_EQ(value.GetValue(), 1.0f) << "it lands on the target and stays";

    // Downwards, from the middle of another ramp.
    value.SetValue(0.0f, 0.1f);
    Advance(value, 3);
    EXPECT_NEAR(value.GetValue(), 0.5f, 1e-5f);
    Advance(value, 3);
    EXPECT_NEAR(value.GetValue(), 0.0f, 1e-6f);
    Advance(value, 1);
    EXPECT_EQ(value.GetValue(), 0.0f) << "a time left a hair above 0 lands one update later";
}

TEST(AudioInterpolator, ChangedFlagFollowsTheSetters) {
    cInterpolator value;
    EXPECT_TRUE(value.HasChanged()) << "a new interpolator counts as changed";
    value.SetValue(0.0f);
    EXPECT_FALSE(value.HasChanged()) << "setting the value it has clears the flag";
    value.SetValue(0.5f, 0.0f);
    EXPECT_EQ(value.GetValue(), 0.5f) << "no time sets at once";
    EXPECT_TRUE(value.HasChanged());

    value.SetValue(0.5f);
    value.SetValue(0.5f, 0.2f);
    Advance(value, 20);
    EXPECT_EQ(value.GetValue(), 0.5f);
    EXPECT_FALSE(value.HasChanged()) << "a ramp to the present value changes nothing";

    // Once a ramp has run the flag stays up: only SetValue of the same value
    // clears it.
    value.SetValue(1.0f, 0.05f);
    Advance(value, 10);
    EXPECT_TRUE(value.HasChanged());
}

TEST(AudioInterpolator, RaisedCosineAndTriangleRepeat) {
    cInterpolator cosine;
    cosine.SetContinuous(cInterpolator::kCurveRaisedCosine, 1.0f);
    EXPECT_EQ(cosine.GetValue(), 0.0f);
    Advance(cosine, 30);
    EXPECT_NEAR(cosine.GetValue(), 1.0f, 1e-4f) << "the middle of the period";
    Advance(cosine, 30);
    EXPECT_NEAR(cosine.GetValue(), 0.0f, 1e-3f) << "back near 0 after one period";
    Advance(cosine, 30);
    EXPECT_NEAR(cosine.GetValue(), 1.0f, 1e-3f) << "and again";

    cInterpolator triangle;
    triangle.SetContinuous(cInterpolator::kCurveTriangle, 2.0f);  // period 0.5 s
    Advance(triangle, 6);
    EXPECT_NEAR(triangle.GetValue(), 0.4f, 1e-4f);
    Advance(triangle, 9);
    EXPECT_NEAR(triangle.GetValue(), 1.0f, 1e-4f);
    Advance(triangle, 6);
    EXPECT_NEAR(triangle.GetValue(), 0.6f, 1e-4f);
}

TEST(AudioInterpolator, TendTowardsTargetClampsItsSteps) {
    cInterpolator value;
    value.SetValue(0.0f);
    value.SetTendTowardsTarget(1.0f, 0.2f, 0.0f, 0.05f);
    EXPECT_EQ(value.GetValue(), 0.0f) << "setting the tendency moves nothing";
    float previous = 0.0f;
    int clamped = 0;
    for (int i = 0; i < 200; ++i) {
        value.Update();
        const float step = value.GetValue() - previous;
        const float fifth = (1.0f - previous) * 0.2f;
        if (fifth > 0.05f) {
            ASSERT_NEAR(step, 0.05f, 1e-6f) << i;
            ++clamped;
        } else {
            ASSERT_NEAR(step, fifth, 1e-6f) << i;
        }
        previous = value.GetValue();
    }
    // 0.2 x (1 - v) falls to 0.05 once v reaches 0.75: fifteen steps.
    EXPECT_EQ(clamped, 15);
    EXPECT_NEAR(value.GetValue(), 1.0f, 1e-4f);

    // Downwards the steps are clamped the same way, and a smallest step keeps
    // the value moving.
    value.SetTendTowardsTarget(0.0f, 0.2f, 0.01f, 0.05f);
    value.Update();
    EXPECT_NEAR(value.GetValue(), 0.95f, 1e-4f);
    value.SetValue(0.02f);
    value.SetTendTowardsTarget(0.0f, 0.2f, 0.01f, 0.05f);
    value.Update();
    EXPECT_NEAR(value.GetValue(), 0.01f, 1e-6f) << "0.004 is raised to the smallest step";
}

}  // namespace
