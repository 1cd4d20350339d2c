#pragma once

// Live input on channel 0 from the window's keyboard, mouse and SDL game pads
// (the keys are listed in docs/input-script.md), and the recording of a
// session to an input script that replays it.
//
// Changes of the controls reach the remote at the next 200 Hz sample point
// after the virtual time at which SDL delivers them, and they are kept as the
// channel's script events: a recording is those events, so replaying it with
// --input gives the same samples.

#include <string>

union SDL_Event;

namespace host::input {

// In the machines started afterwards, channel 0 is a remote with a nunchuk
// that follows the window's controls; a script's channel 0 events are then
// ignored (its other channels still replay).
void UseWindowInput(bool on);

// Feeds the window's SDL events to the live remote through an SDL event
// watch, so the window's own event loop needs no change. Installed once per
// process; call after the window is open.
void ListenToWindow();

// Starts SDL's game-controller support and opens the pads already plugged in
// (later ones open as SDL reports them). False, with SDL's reason, when there
// is no pad support; keyboard and mouse work either way.
bool OpenGamePads(std::string* error);

// One SDL event of the window. The watch calls it; tests may call it
// directly. Ignored unless a machine with window input is running.
void HandleWindowEvent(const SDL_Event& event);

// Writes the events that drove channel 0 during the current run to `path` as
// an input script when the run ends (an exit hook). Call on a running
// machine; false, with the reason, when the file cannot be created.
bool StartRecording(const std::string& path, std::string* error);

}  // namespace host::input
