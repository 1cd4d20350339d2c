// The console C library's rand: its range, its default seed and its one
// shared sequence.

#include <gtest/gtest.h>

#include "core/hash/console_rand.h"

namespace {

TEST(ConsoleRand, KnownSeedsGiveTheLibrarysFirstValues) {
    struct Case {
        uint32_t seed;
        int32_t first[5];
    };
    // Seed 1 is also the sequence before any srand call.
    const Case cases[] = {
        {1, {16838, 5758, 10113, 17515, 31051}},
        {0, {0, 21468, 9988, 22117, 3498}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.seed);
        crt::srand(test.seed);
        for (int32_t value : test.first) {
            EXPECT_EQ(crt::rand(), value);
        }
    }
}

TEST(ConsoleRand, ValuesStayInRangeAndOneStateIsShared) {
    crt::srand(77);
    int32_t highest = 0;
    for (int index = 0; index < 100000; ++index) {
        const int32_t value = crt::rand();
        ASSERT_GE(value, 0);
        highest = value > highest ? value : highest;
    }
    EXPECT_EQ(highest, crt::kRandMax) << "the whole range is reached";

    // Draws from anywhere advance the same sequence.
    crt::srand(5);
    const int32_t first = crt::rand();
    const int32_t second = crt::rand();
    crt::srand(5);
    EXPECT_EQ(crt::rand(), first);
    EXPECT_EQ(crt::rand(), second);
}

}  // namespace
