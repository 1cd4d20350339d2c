#pragma once

// "vex run": a movie run headless on a recording host, for developers and
// golden-trace tests.
//   vex run [--disc DIR] MOVIE|PACKAGE [--frames N] [--input FILE]
//           [--call PATH.FUNCTION(ARGS)@FRAME]... [--extension NAME]...
// Movies load from DIR (default: the folder of MOVIE) as NAME.big or loose
// NAME.vex and NAME.const. Every host callback, trace line and extension
// call is printed in order, one per line, under "frame N" headings.
//
// Input lines (FILE), fed before the update of their frame; '#' starts a
// comment:
//   FRAME button TYPE STATE CONTROLLER
//   FRAME analog KIND X Y CONTROLLER      (KIND 501 or 502)
//   FRAME pointer X Y POINTER             (POINTER 0 or 1)

#include <cstdio>
#include <string>
#include <vector>

namespace vextool {

// `arguments` start after the word "run". Returns the exit code: 2 for a
// malformed command line, 1 when the movie or the input file cannot be
// read, else 0.
int RunVexRun(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace vextool
