#pragma once

// encore-tool's "mdf" command:
//   mdf list FILE           prints every part of a model archive as the game
//                           reads it: FILE is an MDF archive, "ARCHIVE|MEMBER",
//                           or a BIG archive, whose ".mnf" members are all
//                           listed
//   mdf figure FIGURE OUT   writes the character archive of a figure
// A part the game would refuse is reported with exit code 1.

#include <cstdio>
#include <string>
#include <vector>

namespace mdfgen {

int RunMdfCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace mdfgen
