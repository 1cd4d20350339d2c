#pragma once

// Reads back the mix the host writes with --wav (a 44-byte header, then
// 16-bit stereo samples) and measures stretches of it, for the tests that
// listen to a whole run: the loudest sample, the level and the level of one
// tone over a window; and what makes a mix unclean: samples at full scale,
// the true peak between samples, stretches of digital silence and steps
// into them too short to be a fade.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace host_wav {

struct Wav {
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // interleaved left, right
};

// The file's samples; a file that is not the host's layout is a test failure
// and an empty mix.
inline Wav Read(const std::filesystem::path& path) {
    Wav wav;
    std::ifstream stream(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0) {
        ADD_FAILURE() << path << " is not the host's WAV layout";
        return wav;
    }
    const auto le16 = [&](size_t at) {
        return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8);
    };
    const auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    EXPECT_EQ(le16(22), 2u) << "channels";
    EXPECT_EQ(le16(34), 16u) << "bits";
    wav.rate = le32(24);
    const size_t count = (bytes.size() - 44) / 2;
    wav.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        wav.samples[i] = static_cast<int16_t>(le16(44 + 2 * i));
    }
    return wav;
}

// Which channels a measure looks at.
enum class Channels { kBoth, kLeft };

// The loudest sample between two times (seconds); a window past the end
// measures what there is.
inline int Peak(const Wav& wav, double from, double to, Channels channels = Channels::kBoth) {
    const size_t first = static_cast<size_t>(from * wav.rate) * 2;
    const size_t last = std::min(static_cast<size_t>(to * wav.rate) * 2, wav.samples.size());
    const size_t step = channels == Channels::kBoth ? 1 : 2;
    int peak = 0;
    for (size_t at = first; at < last; at += step) {
        peak = std::max(peak, std::abs(static_cast<int>(wav.samples[at])));
    }
    return peak;
}

// The level of both channels over [fromMs, fromMs + lengthMs) in dB below
// full scale; -1000 for a window past the end or an empty one.
inline double WindowLevelDb(const Wav& wav, int64_t fromMs, int64_t lengthMs) {
    const size_t first = static_cast<size_t>(fromMs * wav.rate / 1000) * 2;
    const size_t end = first + static_cast<size_t>(lengthMs * wav.rate / 1000) * 2;
    if (end > wav.samples.size() || end == first) {
        return -1000.0;
    }
    double sum = 0.0;
    for (size_t i = first; i < end; ++i) {
        const double value = wav.samples[i] / 32768.0;
        sum += value * value;
    }
    const double rms = std::sqrt(sum / static_cast<double>(end - first));
    return rms > 0.0 ? 20.0 * std::log10(rms) : -1000.0;
}

// The amplitude of frequency `hz` in the mix (the two channels averaged)
// over [fromMs, fromMs + lengthMs), through a Hann window, in dB below full
// scale (a full-scale sine at `hz` gives 0 dB).
inline double ToneLevelDb(const Wav& wav, int64_t fromMs, int64_t lengthMs, double hz) {
    const size_t first = static_cast<size_t>(fromMs * wav.rate / 1000);
    const size_t count = static_cast<size_t>(lengthMs * wav.rate / 1000);
    if ((first + count) * 2 > wav.samples.size() || count < 2) {
        return -1000.0;
    }
    constexpr double kPi = 3.14159265358979323846;
    const double coefficient = 2.0 * std::cos(2.0 * kPi * hz / wav.rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const size_t at = (first + i) * 2;
        const double value = (wav.samples[at] + wav.samples[at + 1]) / 65536.0;
        const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / count);
        const double s0 = value * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2);
    // The window halves a sine's sum; its amplitude is twice the bin's over
    // the count.
    const double amplitude = std::sqrt(power) * 4.0 / static_cast<double>(count);
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -1000.0;
}

// The samples (of either channel) at full scale, where the mix was clipped.
inline size_t FullScaleCount(const Wav& wav) {
    return static_cast<size_t>(std::count_if(wav.samples.begin(), wav.samples.end(), [](int16_t v) {
        return v >= INT16_MAX || v <= -INT16_MAX;
    }));
}

