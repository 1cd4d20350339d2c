#pragma once

// The "zindle" commands of encore-tool:
//   zindle compress [--level N] IN OUT
//   zindle decompress IN OUT
// `arguments` start after the word "zindle". Returns the exit code; a bad
// stream is refused with a message on `err`.

#include <cstdio>
#include <string>
#include <vector>

namespace zindletool {

int RunZindleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace zindletool
