#include <gtest/gtest.h>

#include "core/hash/Colour.h"

namespace {

struct HueCase {
    float t;
    float expected;
    const char* why;
};

TEST(Colour, HueToRgbRamps) {
    const float p = 0.2f;
    const float q = 0.8f;
    const HueCase cases[] = {
        {-0.25f, p, "wraps to 0.75: the low plateau"},
        {1.25f, q, "wraps to 0.25: the high plateau"},
        {0.0f, p, "start of the rising edge"},
        {0.1f, p + 0.1f * 6.0f * (q - p), "rising edge"},
        {0.3f, q, "high plateau"},
        {0.6f, p + 6.0f * (q - p) * (0.6666667f - 0.6f), "falling edge"},
        {0.9f, p, "low plateau"},
    };
    for (const HueCase& item : cases) {
        EXPECT_FLOAT_EQ(tHSL::HueToRgb(p, q, item.t), item.expected) << item.why;
    }
    // Exactly one half starts the falling edge, which begins at q.
    EXPECT_NEAR(tHSL::HueToRgb(p, q, 0.5f), q, 1e-6f);
}

}  // namespace
