#pragma once

// The "sample" commands of encore-tool:
//   sample write --codec xas1|pcm16be --play-type 0|1|2 [--loop START]
//                [--chunk SAMPLES] IN.wav BASE     (BASE.snr, .sns, .sek)
//   sample write --codec dspadpcm [--loop START] IN.wav BASE   (BASE.snr)
//   sample info FILE                               (header, chunks, seek records;
//                                                   a DSP-ADPCM sample's payload)
//   sample render BASE --seconds N OUT.wav [--azimuth DEG]
//       (through SndPlayer1; DSP-ADPCM through HwPlayer and HwPan2D on the
//        DSP's voices, the host's stereo output)
// `arguments` start after the word "sample". Returns the exit code.

#include <cstdio>
#include <string>
#include <vector>

namespace sampletool {

int RunSampleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace sampletool
