#pragma once

// encore-tool's song commands, through the game's own readers:
//   song info FOLDER   the folder's song-list entry, its descriptor and a
//                      summary of its chart
//   chart dump FILE    a karaoke chart's header, vertices and lyrics

#include <cstdio>
#include <string>
#include <vector>

namespace songgen {

int RunSongCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
int RunChartCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace songgen
