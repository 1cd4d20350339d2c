#pragma once

// `encore-tool shape`: create shape files from recipes and list them.
//   shape create OUT.gsh RECIPE [--embed NAME]   (--embed: OUT is C++ source
//                                                 holding the bytes as NAME)
//   shape list FILE

#include <cstdio>
#include <string>
#include <vector>

namespace shapetool {

int RunShapeCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

// The listing `shape list` prints for a file image.
std::string ListShapeFile(const std::vector<uint8_t>& file);

// The bytes as a C++ source defining `unsigned char NAME[]` and NAME_size.
std::string EmbedBytes(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace shapetool
