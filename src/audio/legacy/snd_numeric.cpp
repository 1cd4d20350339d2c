/*
 * Integer and float helpers that stand apart except for two links: the random generator's step and
 * its seeding share one array of six words, and the prime search takes its trial-division bound
 * from the integer square root. Seeding replaces the whole state, so the same seed replays the
 * same sequence. The table sine folds a full turn onto a quarter-wave table built on first use.
 */
#include "audio/legacy/snd_numeric.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::array<uint32_t, 6> kSNDIrandseedorig = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                                       0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
std::array<uint32_t, 6> SNDIrandseed = kSNDIrandseedorig;

// Entry i = floor(65536 x sin(pi/2 x i/256)), limited to 65535; built once
// in double precision, which is exact enough for every floor.
const std::array<uint16_t, 257>& QuarterSine() {
    static const std::array<uint16_t, 257> table = [] {
        // The 257th entry is the peak itself, so the falling quarters can read 256 - index even
        // when index is 0.
        std::array<uint16_t, 257> out{};
        const double quarter = std::acos(-1.0) / 2.0;
        for (int i = 0; i <= 256; ++i) {
            const double value = std::floor(65536.0 * std::sin(quarter * i / 256.0));
            out[static_cast<size_t>(i)] = static_cast<uint16_t>(value > 65535.0 ? 65535.0 : value);
        }
        return out;
    }();
    return table;
}

}  // namespace

void SNDI_randomseed(uint32_t seed) {
    for (size_t i = 0; i < SNDIrandseed.size(); ++i) {
        SNDIrandseed[i] = kSNDIrandseedorig[i] + seed;
    }
}

uint32_t iSNDrandom() {
    auto& w = SNDIrandseed;
    uint32_t t = w[4] + w[5];
    uint32_t carry = t < w[4] ? 1u : 0u;
    w[4] = t;
    // The stored word leaves out the carry; only the running sum x takes it. That addition cannot
    // wrap, because a sum that overflowed is at most 0xFFFFFFFE.
    uint32_t x = t + carry;
    for (int j = 3; j >= 1; --j) {
        t = w[static_cast<size_t>(j)] + x;
        carry = t < x ? 1u : 0u;
        w[static_cast<size_t>(j)] = t;
        x = t + carry;
    }
    w[0] += x;
    uint32_t result = w[0];
    // The whole state also counts up by one at w5, the carry rippling upward
    // through words that wrap to 0.
    for (int j = 5; j >= 0; --j) {
        w[static_cast<size_t>(j)] += 1u;
        if (j == 0) {
            // Reached only when w5 down to w1 have all wrapped to 0; the increment then changes
            // w0, so the result is read again.
            result = w[0];
        }
        if (w[static_cast<size_t>(j)] != 0u) {
            break;
        }
    }
    return result;
}

int32_t iSNDsin(int32_t angle) {
    const auto& table = QuarterSine();
    // Unsigned bits make negative angles wrap around the turn: -1 gives quadrant 3 and index 255,
    // so the result is -table[1], which is -402.
    const uint32_t bits = static_cast<uint32_t>(angle);
    const uint32_t quadrant = (bits >> 8) & 3u;
    const uint32_t index = bits & 255u;
    switch (quadrant) {
        case 0:
            return table[index];
        case 1:
            return table[256u - index];
        case 2:
            return -static_cast<int32_t>(table[index]);
        default:
            return -static_cast<int32_t>(table[256u - index]);
    }
}

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}

float SNDI_sin(float x) {
    while (x > kTwoPi) {
        x -= kTwoPi;
    }
    // x - x^3/3! + ... - x^15/15!
    const float square = x * x;
    float term = x;
    float sum = x;
    for (int k = 1; k <= 7; ++k) {
        // Each term comes from the one before: k = 1 divides by 2 x 3 for -x^3/6, k = 2 by 4 x 5
        // for x^5/120.
        term = -term * square / static_cast<float>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

float SNDI_cos(float x) {
    while (x > kTwoPi) {
        x -= kTwoPi;
    }
    // 1 - x^2/2! + ... + x^12/12!
    const float square = x * x;
    float term = 1.0f;
    float sum = 1.0f;
    for (int k = 1; k <= 6; ++k) {
        term = -term * square / static_cast<float>((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}

float SNDI_rootof1plusx(float x) {
    // The binomial series of (1 + x)^(1/2) to x^7.
    constexpr float kCoefficients[8] = {
        1.0f,           0.5f,          -1.0f / 8.0f,     1.0f / 16.0f,
        -5.0f / 128.0f, 7.0f / 256.0f, -21.0f / 1024.0f, 33.0f / 2048.0f};
    float power = 1.0f;
    float sum = 0.0f;
    for (float coefficient : kCoefficients) {
        sum += coefficient * power;
        power *= x;
    }
    return sum;
}

// Counts up to the floor of the root: for 10, 4 x 4 is the first square above it, giving 3. A
// negative n gives -1, since 0 is already above it.
int32_t SNDI_cheapsqrt(int32_t n) {
    // Products in 64 bits: the first square above INT32_MAX is 46,341^2.
    for (int64_t i = 0;; ++i) {
        const int64_t square = i * i;
        if (square == n) {
            return static_cast<int32_t>(i);
        }
        if (square > n) {
            return static_cast<int32_t>(i - 1);
        }
    }
}

int32_t SNDI_findprime(int32_t a, int32_t b) {
    // The product is taken in 64 bits and the start limited to the largest
    // int32, itself a prime, so the search always ends inside the range.
    int64_t start = static_cast<int64_t>(a) * b / 1000;
    // A zero, small or negative product starts at 3, so 2 is never returned. With a = 100 and b =
    // 200 the search starts at 20 and returns 23.
    if (start < 3) {
        start = 3;
    }
    if (start > std::numeric_limits<int32_t>::max()) {
        start = std::numeric_limits<int32_t>::max();
    }
    for (int64_t candidate = start;; ++candidate) {
        const int64_t last = SNDI_cheapsqrt(static_cast<int32_t>(candidate)) + 1;
        bool prime = true;
        for (int64_t divisor = 2; divisor <= last && divisor < candidate; ++divisor) {
            if (candidate % divisor == 0) {
                prime = false;
                break;
            }
        }
        if (prime) {
            return static_cast<int32_t>(candidate);
        }
    }
}

int32_t SNDI_clipint32(int32_t value, int32_t low, int32_t high) {
    if (value < low) {
        return low;
    }
    if (value > high) {
        return high;
    }
    return value;
}

int32_t SNDI_ftoiround(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    const float rounded = std::round(value);
    // 2^31 is exact as a float but INT32_MAX is not, hence >= here and a strict < below, where
    // -2^31 itself still fits. Both tests must precede the cast, which is undefined out of range.
    if (rounded >= 2147483648.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (rounded < -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(rounded);
}
