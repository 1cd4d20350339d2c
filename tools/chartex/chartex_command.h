#pragma once

// encore-tool's "chartex" command:
//   chartex SOURCE OUT   writes the character texture archive of a source
//                        (char_textures.h describes the text)

#include <cstdio>
#include <string>
#include <vector>

namespace chartex {

int RunCharTexCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace chartex
