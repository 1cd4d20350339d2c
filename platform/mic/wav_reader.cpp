// Reader of RIFF/WAVE files for the microphone's file source, and the
// resampler that brings them to the microphone's rate.

#include <cmath>
#include <cstring>
#include <string>

#include "host/microphone.h"

namespace host::microphone {
namespace {

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr uint32_t kMaxChannels = 8;
// An hour of audio at the highest rate accepted: more is surely not a
// microphone recording, and the limit keeps the decoded buffer bounded.
constexpr uint32_t kMaxSampleRate = 192000;
constexpr uint64_t kMaxFrames = uint64_t{kMaxSampleRate} * 3600;

uint16_t ReadLittle16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t ReadLittle32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool Fail(std::string* error, const char* message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

// One sample of one channel as a value in [-1, 1].
double DecodeSample(const uint8_t* p, uint16_t format, uint16_t bits) {
    if (format == kFormatFloat) {
        if (bits == 32) {
            float value;
            uint32_t raw = ReadLittle32(p);
            std::memcpy(&value, &raw, sizeof value);
            return std::isfinite(value) ? value : 0.0;
        }
        uint64_t raw = static_cast<uint64_t>(ReadLittle32(p)) |
                       static_cast<uint64_t>(ReadLittle32(p + 4)) << 32;
        double value;
        std::memcpy(&value, &raw, sizeof value);
        return std::isfinite(value) ? value : 0.0;
    }
    switch (bits) {
        case 8:
            return (static_cast<int>(p[0]) - 128) / 128.0;
        case 16:
            return static_cast<int16_t>(ReadLittle16(p)) / 32768.0;
        case 24: {
            int32_t value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                 static_cast<uint32_t>(p[1]) << 16 |
                                                 static_cast<uint32_t>(p[2]) << 24) /
                            256;
            return value / 8388608.0;
        }
        default:
            return static_cast<int32_t>(ReadLittle32(p)) / 2147483648.0;
    }
}

// Scaled by 32,768 so that 16-bit files pass through unchanged; +1.0 clips
// to the largest sample.
int16_t ToSample(double value) {
    double scaled = std::round(value * 32768.0);
    if (!(scaled > -32768.0)) {
        return -32768;
    }
    if (scaled > 32767.0) {
        return 32767;
    }
    return static_cast<int16_t>(scaled);
}

}  // namespace

bool ReadWav(const uint8_t* bytes, size_t size, WavAudio* audio, std::string* error) {
    if (bytes == nullptr || size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 ||
        std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        return Fail(error, "not a RIFF/WAVE file");
    }
    // The RIFF size may be wrong in files cut short by their recorder: the
    // chunks are read against the real size.
    size_t at = 12;
    bool haveFormat = false;
    uint16_t format = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    uint16_t blockAlign = 0;
    while (size - at >= 8) {
        const uint8_t* header = bytes + at;
        uint32_t chunkSize = ReadLittle32(header + 4);
        size_t available = size - at - 8;
        const uint8_t* body = header + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (chunkSize < 16 || chunkSize > available) {
                return Fail(error, "format chunk cut short");
            }
            format = ReadLittle16(body);
            channels = ReadLittle16(body + 2);
            rate = ReadLittle32(body + 4);
            blockAlign = ReadLittle16(body + 12);
            bits = ReadLittle16(body + 14);
            if (format == kFormatExtensible) {
                if (chunkSize < 40) {
                    return Fail(error, "extensible format chunk cut short");
                }
                // The sub-format's first two bytes are the plain format code.
                format = ReadLittle16(body + 24);
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!haveFormat) {
                return Fail(error, "data before the format chunk");
            }
            bool pcm =
                format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
            bool floating = format == kFormatFloat && (bits == 32 || bits == 64);
            if (!pcm && !floating) {
                return Fail(error, "unsupported sample format (PCM 8/16/24/32 or float 32/64)");
            }
            if (channels == 0 || channels > kMaxChannels) {
                return Fail(error, "unsupported channel count (1-8)");
            }
            if (rate < 1000 || rate > kMaxSampleRate) {
                return Fail(error, "unsupported sample rate (1,000-192,000 Hz)");
            }
            uint32_t frameBytes = uint32_t{channels} * (bits / 8u);
            if (blockAlign != frameBytes) {
                return Fail(error, "block alignment does not match the format");
            }
            // A data chunk longer than the file is read as far as it goes.
            size_t dataBytes = chunkSize < available ? chunkSize : available;
            uint64_t frames = dataBytes / frameBytes;
            if (frames > kMaxFrames) {
                return Fail(error, "recording longer than an hour");
            }
            WavAudio decoded;
            decoded.sampleRate = rate;
            decoded.samples.resize(static_cast<size_t>(frames));
            uint32_t sampleBytes = bits / 8u;
            for (uint64_t frame = 0; frame < frames; ++frame) {
                const uint8_t* p = body + frame * frameBytes;
                double sum = 0.0;
                for (uint16_t channel = 0; channel < channels; ++channel) {
                    sum += DecodeSample(p + channel * sampleBytes, format, bits);
                }
                decoded.samples[static_cast<size_t>(frame)] = ToSample(sum / channels);
            }
            *audio = std::move(decoded);
            return true;
        }
        // Chunks are padded to an even size.
        uint64_t skip = 8 + uint64_t{chunkSize} + (chunkSize & 1u);
        if (skip > size - at) {
            break;
        }
        at += static_cast<size_t>(skip);
    }
    return Fail(error, haveFormat ? "no data chunk" : "no format chunk");
}

std::vector<int16_t> Resample(const std::vector<int16_t>& samples, uint32_t fromRate,
                              uint32_t toRate) {
    if (fromRate == 0 || toRate == 0 || samples.empty()) {
        return {};
    }
    if (fromRate == toRate) {
        return samples;
    }
    uint64_t count = (static_cast<uint64_t>(samples.size()) * toRate + fromRate - 1) / fromRate;
    std::vector<int16_t> out(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        // Positions in exact integers: output sample i sits at input position
        // i * from / to, split into a whole index and a fraction.
        uint64_t numerator = i * fromRate;
        uint64_t index = numerator / toRate;
        double fraction = static_cast<double>(numerator % toRate) / toRate;
        double a = samples[static_cast<size_t>(index)];
        double b = index + 1 < samples.size() ? samples[static_cast<size_t>(index + 1)] : a;
        out[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(a + (b - a) * fraction));
    }
    return out;
}

}  // namespace host::microphone
