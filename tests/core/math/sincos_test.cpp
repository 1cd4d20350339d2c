#include <gtest/gtest.h>

#include <cmath>

#include "core/math/SinCos.h"

namespace {

TEST(VkSinCos, StaysWithinThePolynomialErrorOverManyTurns) {
    float worstSine = 0.0f;
    float worstCosine = 0.0f;
    for (int step = -2000; step <= 2000; ++step) {
        const float angle = static_cast<float>(step) * 0.01f;
        float s;
        float c;
        vkSinCos(angle, s, c);
        worstSine = std::fmax(worstSine, std::fabs(s - std::sin(angle)));
        worstCosine = std::fmax(worstCosine, std::fabs(c - std::cos(angle)));
    }
    EXPECT_LT(worstSine, 2.0e-4f);
    EXPECT_LT(worstCosine, 1.3e-3f);
}

TEST(VkSinCos, QuadrantsGiveTheRightSigns) {
    struct Case {
        float angle;
        float sineSign;
        float cosineSign;
    };
    const Case cases[] = {
        {0.7f, 1, 1},   {2.3f, 1, -1},   {3.9f, -1, -1}, {5.5f, -1, 1},
        {-0.7f, -1, 1}, {-2.3f, -1, -1}, {-3.9f, 1, -1}, {-5.5f, 1, 1},
    };
    for (const Case& test : cases) {
        float s;
        float c;
        vkSinCos(test.angle, s, c);
        EXPECT_GT(s * test.sineSign, 0.1f) << test.angle;
        EXPECT_GT(c * test.cosineSign, 0.1f) << test.angle;
    }
}

TEST(VkSinCos, ExactEndPointsOfTheQuadrants) {
    float s;
    float c;
    vkSinCos(0.0f, s, c);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(c, 1.0f);

    vkSinCos(kVkPi, s, c);
    EXPECT_NEAR(s, 0.0f, 1.7e-4f);
    EXPECT_NEAR(c, -1.0f, 1.2e-3f);

    vkSinCos(kVkHalfPi, s, c);
    EXPECT_NEAR(s, 1.0f, 1.7e-4f);
    EXPECT_NEAR(c, 0.0f, 1.2e-3f);
}

TEST(VkSinCos, AnglesBeyondATurnMatchTheirRemainder) {
    const float angles[] = {7.0f, -7.0f, 20.5f, -100.25f, 1000.0f};
    for (float angle : angles) {
        const float reduced =
            static_cast<float>(std::fmod(static_cast<double>(angle), 6.2831854820251465));
        float s1;
        float c1;
        float s2;
        float c2;
        vkSinCos(angle, s1, c1);
        vkSinCos(reduced, s2, c2);
        EXPECT_EQ(s1, s2) << angle;
        EXPECT_EQ(c1, c2) << angle;
    }
}

TEST(VkSinCos, NotANumberStaysNotANumber) {
    float s;
    float c;
    vkSinCos(std::nanf(""), s, c);
    EXPECT_TRUE(std::isnan(s));
    EXPECT_TRUE(std::isnan(c));
}

}  // namespace
