#pragma once

// The game run inside the test's own process, as the `encore` program runs
// it on the host machine: the disc, the input script, the microphone and
// the mix set up, GameMain run until the game ends it or the run's time is
// up, and the host settings put back for the next run. A test follows the
// game through a load listener, a milestone listener and a task of its own
// that runs on the game's thread every frame once the front end has loaded.
//
// With it go the steps a test takes to start a game from the front end the
// way the front end's own start does.

#include <cstdint>
#include <functional>
#include <string>

#include "core/system/sync_task.h"

class cAppMan;
class iMilestoneListener;

namespace gameflow_test {

// The exit code of a run whose time ran out.
constexpr int kRunTimedOut = 3;

struct HostGameRun {
    // The disc's root folder.
    std::string disc;
    // The input script's text, or the script file when `inputFile` is set.
    std::string inputText = "0 0 connect\n";
    std::string inputFile;
    // The microphone's source ("silence", a WAV file); the host's own when
    // empty.
    std::string microphone;
    // Where the mix is written as WAV; nowhere when empty.
    std::string wav;
    // 1: as after a reset press (the wrist-strap notice, which waits up to
    // 20 s for a remote button, is skipped).
    int resetCode = 0;
    // False: no frame is drawn, for runs whose checks ask the game and look
    // at no picture (the game's thread may turn drawing on for its shots).
    bool draw = true;
    // The retrace at which the run is ended with `endCode`.
    uint32_t endRetrace = 60 * 90;
    int endCode = kRunTimedOut;
    // Told each load checkpoint of the game.
    void (*loadListener)(const char* label, void* user) = nullptr;
    // Told the game's milestones.
    iMilestoneListener* milestones = nullptr;
    // Run on the game's thread every frame from the end of the front end's
    // first load on.
    SYNCTASKFUNC everyFrame = nullptr;
};

struct HostGameEnd {
    // The run's exit code: the game's, the one given to host::EndRun, or
    // `endCode` when its time ran out.
    int code = -1;
    // Why the run could not start (the game did not run); empty when it ran.
    std::string error;
};

// Runs the game once. A process runs one game: the game's statics are not
// made anew for a second one.
HostGameEnd RunHostGame(const HostGameRun& run);

// The front end's updates before a test may start a game from it.
constexpr int kFrontEndUpdatesBeforeLaunch = 30;

// Whether the front end is current, has been up `updates` updates and has
// no module queued after it: a test may then start its game.
bool FrontEndReadyForGame(const cAppMan& app, int updates = kFrontEndUpdatesBeforeLaunch);

// Leaves the front end for the game once the flow holds what to play, as
// the front end's start does: the load screen chosen for the flow, its
// transition readied and the screen grab asked for, the game's load screen
// queued.
void LeaveFrontEndForGame(cAppMan& app);

// Whether the front end is current again with its menus loaded.
bool FrontEndBackWithMenus(const cAppMan& app);

}  // namespace gameflow_test
