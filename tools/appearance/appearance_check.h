#pragma once

// encore-tool's "appearance" command:
//   appearance check FILE...   checks skincolors.txt, partcolors.txt,
//                              presetoutfits.txt and bodyshapes.txt (told
//                              apart by file name)
// The game reads these tables by counting values, not lines, so a row with a
// value too few or too many, or anything after the last row's line feed,
// shifts every later row. Problems are reported with exit code 1.

#include <cstdio>
#include <string>
#include <vector>

namespace appearancetool {

// The problems of one table's text, one line each; empty when it is sound.
// `kind` is "skincolors", "partcolors", "presetoutfits" or "bodyshapes".
std::vector<std::string> CheckTable(const std::string& kind, const std::string& text);

int RunAppearanceCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace appearancetool
