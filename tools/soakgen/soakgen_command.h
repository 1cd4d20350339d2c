#pragma once

// encore-tool soakgen --seconds N --seed N [--remotes 1|2] --out FILE:
// writes a soak's random remote input script.

#include <cstdio>
#include <string>
#include <vector>

namespace soakgen {

int RunSoakGenCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace soakgen
