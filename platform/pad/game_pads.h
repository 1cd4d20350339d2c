#pragma once

// The SDL game pads the window listens to, open for the whole process, and
// the one among them whose accelerometer drives the remote (the first pad
// that reports one through SDL's sensor API; the nunchuk's comes from the
// same pad's left accelerometer where it has one).

#include "host/sdl_library.h"

namespace host::input {

struct MotionPad {
    SDL_JoystickID id = -1;  // -1: no pad with an accelerometer
    bool nunchuk = false;    // its left accelerometer is on too
};

// Opens the pad at SDL's device index (a pad already open stays as it is)
// and, while no pad moves the remote, starts its accelerometers.
void OpenPad(int deviceIndex);
// Closes a removed pad; when it moved the remote, the next open pad with an
// accelerometer takes over, else the keys swing the remote again.
void ClosePad(SDL_JoystickID id);
const MotionPad& CurrentMotionPad();
// The pad that drives the remote for its rumble: the motion controller, else
// the first pad open (null when none is).
SDL_GameController* ControllingPad();
// One line on stderr when no open pad reports an accelerometer.
void ReportMissingMotionPad();

}  // namespace host::input
