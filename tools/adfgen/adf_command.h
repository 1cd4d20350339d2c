#pragma once

// encore-tool's "adf" command:
//   adf list BANK          prints every clip of a bank as the game reads it:
//                          BANK is a bank file, "ARCHIVE|MEMBER", or an
//                          archive, whose ".afb" members are all listed,
//                          followed by how many game-animation names are
//                          bound by exactly one bank and, for a set of
//                          banks, which are bound by none or several
//   adf timing RECIPE OUT  writes the bank of a recipe: timing only, with
//                          full motion where it names a skeleton
// A bank the game would refuse is reported with exit code 1.

#include <cstdio>
#include <string>
#include <vector>

namespace adfgen {

int RunAdfCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace adfgen
