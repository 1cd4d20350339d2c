#pragma once

// "encore-tool playergen": writes the input script of a session played by
// the scripted dancer (dance_plan.h):
//   playergen --disc DIR --choreo NAME --recipe FILE --session FILE
//             --milestones FILE --out FILE [--sloppy]
// DIR is a built disc: its item files, "data/choreo/choreo.big" (the
// record NAME.bct) and the song's "track.inf" (the folder of the song id
// NAME starts with). The milestone log is a first run's (encore
// --milestones): the dance starts at its "music start" of that song.

#include <cstdio>
#include <string>
#include <vector>

namespace playergen {

int RunPlayerGenCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace playergen
