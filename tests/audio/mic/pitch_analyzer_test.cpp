// The pitch analyser: its transform, peak refinement, note comparison, the
// formant timing, the noise gate and the scores it writes into the chart.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/game/cPitchAnalyzer.h"
#include "table_chart.h"

namespace {

using Audio::cPitchAnalyzer;
using mictest::SessionScope;
using mictest::TableChart;

constexpr double kRate = 22050.0;

std::vector<int16_t> Sine(double hz, double amplitude, size_t count, size_t offset = 0) {
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<int16_t>(
            std::lround(amplitude * std::sin(2.0 * std::numbers::pi * hz *
                                             static_cast<double>(i + offset) / kRate)));
    }
    return samples;
}

std::vector<int16_t> Noise(size_t count, uint32_t seed, int amplitude) {
    std::vector<int16_t> samples(count);
    uint32_t state = seed;
    for (int16_t& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<int16_t>(static_cast<int>(state >> 16) % (2 * amplitude + 1) - amplitude);
    }
    return samples;
}

TEST(PitchAnalyzer, SineOnABinGivesOnePeakAndItsNote) {
    TableChart chart = TableChart::Tube(0, 10000, 56.0f);
    SessionScope scope(&chart);
    auto analyzer = std::make_unique<cPitchAnalyzer>();
    EXPECT_EQ(cPitchAnalyzer::kNoPitch, analyzer->getPitchMatchLevel());

    const double hz = 20.0 * kRate / 2048.0;
    std::vector<int16_t> sine = Sine(hz, 1000.0, 8192);
    analyzer->Update(8192, sine.data(), 0.0f);
    // 1,000 × 1,024 / 1,025 in the bin of the sine; nothing above the
    // accumulation threshold elsewhere.
    EXPECT_NEAR(999.0f, analyzer->GetMagnitude(20), 0.5f);
    for (int k = 0; k < cPitchAnalyzer::kNumBins; ++k) {
        if (k != 20) {
            EXPECT_LT(analyzer->GetMagnitude(k), 1.0f) << "bin " << k;
            EXPECT_EQ(0.0f, analyzer->GetAccumulated(k)) << "bin " << k;
        }
    }
    EXPECT_NEAR(999.0f, analyzer->GetAccumulated(20), 0.5f);

    // The average only exists after a formant update; the next read finds its peak.
    chart.timeMs = 100;
    analyzer->Update(0, sine.data(), 0.0f);
    EXPECT_NEAR(20.0f, analyzer->GetPeakIndex(), 0.02f);
    EXPECT_NEAR(430.66f, analyzer->GetDetectedFrequency(), 0.5f);
    EXPECT_NEAR(68.63f, analyzer->GetDetectedNote(), 0.02f);
}

TEST(PitchAnalyzer, NoteDifferenceTable) {
    struct Case {
        float target;
        float detected;
        float cents;
        float score;
    };
    const Case cases[] = {
        {50.0f, 62.0f, 0.0f, 1.0f},     // an octave up matches
        {50.0f, 56.0f, -600.0f, 0.0f},  // a tie keeps the earlier candidate
        {50.0f, 50.0f, 0.0f, 1.0f},          {50.0f, 51.0f, -100.0f, 5.0f / 6.0f},
        {62.0f, 49.0f, 100.0f, 5.0f / 6.0f},  // −12 candidate, sung a semitone low
        {50.0f, 86.0f, 0.0f, 1.0f},           // +36
        {50.0f, -1.0f, 0.0f, 0.0f},           // no detection: cents untouched
    };
    for (const Case& c : cases) {
        float cents = 12345.0f;
        const float score = cPitchAnalyzer::CalculateNoteDifference(c.target, c.detected, &cents);
        EXPECT_FLOAT_EQ(c.cents, cents) << c.target << " vs " << c.detected;
        if (c.detected != -1.0f) {
            EXPECT_NEAR(c.score, score, 1e-5f) << c.target << " vs " << c.detected;
        }
    }
}

TEST(PitchAnalyzer, HarmonicClosenessTable) {
    struct Case {
        float a;
        float b;
        float closeness;
    };
    const Case cases[] = {
        {200.0f, 200.0f, 1.0f}, {200.0f, 400.0f, 1.0f}, {200.0f, 600.0f, 1.0f},
        {200.0f, 500.0f, 0.0f},  // half way between the 2nd and 3rd harmonics
        {200.0f, 100.0f, 1.0f},  // a sub-octave
        {200.0f, 75.0f, 0.0f},   // between 50 and 100
        {200.0f, 450.0f, 0.5f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.closeness, cPitchAnalyzer::CalculateClosenessToHarmonic(c.a, c.b), 1e-5f)
            << c.a << " / " << c.b;
    }
}

TEST(PitchAnalyzer, NoiseThresholdAtTubeStart) {
    struct Case {
        float elapsed;
        float length;
        float threshold;
    };
    const Case cases[] = {
        {5.0f, 200.0f, -10.0f},   {45.0f, 200.0f, -0.2f},  // 45/200 is not below a fifth
        {49.0f, 1000.0f, -10.0f}, {50.0f, 1000.0f, -0.2f},
        {1.0f, 0.0f, -0.2f},  // a tube of no length has no first fifth
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.threshold,
                  cPitchAnalyzer::CalculateNoiseThreshold(1000.0f, c.length, 1000.0f + c.elapsed))
            << c.elapsed << " of " << c.length;
    }
}