// The true peak of the mix in dB relative to full scale (dBTP): the loudest
// of the samples and of the three points between each two, found by four
// times oversampling through a windowed-sinc interpolator (16 taps a phase,
// Blackman window, each phase's gain at 0 Hz one). A speaker's converter
// rebuilds the wave between the samples, so a mix whose samples all stay
// below full scale can still clip there. -1000 for a silent mix.
inline double TruePeakDb(const Wav& wav) {
    constexpr int kPhases = 4;
    constexpr int kTaps = 16;
    constexpr double kPi = 3.14159265358979323846;
    static const std::vector<double> kernel = [] {
        std::vector<double> taps(kPhases * kTaps);
        for (int phase = 0; phase < kPhases; ++phase) {
            double sum = 0.0;
            for (int k = 0; k < kTaps; ++k) {
                // The point phase/4 past sample 0, from samples -7 .. 8.
                const double t =
                    static_cast<double>(k - (kTaps / 2 - 1)) - static_cast<double>(phase) / kPhases;
                const double sinc = t == 0.0 ? 1.0 : std::sin(kPi * t) / (kPi * t);
                const double x = (t + kTaps / 2.0) / kTaps;  // 0 .. 1 across the taps
                const double window =
                    0.42 - 0.5 * std::cos(2.0 * kPi * x) + 0.08 * std::cos(4.0 * kPi * x);
                taps[phase * kTaps + k] = sinc * window;
                sum += sinc * window;
            }
            for (int k = 0; k < kTaps; ++k) {
                taps[phase * kTaps + k] /= sum;
            }
        }
        return taps;
    }();
    const size_t frames = wav.samples.size() / 2;
    double peak = 0.0;
    for (size_t channel = 0; channel < 2; ++channel) {
        const auto at = [&](int64_t frame) {
            return frame < 0 || static_cast<size_t>(frame) >= frames
                       ? 0.0
                       : wav.samples[static_cast<size_t>(frame) * 2 + channel] / 32768.0;
        };
        for (size_t frame = 0; frame < frames; ++frame) {
            peak = std::max(peak, std::abs(at(static_cast<int64_t>(frame))));
            for (int phase = 1; phase < kPhases; ++phase) {
                double value = 0.0;
                for (int k = 0; k < kTaps; ++k) {
                    value += kernel[phase * kTaps + k] *
                             at(static_cast<int64_t>(frame) + k - (kTaps / 2 - 1));
                }
                peak = std::max(peak, std::abs(value));
            }
        }
    }
    return peak > 0.0 ? 20.0 * std::log10(peak) : -1000.0;
}

// A stretch of the mix, in sample frames (one left and one right sample).
struct Stretch {
    size_t first = 0;
    size_t frames = 0;
};

// The stretches of digital silence (both channels exactly zero) at least
// `minFrames` long, in order.
inline std::vector<Stretch> SilenceStretches(const Wav& wav, size_t minFrames) {
    std::vector<Stretch> stretches;
    const size_t frames = wav.samples.size() / 2;
    size_t run = 0;
    for (size_t frame = 0; frame <= frames; ++frame) {
        if (frame < frames && wav.samples[2 * frame] == 0 && wav.samples[2 * frame + 1] == 0) {
            ++run;
            continue;
        }
        if (run >= minFrames && run > 0) {
            stretches.push_back({frame - run, run});
        }
        run = 0;
    }
    return stretches;
}

// The longest stretch of digital silence; frames 0 when there is none.
inline Stretch LongestSilence(const Wav& wav) {
    Stretch longest;
    for (const Stretch& stretch : SilenceStretches(wav, 1)) {
        if (stretch.frames > longest.frames) {
            longest = stretch;
        }
    }
    return longest;
}

// The RMS level of both channels over `frames` frames from `first`, in dB
// below full scale; -1000 for an empty or silent window.
inline double FramesLevelDb(const Wav& wav, size_t first, size_t frames) {
    if (frames == 0 || (first + frames) * 2 > wav.samples.size()) {
        return -1000.0;
    }
    double sum = 0.0;
    for (size_t i = first * 2; i < (first + frames) * 2; ++i) {
        const double value = wav.samples[i] / 32768.0;
        sum += value * value;
    }
    const double rms = std::sqrt(sum / static_cast<double>(frames * 2));
    return rms > 0.0 ? 20.0 * std::log10(rms) : -1000.0;
}

