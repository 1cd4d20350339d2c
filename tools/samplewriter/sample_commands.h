#pragma once

// The "sample" commands of encore-tool:
//   sample write --codec xas1|pcm16be --play-type 0|1|2 [--loop START]
//                [--chunk SAMPLES] IN.wav BASE     (BASE.snr, .sns, .sek)
//   sample info FILE                               (header, chunks, seek records)
//   sample render BASE --seconds N OUT.wav         (through SndPlayer1)
// `arguments` start after the word "sample". Returns the exit code.

#include <cstdio>
#include <string>
#include <vector>

namespace sampletool {

int RunSampleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace sampletool