TEST(PitchAnalyzer, MagnitudeOfExactlyThresholdIsNotAccumulated) {
    // Bin 0 is the plain sum of the frame over 1,025: integer samples summing
    // to 307,500 give exactly 300, to 308,525 exactly 301.
    SessionScope scope(nullptr);
    for (const auto& [raised, accumulated] :
         std::vector<std::pair<int, float>>{{300, 0.0f}, {1325, 301.0f}}) {
        std::vector<int16_t> frame(2048, 150);
        for (int i = 0; i < raised; ++i) {
            frame[static_cast<size_t>(i)] = 151;
        }
        auto analyzer = std::make_unique<cPitchAnalyzer>();
        analyzer->Update(2048, frame.data(), 0.0f);
        EXPECT_EQ(accumulated == 0.0f ? 300.0f : 301.0f, analyzer->GetMagnitude(0));
        EXPECT_EQ(accumulated, analyzer->GetAccumulated(0));
    }
}

TEST(PitchAnalyzer, FormantUpdateNeedsMoreThanFiveMilliseconds) {
    TableChart chart = TableChart::Tube(0, 10000, 56.0f);
    SessionScope scope(&chart);
    auto analyzer = std::make_unique<cPitchAnalyzer>();
    std::vector<int16_t> sine = Sine(20.0 * kRate / 2048.0, 1000.0, 2048);

    chart.timeMs = 100;
    analyzer->Update(2048, sine.data(), 0.0f);
    ASSERT_EQ(1u, chart.history.size());
    EXPECT_EQ(0.0f, analyzer->GetAccumulated(20));

    chart.timeMs = 105;  // exactly 5 ms later: keeps accumulating
    analyzer->Update(0, sine.data(), 0.0f);
    EXPECT_EQ(1u, chart.history.size());
    EXPECT_GT(analyzer->GetAccumulated(20), 900.0f);

    chart.timeMs = 106;
    analyzer->Update(0, sine.data(), 0.0f);
    EXPECT_EQ(2u, chart.history.size());
    // The sung note 56.6 is detected an octave up, 68.6, and matches 56 well.
    EXPECT_NEAR(68.63f, analyzer->GetDetectedNote(), 0.02f);
    EXPECT_NEAR(1.0f - 0.63f / 6.0f, analyzer->GetNoteScore(), 0.01f);
    // Scored into the tube's start and its end.
    EXPECT_EQ(2, chart.vertices[0].hits);
    EXPECT_EQ(2, chart.vertices[1].hits);
    EXPECT_NEAR(chart.vertices[0].scoreSum, chart.vertices[1].scoreSum, 1e-6f);
    // The coming note is 56: sung 0.63 semitone too high.
    EXPECT_NEAR(-0.63f, analyzer->getPitchMatchLevel(), 0.02f);
}

TEST(PitchAnalyzer, ThirdNoisyUpdateInARowScoresZero) {
    TableChart chart = TableChart::Tube(0, 100000, 56.0f);
    SessionScope scope(&chart);
    auto analyzer = std::make_unique<cPitchAnalyzer>();
    std::vector<float> detectedAtScore;
    uint32_t seed = 1;
    auto feedNoise = [&] {
        std::vector<int16_t> noise = Noise(2048, seed++, 20000);
        chart.timeMs += 20;
        analyzer->Update(2048, noise.data(), 0.0f);
    };
    auto feedSine = [&] {
        std::vector<int16_t> sine = Sine(20.0 * kRate / 2048.0, 3000.0, 2048);
        chart.timeMs += 20;
        analyzer->Update(2048, sine.data(), 0.0f);
    };
    chart.timeMs = 1000;  // well past the tube's first 50 ms: threshold −0.2
    feedSine();           // fills the averages
    feedNoise();
    feedNoise();
    ASSERT_EQ(3u, chart.history.size());
    EXPECT_LT(chart.history[1].harmonicity, -0.2f);
    EXPECT_LT(chart.history[2].harmonicity, -0.2f);
    EXPECT_EQ(2, analyzer->GetNoiseCount());
    // Two noisy updates in a row are still scored as detected.
    EXPECT_NE(0.0f, analyzer->GetDetectedNote());
    feedSine();
    ASSERT_EQ(4u, chart.history.size());
    EXPECT_GE(chart.history[3].harmonicity, -0.2f);
    EXPECT_EQ(0, analyzer->GetNoiseCount());
    EXPECT_GT(chart.history[3].score, 0.85f);

    feedNoise();
    feedNoise();
    feedNoise();
    ASSERT_EQ(7u, chart.history.size());
    EXPECT_EQ(3, analyzer->GetNoiseCount());
    EXPECT_EQ(0.0f, chart.history[6].score);
    EXPECT_EQ(0.0f, analyzer->GetNoteScore());
    // Every update counted into the tube's start.
    EXPECT_EQ(7, chart.vertices[0].hits);
}

TEST(PitchAnalyzer, PitchMatchLevelWithoutPitchOrNote) {
    std::vector<int16_t> silence(2048, 0);
    {
        SessionScope scope(nullptr);
        auto analyzer = std::make_unique<cPitchAnalyzer>();
        analyzer->Update(2048, silence.data(), 0.0f);
        EXPECT_EQ(cPitchAnalyzer::kNoPitch, analyzer->getPitchMatchLevel());
    }
    // A pitch but no note ahead: 0.
    TableChart chart = TableChart::Tube(0, 500, 56.0f);
    SessionScope scope(&chart);
    auto analyzer = std::make_unique<cPitchAnalyzer>();
    std::vector<int16_t> sine = Sine(20.0 * kRate / 2048.0, 1000.0, 2048);
    chart.timeMs = 100;
    analyzer->Update(2048, sine.data(), 0.0f);
    chart.timeMs = 1000;
    analyzer->Update(0, sine.data(), 0.0f);
    EXPECT_NE(0.0f, analyzer->GetDetectedNote());
    EXPECT_EQ(0.0f, analyzer->getPitchMatchLevel());
}

}  // namespace
