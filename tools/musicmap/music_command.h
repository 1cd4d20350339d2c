#pragma once

// encore-tool's music commands:
//   music compile SOURCE.txt DIR   writes DIR/track.mpf and DIR/track.pfe
//   music dump DIR                 prints the map as source text
//   music walk DIR --seconds N [--event NAME@MS]...
//                                  runs the engine over the map on a manual
//                                  clock and prints what it does

#include <cstdio>
#include <string>
#include <vector>

namespace musicmap {

int RunMusicCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace musicmap
