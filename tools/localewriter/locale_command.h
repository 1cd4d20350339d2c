#pragma once

// encore-tool's "locale" command: "locale dump FILE [KEYS.txt]" prints every
// key hash of a locale file with its text, as the game reads them (with a
// source file, the key names it knows); "locale get FILE KEY" prints one
// text. A file the game would not read, or a missing key, is refused with
// exit code 1.

#include <cstdio>
#include <string>
#include <vector>

namespace localewriter {

int RunLocaleCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace localewriter
