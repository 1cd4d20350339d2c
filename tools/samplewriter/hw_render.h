#pragma once

// Plays a DSP-ADPCM sample (BASE.snr as `sample write --codec dspadpcm`
// writes it) through HwPlayer and HwPan2D on a booted machine's DSP voices,
// with the engine's output running as in the game, and writes `seconds` of
// the host's stereo output from the moment the sample is played as 16-bit
// WAV at 32,000 Hz. `azimuth` turns the sample to the right in degrees.

#include <cstdio>
#include <string>

namespace sampletool {

bool RenderHwSample(const std::string& base, double seconds, float azimuth,
                    const std::string& outPath, std::FILE* err);

}  // namespace sampletool
