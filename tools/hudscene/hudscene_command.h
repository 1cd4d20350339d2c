#pragma once

// The "hudscene" command of encore-tool:
//   hudscene --list
//   hudscene [--disc DIR] NAME OUT.png
// draws a fixed HUD frame over the disc in DIR (build/disc by default).
// Returns the exit code: 0 done, 1 an unknown scene, a disc without the
// HUD's files or a file that cannot be written, 2 bad usage.

#include <cstdio>
#include <string>
#include <vector>

namespace hudscene {

int RunHudSceneCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace hudscene
