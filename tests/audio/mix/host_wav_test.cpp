// The measures the run tests use to call a mix clean (tests/support/
// host_wav.h), on signals made here whose answers are known: a sine driven
// past full scale, a tone cut to silence over 1 ms, the same tone faded over
// 64 samples, two seconds of silence between two tones and a sine whose
// peaks fall between its samples at -1 dBTP.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/host_wav.h"

namespace {

constexpr uint32_t kRate = 32000;
constexpr double kPi = 3.14159265358979323846;

// A stereo mix of `frames` frames whose left and right samples are
// `value(frame)`, rounded and held to the 16-bit range as the host's mixer
// holds its output.
host_wav::Wav Make(size_t frames, const std::function<double(size_t)>& value) {
    host_wav::Wav wav;
    wav.rate = kRate;
    wav.samples.resize(frames * 2);
    for (size_t frame = 0; frame < frames; ++frame) {
        const double sample = std::clamp(std::round(value(frame) * 32768.0), -32768.0, 32767.0);
        wav.samples[2 * frame] = static_cast<int16_t>(sample);
        wav.samples[2 * frame + 1] = static_cast<int16_t>(sample);
    }
    return wav;
}

// A sine starts off zero (phase 0.3), so that no sample of it is digital
// silence.
double Sine(size_t frame, double hz, double amplitude, double phase = 0.3) {
    return amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(frame) / kRate + phase);
}

// A second of a sine that rises and falls over 10 ms at its ends: a sine
// that starts at full amplitude rings past it through the interpolator, as
// the converter's would.
host_wav::Wav SecondOfSine(double hz, double amplitude, double phase) {
    return Make(kRate, [=](size_t frame) {
        const double edge =
            static_cast<double>(std::min(frame, kRate - 1 - frame) + 1) / (kRate / 100);
        const double gain = edge >= 1.0 ? 1.0 : 0.5 - 0.5 * std::cos(kPi * edge);
        return Sine(frame, hz, amplitude, phase) * gain;
    });
}

// A 440 Hz tone at -14 dBFS RMS (the music's level at the cuts heard in
// the runs) for half a second, faded linearly to zero over `fade` samples
// (0: cut), then silent for half a second; `ending` the mix there, or with
// the tone back for a quarter of a second (rising over 10 ms).
enum class Ending { kToneAgain, kSilence };

host_wav::Wav ToneThenSilence(size_t fade, Ending ending = Ending::kToneAgain) {
    constexpr size_t kTone = kRate / 2;
    constexpr size_t kSilence = kRate / 2;
    const double amplitude = std::pow(10.0, -14.0 / 20.0) * std::sqrt(2.0);
    const size_t again = ending == Ending::kToneAgain ? kRate / 4 : 0;
    return Make(kTone + fade + kSilence + again, [=](size_t frame) {
        if (frame < kTone) {
            return Sine(frame, 440.0, amplitude);
        }
        if (frame < kTone + fade) {
            const double gain = 1.0 - static_cast<double>(frame - kTone + 1) / (fade + 1);
            return Sine(frame, 440.0, amplitude) * gain;
        }
        if (frame < kTone + fade + kSilence) {
            return 0.0;
        }
        const double rise = static_cast<double>(frame - (kTone + fade + kSilence) + 1) / 320.0;
        return Sine(frame, 440.0, amplitude) * std::min(1.0, rise);
    });
}

// The engine's own fade where a voice goes: its last value held and ramped
// to zero over 64 samples. Here a 200 Hz tone stops at its crest, having
// risen through the 2 ms before, so the ramp starts well above that
// window's level; then half a second of silence and the tone again.
host_wav::Wav RampFromAHeldCrest() {
    constexpr size_t kStop = 16032;  // a crest of the 200 Hz tone (phase 0.3)
    const double amplitude = std::pow(10.0, -14.0 / 20.0) * std::sqrt(2.0);
    const double held = Sine(kStop, 200.0, amplitude);
    return Make(kStop + 64 + kRate, [=](size_t frame) {
        if (frame <= kStop) {
            return Sine(frame, 200.0, amplitude);
        }
        if (frame <= kStop + 64) {
            return held * (1.0 - static_cast<double>(frame - kStop) / 64.0);
        }
        if (frame < kStop + 64 + kRate / 2) {
            return 0.0;
        }
        const double rise = static_cast<double>(frame - (kStop + 64 + kRate / 2) + 1) / 320.0;
        return Sine(frame, 200.0, amplitude) * std::min(1.0, rise);
    });
}

