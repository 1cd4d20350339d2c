#pragma once

// The "choreo" command of encore-tool, through the game's own reader and
// writer:
//   choreo write SRC OUT.bct      a text source (choreo_source.h) as a record
//   choreo dump FILE.bct [--dancer 0|1] [--mirrored] [--bpm N]
//                                 the header, the stored elements and the
//                                 timeline the game reads for that dancer

#include <cstdio>
#include <string>
#include <vector>

namespace choreotool {

int RunChoreoCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace choreotool
