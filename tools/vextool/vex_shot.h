#pragma once

// "vex shot": a UI movie drawn by the real UI host on a fresh machine.
//   vex shot MOVIE OUT.png [--disc DIR] [--frames N] [--aspect 16:9] [--lang N]
//            [--input FILE] [--overlay] [--model SLOT] [--call PATH.FUNCTION(ARGS)@FRAME]...
// MOVIE is named as movies name each other ("main", "../tests/shapes"); its
// package (or loose files) is read from the disc in DIR (build/disc by
// default). The host starts in normal mode, or in overlay mode over a fixed
// test picture, loads the movie into "_level0", runs N frames (3 by
// default) and writes the shown frame. With an input script the remotes it
// plays reach the UI through the disc's input map, as in the game. Each
// --call is made on the movie before the update of its frame, as the HUD
// calls the overlay's element clips (the calls' syntax is vex run's).
// --model puts profile SLOT's character (Kit, as the title makes the first
// profile) or, for -1, the trainer into the movie's 3D control, from the
// disc's parts database, animation banks and character archives; the run
// waits until the model has loaded before its frames.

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
    std::string input;               // an input script; empty: no remote input
    std::vector<std::string> calls;  // "PATH.FUNCTION(ARGS)@FRAME" each
    int model = -2;                  // a profile slot, -1 the trainer, -2 none
    // When set, each of the N frames' wall time in seconds is appended: the
    // input, the calls, the UI's update and drawing, up to the frame's last
    // pixel (the benchmarks' measure).
    std::vector<double>* frameSeconds = nullptr;
};

// The picture of the frame on screen after the run (640 × 448 RGB); false
// with `error` set when the input script cannot be read or a call is
// malformed.
bool ShootVexMovie(const VexShotOptions& options, host::video::Picture& picture,
                   std::string* error);

int RunVexShot(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace vextool
