#pragma once

// "vex shot": a UI movie drawn by the real UI host on a fresh machine.
//   vex shot MOVIE OUT.png [--disc DIR] [--frames N] [--aspect 16:9] [--lang N]
//            [--overlay]
// MOVIE is named as movies name each other ("main", "../tests/shapes"); its
// package (or loose files) is read from the disc in DIR (build/disc by
// default). The host starts in normal mode, or in overlay mode over a fixed
// test picture, loads the movie into "_level0", runs N frames (3 by
// default) and writes the shown frame.

#include <cstdio>
#include <string>
#include <vector>

#include "host/video.h"

namespace vextool {

struct VexShotOptions {
    std::string movie;
    std::string disc = "build/disc";
    int frames = 3;
    int tvFormat = 0;  // 0 for 4:3, 1 for 16:9
    int language = 0;  // 0-5, the game's numbering
    bool overlay = false;
};

// The picture of the frame on screen after the run (640 × 448 RGB).
host::video::Picture ShootVexMovie(const VexShotOptions& options);

int RunVexShot(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace vextool
