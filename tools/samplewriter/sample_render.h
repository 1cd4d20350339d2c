#pragma once

// Plays a written sample (BASE.snr, with BASE.sns for streamed play types)
// through the game's SndPlayer1 on a booted machine whose disc is the
// folder of BASE, and writes `seconds` of its output as 16-bit WAV at the
// sample's rate. The player is pulled the way the mixer pulls an input
// section, without resampling, so "P6B0" samples come back unchanged.

#include <cstdio>
#include <string>

namespace sampletool {

bool RenderSample(const std::string& base, double seconds, const std::string& outPath,
                  std::FILE* err);

}  // namespace sampletool
