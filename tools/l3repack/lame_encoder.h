#pragma once

// Layer III encoding through the Debian encoder library, for the repacking
// tool and for the decoder's tests and benchmarks. Output is a plain run of
// frames: no info tag, no ID3 data.

#include <cstdint>
#include <string>
#include <vector>

namespace l3repack {

enum class StereoMode { kMono, kStereo, kJointStereo };

struct EncodeOptions {
    int sampleRate = 32000;
    StereoMode mode = StereoMode::kStereo;
    int kbps = 96;          // constant bit rate
    bool reservoir = true;  // false: every frame carries its own main data
    int quality = 5;        // the encoder's 0 (best) to 9
    bool crc = false;       // a 16-bit check word after each header
};

// Encodes interleaved 16-bit samples (one or two channels by `mode`).
// False with `error` set when the encoder refuses the options.
bool EncodeLayer3(const std::vector<int16_t>& interleaved, const EncodeOptions& options,
                  std::vector<uint8_t>* frames, std::string* error);

}  // namespace l3repack
