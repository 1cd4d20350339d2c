#pragma once

// The "renderscene" command of encore-tool:
//   renderscene --list         prints the name and a line about every scene
//   renderscene NAME OUT.png   draws scene NAME and writes it as a PNG file
// `arguments` start after the word "renderscene". Returns the exit code:
// 0 done, 1 an unknown scene or a file that cannot be written, 2 bad usage.

#include <cstdio>
#include <string>
#include <vector>

namespace renderscene {

int RunRenderSceneCommand(const std::vector<std::string>& arguments, std::FILE* out,
                          std::FILE* err);

}  // namespace renderscene
