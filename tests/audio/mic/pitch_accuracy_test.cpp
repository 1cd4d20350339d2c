// How well the game's analyser follows synthetic singers, beside a plain YIN
// estimator on the same samples. The analyser reports an octave above the
// sung note (its bins are twice as wide as the input rate would give), so
// its detected note − 12 is compared with the sung note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "audio/game/cPitchAnalyzer.h"
#include "singer_voice.h"
#include "table_chart.h"
#include "yin_estimator.h"

namespace {

using mictest::SessionScope;
using mictest::TableChart;

constexpr uint32_t kRate = 22050;
constexpr uint32_t kNoteSamples = kRate * 2 / 5;  // 0.4 s per note
constexpr uint32_t kReadSamples = 364;            // one game frame's read

struct Errors {
    std::vector<double> folded;  // |error| after folding octaves away
    int octaveErrors = 0;
    int missing = 0;
    int total = 0;

    void Add(double detected, double sung) {
        ++total;
        if (detected == 0.0) {
            ++missing;
            return;
        }
        const double error = detected - sung;
        const double octaves = std::round(error / 12.0);
        if (octaves != 0.0) {
            ++octaveErrors;
        }
        folded.push_back(std::fabs(error - 12.0 * octaves));
    }
    double Percentile(double p) const {
        if (folded.empty()) {
            return 99.0;
        }
        std::vector<double> sorted = folded;
        std::sort(sorted.begin(), sorted.end());
        const size_t index =
            std::min(sorted.size() - 1,
                     static_cast<size_t>(p * static_cast<double>(sorted.size() - 1) + 0.5));
        return sorted[index];
    }
};

struct Case {
    const char* name;
    singer::Timbre timbre;
    float vibratoCents;
    float snrDb;  // 0: clean
    int firstNote;
    // Bounds fixed at the first measurement, with a little room (the clean
    // sine's 0.25-semitone median is the analyser's own promise).
    double gameMedian;
    double gameP95;
    double yinMedian;
};

struct Measured {
    Errors game;
    Errors yin;
};

Measured Measure(const Case& c) {
    Measured measured;
    for (int midi = c.firstNote; midi <= 79; ++midi) {
        singer::VoiceSynth synth(kRate, c.timbre);
        singer::Note note;
        note.midi = static_cast<float>(midi);
        note.samples = kNoteSamples;
        note.vibratoCents = c.vibratoCents;
        note.amplitude = 6000.0f;
        std::vector<int16_t> samples;
        synth.Sing(note, samples);
        if (c.snrDb != 0.0f) {
            singer::AddNoise(samples, c.snrDb, static_cast<uint32_t>(midi) * 7919u);
        }

        // The chart asks for the sung note; the song time follows the samples.
        TableChart chart = TableChart::Tube(0, 100000, static_cast<float>(midi));
        SessionScope scope(&chart);
        auto analyzer = std::make_unique<Audio::cPitchAnalyzer>();
        for (uint32_t at = 0; at + kReadSamples <= samples.size(); at += kReadSamples) {
            chart.timeMs = 1000 + (at + kReadSamples) * 1000 / kRate;
            analyzer->Update(static_cast<int>(kReadSamples), samples.data() + at, 0.0f);
            // Judge once the transform sees only this note and the averages
            // have caught up with it.
            if (at >= 2048 + 2 * kReadSamples) {
                const float detected = analyzer->GetDetectedNote();
                measured.game.Add(detected == 0.0f ? 0.0 : detected - 12.0, midi);
            }
        }
        for (size_t end = 4096; end <= samples.size(); end += 1024) {
            const double hz = mictest::YinPitch(samples.data(), end, 512, kRate);
            measured.yin.Add(hz == 0.0 ? 0.0 : mictest::HzToMidi(hz), midi);
        }
    }
    return measured;
}

TEST(PitchAccuracy, SyntheticVoicesAgainstYin) {
    const Case cases[] = {
        {"sine", singer::Timbre::kSine, 0.0f, 0.0f, 55, 0.25, 0.3, 0.02},
        {"sine vibrato", singer::Timbre::kSine, 30.0f, 0.0f, 50, 0.25, 0.5, 0.25},
        {"pulse", singer::Timbre::kPulse, 0.0f, 0.0f, 50, 0.2, 0.35, 0.02},
        {"pulse vibrato", singer::Timbre::kPulse, 30.0f, 0.0f, 50, 0.25, 0.5, 0.25},
        {"pulse 20 dB", singer::Timbre::kPulse, 0.0f, 20.0f, 50, 0.2, 0.35, 0.05},
        {"pulse 10 dB", singer::Timbre::kPulse, 0.0f, 10.0f, 50, 0.2, 0.35, 0.2},
    };
    for (const Case& c : cases) {
        const Measured m = Measure(c);
        const double gameMedian = m.game.Percentile(0.5);
        const double gameP95 = m.game.Percentile(0.95);
        const double yinMedian = m.yin.Percentile(0.5);
        std::printf(
            "%-14s game median %.3f p95 %.3f octave %d/%d missing %d | yin median %.3f p95 %.3f "
            "octave %d/%d missing %d\n",
            c.name, gameMedian, gameP95, m.game.octaveErrors, m.game.total, m.game.missing,
            yinMedian, m.yin.Percentile(0.95), m.yin.octaveErrors, m.yin.total, m.yin.missing);
        EXPECT_LE(gameMedian, c.gameMedian) << c.name;
        EXPECT_LE(gameP95, c.gameP95) << c.name;
        EXPECT_LE(yinMedian, c.yinMedian) << c.name;
        // Neither estimator loses the voice or jumps an octave on these voices.
        EXPECT_EQ(0, m.game.octaveErrors + m.game.missing) << c.name;
        EXPECT_EQ(0, m.yin.octaveErrors + m.yin.missing) << c.name;
    }
}

}  // namespace
