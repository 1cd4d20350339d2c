#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/hash/Random.h"

namespace {

TEST(Random, SeedZeroGivesTheKnownSequence) {
    cRandom generator;
    generator.seed(0);
    const uint32_t expected[] = {1436176877u, 659466229u, 3894933472u, 1991661106u, 2132492267u};
    for (uint32_t value : expected) {
        EXPECT_EQ(generator.random(), value);
    }
}

TEST(Random, InitEqualsSeedZeroAndSeedsReproduce) {
    cRandom a;
    cRandom b;
    a.init();
    b.seed(0);
    for (int index = 0; index < 100; ++index) {
        ASSERT_EQ(a.random(), b.random());
    }

    cRandom c;
    c.seed(12345);
    uint32_t first[50];
    for (uint32_t& value : first) {
        value = c.random();
    }
    c.seed(12345);
    for (uint32_t value : first) {
        ASSERT_EQ(c.random(), value);
    }
}

TEST(Random, CounterCarriesThroughEveryWord) {
    // The sum chain turns this state into all ones, and the counter step
    // then wraps every word back to zero.
    cRandom generator;
    const uint32_t start[6] = {0, 0, 0, 0, 0, 0xFFFFFFFFu};
    for (int index = 0; index < 6; ++index) {
        generator.mState[index] = start[index];
    }
    EXPECT_EQ(generator.random(), 0u);
    for (uint32_t word : generator.mState) {
        EXPECT_EQ(word, 0u);
    }
}

TEST(Random, GlobalGeneratorsAreIndependent) {
    VKsrand(7);
    AIsrand(7);
    const uint32_t fromVK = VKrand();
    VKrand();
    EXPECT_EQ(_AIrand(), fromVK);
}

TEST(Random, AIfrandStaysInTheHalfOpenRange) {
    AIsrand(0);
    for (int index = 0; index < 20000; ++index) {
        const float value = AIfrand(0.0f, 1.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
        // Every value is one of the 2^23 steps k / 2^23.
        const float steps = value * 8388608.0f;
        ASSERT_EQ(steps, std::floor(steps));
    }
}

TEST(Random, AIfrandUsesTheMantissaOfTheDraw) {
    AIsrand(0);
    cRandom reference;
    reference.seed(0);
    const uint32_t draw = reference.random();
    const float unit = std::bit_cast<float>(0x3F800000u | (draw & 0x007FFFFFu)) - 1.0f;
    EXPECT_EQ(AIfrand(2.0f, 6.0f), std::fmaf(unit, 4.0f, 2.0f));
}

TEST(Random, DegenerateRanges) {
    AIsrand(3);
    EXPECT_EQ(AIfrand(2.5f, 2.5f), 2.5f);
    EXPECT_EQ(AIrangernd(4.0f, 0.0f), 4.0f);
    for (int index = 0; index < 1000; ++index) {
        const float value = AIrangernd(10.0f, 2.0f);
        ASSERT_GE(value, 8.0f);
        ASSERT_LT(value, 12.0f);
    }
}

}  // namespace
