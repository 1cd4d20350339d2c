#include "mic/mic_source.h"

#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

#include "host/host_file.h"
#include "host/microphone.h"
#include "mic/capture_device.h"
#include "rvl/mic.h"

namespace host::microphone {
namespace {

constexpr double kToneAmplitude = 16383.0;
// WAV files larger than this are refused before they are read.
constexpr uint64_t kMaxWavBytes = uint64_t{1} << 30;

bool Fail(std::string* error, std::string message) {
    if (error != nullptr) {
        *error = std::move(message);
    }
    return false;
}

bool LoadWavFile(const std::string& path, Source* source, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!host::ReadHostFile(path, bytes, &reason, kMaxWavBytes)) {
        return Fail(error, reason);
    }
    WavAudio audio;
    std::string message;
    if (!ReadWav(bytes.data(), bytes.size(), &audio, &message)) {
        return Fail(error, message);
    }
    source->kind = SourceKind::Samples;
    source->samples = std::make_shared<const std::vector<int16_t>>(
        Resample(audio.samples, audio.sampleRate, MIC_SAMPLE_RATE));
    return true;
}

}  // namespace

Source& ConfiguredSource() {
    static Source source;
    return source;
}

void RenderSource(const Source& source, int64_t first, int16_t* out, size_t count) {
    switch (source.kind) {
        case SourceKind::Samples: {
            const std::vector<int16_t>& samples = *source.samples;
            for (size_t i = 0; i < count; ++i) {
                int64_t index = first + static_cast<int64_t>(i);
                out[i] = index >= 0 && static_cast<uint64_t>(index) < samples.size()
                             ? samples[static_cast<size_t>(index)]
                             : 0;
            }
            return;
        }
        case SourceKind::Tone:
            for (size_t i = 0; i < count; ++i) {
                double cycles = static_cast<double>(first + static_cast<int64_t>(i)) *
                                source.toneHz / MIC_SAMPLE_RATE;
                double phase = cycles - std::floor(cycles);
                out[i] = static_cast<int16_t>(
                    std::lround(kToneAmplitude * std::sin(2.0 * std::numbers::pi * phase)));
            }
            return;
        case SourceKind::Device:
            source.device->Take(out, count);
            return;
        case SourceKind::None:
        case SourceKind::Silence:
            for (size_t i = 0; i < count; ++i) {
                out[i] = 0;
            }
            return;
    }
}

bool SetSource(std::string_view choice, std::string* error) {
    Source source;
    if (choice == "silence") {
        source.kind = SourceKind::Silence;
    } else if (choice == "none") {
        source.kind = SourceKind::None;
    } else if (choice == "device") {
        std::string message;
        source.device = CaptureDevice::Open(&message);
        if (source.device == nullptr) {
            return Fail(error, message);
        }
        source.kind = SourceKind::Device;
    } else if (choice.substr(0, 5) == "tone:") {
        std::string_view number = choice.substr(5);
        double hz = 0.0;
        auto [end, code] = std::from_chars(number.data(), number.data() + number.size(), hz);
        if (number.empty() || code != std::errc() || end != number.data() + number.size() ||
            !(hz >= 1.0 && hz <= MIC_SAMPLE_RATE / 2.0)) {
            return Fail(error, "tone frequency must be 1-11025 Hz: " + std::string(choice));
        }
        source.kind = SourceKind::Tone;
        source.toneHz = hz;
    } else if (choice.empty()) {
        return Fail(error, "empty microphone source");
    } else if (!LoadWavFile(std::string(choice), &source, error)) {
        return false;
    }
    ConfiguredSource() = std::move(source);
    return true;
}

}  // namespace host::microphone