// A click: the mix audible and then at digital zero too soon after. A step
// to silence is digital silence of at least 2 ms entered from a 2 ms
// window above -40 dBFS RMS that ends 64 samples before the silence, where
// the last 32 samples before the silence hold more than -8 dB of the level
// the sound had when those 64 samples began: a linear fade over 64 samples
// leaves them at -10.8 dB, a fade over 32 at -4.8 dB, a cut at 0 dB. That
// level is the 2 ms window's, or, where the sound was rising into its
// fade (a fade from a held last value above the window's level), the first
// 16 of the 64 samples' with the fade's gain there (0.88, 1.1 dB) taken
// out. A silence the mix ends in is not counted. `level` is that level,
// `last` the last 32 samples' relative to it.
struct Step {
    size_t frame = 0;  // the first silent frame
    double level = 0.0;
    double last = 0.0;
};

inline std::vector<Step> StepsToSilence(const Wav& wav) {
    constexpr size_t kWindow = 64;  // 2 ms at 32 kHz
    constexpr size_t kFade = 64;
    constexpr size_t kHead = 16;
    constexpr size_t kTail = 32;
    constexpr double kHeadGainDb = 1.1;
    const size_t window = wav.rate != 0 ? wav.rate / 500 : kWindow;
    std::vector<Step> steps;
    const size_t frames = wav.samples.size() / 2;
    for (const Stretch& silence : SilenceStretches(wav, window)) {
        // A silence the mix ends in is where the run stopped recording (its
        // last hardware frame may come before the next block was mixed),
        // not a sound the game stopped.
        if (silence.first < window + kFade || silence.first + silence.frames == frames) {
            continue;
        }
        const double before = FramesLevelDb(wav, silence.first - kFade - window, window);
        if (before <= -40.0) {
            continue;
        }
        const double level =
            std::max(before, FramesLevelDb(wav, silence.first - kFade, kHead) + kHeadGainDb);
        const double last = FramesLevelDb(wav, silence.first - kTail, kTail) - level;
        if (last > -8.0) {
            steps.push_back({silence.first, level, last});
        }
    }
    return steps;
}

// A moment of the mix where the Pause plug-in's own 64-sample fade is known
// to run (from `first` to `last` seconds): a step there is that fade. Where
// the music rises inside it (a kick starting under the fade), the last 32
// samples hold more than the level before, and no level measure tells that
// fade from a shorter cut; the plug-in's fade itself is held by the audio
// engine's tests.
struct PauseFade {
    double first = 0.0;
    double last = 0.0;
};

// What a run's mix must hold to be clean: no sample at full scale, a true
// peak of at most -1 dBTP and no step to silence (but at a known pause fade).
// Each failure names the times, so the run's WAV can be opened there.
inline void ExpectACleanMix(const Wav& wav, const std::string& what,
                            const std::vector<PauseFade>& pauses = {}) {
    ASSERT_GT(wav.rate, 0u) << what;
    const size_t clipped = FullScaleCount(wav);
    std::ostringstream where;
    for (size_t i = 0, shown = 0; i < wav.samples.size() && shown < 8; ++i) {
        if (wav.samples[i] >= INT16_MAX || wav.samples[i] <= -INT16_MAX) {
            where << " " << static_cast<double>(i / 2) / wav.rate << " s";
            ++shown;
        }
    }
    EXPECT_EQ(clipped, 0u) << what << ": samples at full scale, the first at" << where.str();
    EXPECT_LE(TruePeakDb(wav), -1.0) << what << ": the true peak";
    for (const Step& step : StepsToSilence(wav)) {
        const double seconds = static_cast<double>(step.frame) / wav.rate;
        if (std::any_of(pauses.begin(), pauses.end(), [&](const PauseFade& pause) {
                return seconds >= pause.first && seconds <= pause.last;
            })) {
            continue;
        }
        ADD_FAILURE() << what << ": a step to silence at "
                      << static_cast<double>(step.frame) / wav.rate << " s from " << step.level
                      << " dBFS (its last 32 samples at " << step.last << " dB)";
    }
}

}  // namespace host_wav
