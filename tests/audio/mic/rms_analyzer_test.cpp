// The voice level: root mean square of the samples fed, in steps of 1/32,767.

#include <gtest/gtest.h>

#include <vector>

#include "audio/game/cRmsAnalyzer.h"

namespace {

TEST(RmsAnalyzer, LevelsOfKnownReads) {
    struct Case {
        const char* name;
        std::vector<int16_t> samples;
        float level;
    };
    const Case cases[] = {
        {"full negative scale keeps bit 15", std::vector<int16_t>(100, -32768),
         32768.0f / 32767.0f},
        {"full positive square", {32767, -32767, 32767, -32767}, 1.0f},
        {"silence", std::vector<int16_t>(50, 0), 0.0f},
        // √((3² + 4²) / 2) = 3.54 truncates to 3.
        {"truncated root", {3, 4}, 3.0f / 32767.0f},
    };
    for (const Case& c : cases) {
        Audio::cRmsAnalyzer rms;
        rms.Feed(c.samples.data(), static_cast<int>(c.samples.size()));
        EXPECT_EQ(c.level, rms.CalculateRMS()) << c.name;
    }
}

TEST(RmsAnalyzer, EmptyAndCombinedFeeds) {
    Audio::cRmsAnalyzer rms;
    EXPECT_EQ(0.0f, rms.CalculateRMS());
    const int16_t loud[] = {1000, -1000};
    const int16_t quiet[] = {0, 0};
    rms.Feed(loud, 2);
    rms.Feed(quiet, 2);
    rms.Feed(loud, -3);  // a negative count adds nothing
    // √(2,000,000 / 4) = 707.1.
    EXPECT_EQ(707.0f / 32767.0f, rms.CalculateRMS());
    // The sums were cleared by the calculation.
    EXPECT_EQ(0.0f, rms.CalculateRMS());
}

}  // namespace
