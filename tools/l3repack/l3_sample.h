#pragma once

// Whole samples in the Layer III forms: each channel pair (a last odd
// channel alone) encoded at a constant 96 kbit/s per pair without the bit
// reservoir, split into granules and written as the engine's sample files.

#include <cstdint>
#include <string>
#include <vector>

#include "sample_writer.h"

namespace l3repack {

enum class Form { kJl31, kL32P, kL32S, kJl30, kMp30 };

// Whether a streamed sample plays out once or loops as a whole, from its
// first sample (the player restarts at the first chunk).
enum class Ending { kPlaysOut, kLoops };

// Parses "jl31", "l32p", "l32s", "jl30" or "mp30".
bool ParseForm(const std::string& name, Form* form);

struct Layer3Sample {
    samplewriter::SampleFiles files;  // "JL31", "L32P", "L32S": streamed sample files
    std::vector<uint8_t> raw;         // "JL30" frames, or "MP30" frames of the first pair
};

// Planar 16-bit channels of one length at `sampleRate` (32, 44.1 or 48 kHz).
// "JL31" output sample k is input sample k; the block forms keep the
// decoder's latency in front. `ending` marks the header of the streamed
// forms. False with `error` set on a failure.
bool WriteLayer3Sample(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate,
                       Form form, Layer3Sample* out, std::string* error,
                       Ending ending = Ending::kPlaysOut);

}  // namespace l3repack