TEST(HostWav, MeasuresWhatMakesAMixUnclean) {
    struct Case {
        const char* name;
        host_wav::Wav wav;
        bool clipped;
        double truePeakFrom;  // dBTP
        double truePeakTo;
        size_t steps;
        size_t longestSilence;  // frames, of the silences of 2 ms or more
    };
    constexpr size_t kTwoSeconds = 2 * kRate;
    const double minusOneDb = std::pow(10.0, -1.0 / 20.0);
    const Case cases[] = {
        // 1.5 times full scale: the tops are flat at the rails, and the wave
        // the converter rebuilds overshoots them.
        {"clipped sine", Make(kRate, [](size_t f) { return Sine(f, 997.0, 1.5); }), true, 0.0, 3.0,
         0, 0},
        {"1 ms cut to silence", ToneThenSilence(32), false, -11.2, -10.8, 1, kRate / 2},
        {"cut at once", ToneThenSilence(0), false, -11.2, -10.8, 1, kRate / 2},
        {"64-sample ramp", ToneThenSilence(64), false, -11.2, -10.8, 0, kRate / 2},
        {"64-sample ramp from a held crest", RampFromAHeldCrest(), false, -11.2, -10.8, 0,
         kRate / 2},
        // Where the recording stops, not the game: no step.
        {"cut where the mix ends", ToneThenSilence(0, Ending::kSilence), false, -11.2, -10.8, 0,
         kRate / 2},
        {"2 s silence",
         Make(kTwoSeconds + kRate,
              [&](size_t f) {
                  return f < kRate / 2 || f >= kRate / 2 + kTwoSeconds ? Sine(f, 440.0, 0.25) : 0.0;
              }),
         false, -12.1, -11.9, 1, kTwoSeconds},
        // 8 kHz at a quarter of the rate, its peaks half-way between samples:
        // the samples show -4 dBFS, the wave between them -1 dBTP.
        {"sine at -1 dBTP", SecondOfSine(8000.0, minusOneDb, kPi / 4), false, -1.05, -0.95, 0, 0},
        {"1 kHz sine at -1 dBTP", SecondOfSine(1000.0, minusOneDb, 0.3), false, -1.05, -0.95, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.clipped) {
            EXPECT_GT(host_wav::FullScaleCount(c.wav), 0u);
        } else {
            EXPECT_EQ(host_wav::FullScaleCount(c.wav), 0u);
        }
        const double truePeak = host_wav::TruePeakDb(c.wav);
        EXPECT_GE(truePeak, c.truePeakFrom);
        EXPECT_LE(truePeak, c.truePeakTo);
        EXPECT_EQ(host_wav::StepsToSilence(c.wav).size(), c.steps);
        size_t longest = 0;
        for (const host_wav::Stretch& silence : host_wav::SilenceStretches(c.wav, kRate / 500)) {
            longest = std::max(longest, silence.frames);
        }
        EXPECT_EQ(longest, c.longestSilence);
        EXPECT_EQ(host_wav::LongestSilence(c.wav).frames >= kRate / 500, c.longestSilence > 0);
    }
}

// The interpolated points, not the samples, make the true peak: the
// quarter-rate sine's samples are 3 dB under it.
TEST(HostWav, TheTruePeakLiesBetweenTheSamples) {
    const host_wav::Wav wav = SecondOfSine(8000.0, std::pow(10.0, -1.0 / 20.0), kPi / 4);
    const double samplePeakDb = 20.0 * std::log10(host_wav::Peak(wav, 0.0, 1.0) / 32768.0);
    EXPECT_NEAR(samplePeakDb, -4.0, 0.1);
    EXPECT_NEAR(host_wav::TruePeakDb(wav), -1.0, 0.1);
}

}  // namespace
