#pragma once

// Reads back the mix the host writes with --wav (a 44-byte header, then
// 16-bit stereo samples) and measures stretches of it, for the tests that
// listen to a whole run: the loudest sample, the level and the level of one
// tone over a window.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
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

}  // namespace host_wav
