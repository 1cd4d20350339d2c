#pragma once

// Prints a movie, movie sound or subtitle file (chunk container) or a
// RIFF/AVI movie as the game's readers see it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace movietool {

// False with the reason when the file is neither format or a chunk does not
// fit; what was read before it has been printed.
bool PrintMovieInfo(const std::vector<uint8_t>& bytes, std::FILE* out, std::string* error);

}  // namespace movietool
