#pragma once

// The "font" command of encore-tool:
//   font FACE.ttf PIXELS OUT.gfn   writes the bitmap font of a TrueType face
// `arguments` start after the word "font". Returns the exit code: 0 done,
// 1 a face that cannot be rasterised or a file that cannot be written, 2 bad
// usage.

#include <cstdio>
#include <string>
#include <vector>

namespace fontwriter {

int RunFontCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace fontwriter
