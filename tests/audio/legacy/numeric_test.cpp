// The legacy numeric routines: the sine table's quadrants, the prime search,
// the series against the C library, and the generator against a reference
// that keeps its state as one 192-bit number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "audio/legacy/snd_numeric.h"

namespace {

TEST(LegacyNumeric, FixedPointSineQuadrants) {
    struct Case {
        int32_t angle;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 0},        {256, 65535},   {512, 0},     {768, -65535}, {1024, 0},
        {1280, 65535}, {-256, -65535}, {128, 46340}, {640, -46340}, {896, -46340},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(iSNDsin(c.angle), c.expected) << "angle " << c.angle;
    }
    // Each quadrant mirrors the first.
    for (int32_t i = 0; i <= 256; ++i) {
        EXPECT_EQ(iSNDsin(512 - i), iSNDsin(i)) << i;
        EXPECT_EQ(iSNDsin(512 + i), -iSNDsin(i)) << i;
    }
}

TEST(LegacyNumeric, PrimeSearchAndSquareRoot) {
    struct Case {
        int32_t a, b, expected;
    };
    const Case cases[] = {
        {1000, 10, 11},
        {0, 0, 3},
        {1000, 4, 5},
        {1000, 25, 29},
        {-5, 1000, 3},
        {1000, 97, 97},
        {100, 1210, 127},
        // The product overflows 32 bits; the search ends at the largest int32.
        {2000000000, 2000000000, 2147483647},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SNDI_findprime(c.a, c.b), c.expected) << c.a << " x " << c.b;
    }
    struct Root {
        int32_t n, expected;
    };
    const Root roots[] = {{0, 0},  {1, 1},  {2, 1},    {3, 1},
                          {4, 2},  {99, 9}, {100, 10}, {std::numeric_limits<int32_t>::max(), 46340},
                          {-4, -1}};
    for (const Root& r : roots) {
        EXPECT_EQ(SNDI_cheapsqrt(r.n), r.expected) << r.n;
    }
}

TEST(LegacyNumeric, SeriesFollowTheFunctionsInTheirRange) {
    // The series stop at x^15 and x^12, close enough within half a turn
    // either side of 0; the callers stay there.
    for (float x = -3.1f; x <= 3.1f; x += 0.05f) {
        EXPECT_NEAR(SNDI_sin(x), std::sin(x), 1e-4f) << x;
        EXPECT_NEAR(SNDI_cos(x), std::cos(x), 5e-4f) << x;
    }
    // Above 2 pi the argument is brought back first.
    EXPECT_NEAR(SNDI_sin(7.0f), std::sin(7.0f), 1e-4f);
    EXPECT_NEAR(SNDI_cos(8.0f), std::cos(8.0f), 5e-4f);
    for (float x = -0.5f; x <= 0.5f; x += 0.05f) {
        EXPECT_NEAR(SNDI_rootof1plusx(x), std::sqrt(1.0f + x), 1e-3f) << x;
    }
}

TEST(LegacyNumeric, ClipAndRounding) {
    EXPECT_EQ(SNDI_clipint32(5, 0, 3), 3);
    EXPECT_EQ(SNDI_clipint32(-5, 0, 3), 0);
    EXPECT_EQ(SNDI_clipint32(2, 0, 3), 2);
    struct Case {
        float value;
        int32_t expected;
    };
    const Case cases[] = {
        {0.5f, 1},
        {-0.5f, -1},
        {1.49f, 1},
        {-2.5f, -3},
        {3e9f, std::numeric_limits<int32_t>::max()},
        {-3e9f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SNDI_ftoiround(c.value), c.expected) << c.value;
    }
}

// The reference keeps the six words as one 192-bit number in three 64-bit
// limbs (w0 w1 | w2 w3 | w4 w5) and forms each carry from a 64-bit sum.
struct Reference192 {
    uint64_t limb[3];

    uint32_t Word(int i) const {
        const uint64_t value = limb[i / 2];
        return static_cast<uint32_t>(i % 2 == 0 ? value >> 32 : value);
    }
    void SetWord(int i, uint32_t word) {
        uint64_t& value = limb[i / 2];
        value = i % 2 == 0 ? (value & 0xFFFFFFFFull) | (uint64_t{word} << 32)
                           : (value & 0xFFFFFFFF00000000ull) | word;
    }
    uint32_t Next() {
        uint64_t sum = uint64_t{Word(4)} + Word(5);
        SetWord(4, static_cast<uint32_t>(sum));
        uint64_t x = (sum & 0xFFFFFFFFull) + (sum >> 32);
        for (int j = 3; j >= 1; --j) {
            sum = uint64_t{Word(j)} + (x & 0xFFFFFFFFull);
            SetWord(j, static_cast<uint32_t>(sum));
            x = (sum & 0xFFFFFFFFull) + (sum >> 32);
        }
        SetWord(0, static_cast<uint32_t>(Word(0) + x));
        // The 192-bit increment; the draw is w0 as it stands afterwards.
        if (++limb[2] == 0 && ++limb[1] == 0) {
            ++limb[0];
        }
        return Word(0);
    }
};

TEST(LegacyNumeric, GeneratorMatchesA192BitReference) {
    const uint32_t seeds[] = {0u, 1u, 0x12345678u};
    for (uint32_t seed : seeds) {
        SNDI_randomseed(seed);
        const uint32_t orig[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                  0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
        Reference192 reference{};
        for (int i = 0; i < 6; ++i) {
            reference.SetWord(i, orig[i] + seed);
        }
        for (int n = 0; n < 64; ++n) {
            ASSERT_EQ(iSNDrandom(), reference.Next()) << "seed " << seed << " draw " << n;
        }
    }
    SNDI_randomseed(0);
    const uint32_t first = iSNDrandom();
    SNDI_randomseed(0);
    EXPECT_EQ(iSNDrandom(), first) << "seeding starts the sequence again";
}

}  // namespace
