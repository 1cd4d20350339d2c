#pragma once

// What the microphone hears: the process-wide source set by --mic, shared by
// the machines that run afterwards.

#include <cstdint>
#include <memory>
#include <vector>

namespace host::microphone {

class CaptureDevice;

enum class SourceKind : uint8_t {
    None,  // no microphone plugged in
    Silence,
    Samples,  // a file, decoded at 22,050 Hz
    Tone,
    Device,
};

struct Source {
    SourceKind kind = SourceKind::Silence;
    std::shared_ptr<const std::vector<int16_t>> samples;
    double toneHz = 0.0;
    std::shared_ptr<CaptureDevice> device;
};

Source& ConfiguredSource();

// Writes the source's samples with timeline indexes [first, first + count).
void RenderSource(const Source& source, int64_t first, int16_t* out, size_t count);

}  // namespace host::microphone
