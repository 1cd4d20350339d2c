#pragma once

// The "csi" command of encore-tool:
//   csi dump FILE   list a ".csi" system block as the interface registry
//                   reads it: the system id, then each function, class and
//                   global variable with its entry id (and initial value)
// `arguments` start after the word "csi". Returns the exit code.

#include <cstdio>
#include <string>
#include <vector>

namespace csiwriter {

int RunCsiCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace csiwriter
