#include "pad/game_pads.h"

#include <cstdio>
#include <map>

namespace host::input {
namespace {

// SDL reports a pad once, so a pad closed with one machine would be lost to
// the next.
std::map<SDL_JoystickID, SDL_GameController*>& OpenPads() {
    static std::map<SDL_JoystickID, SDL_GameController*> pads;
    return pads;
}

MotionPad& Motion() {
    static MotionPad pad;
    return pad;
}

const char* PadName(SDL_GameController* pad) {
    const char* name = host::sdl::Api().GameControllerName(pad);
    return name != nullptr ? name : "a game pad";
}

// Starts the pad's accelerometers; false (with one line) when it has one
// that will not start, quietly when it has none.
bool StartMotion(SDL_JoystickID id, SDL_GameController* pad) {
    if (host::sdl::Api().GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) != SDL_TRUE) {
        return false;
    }
    if (host::sdl::Api().GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) != 0) {
        std::fprintf(stderr,
                     "encore: motion: cannot start the accelerometer of %s (%s); the keys "
                     "swing the remote\n",
                     PadName(pad), host::sdl::Error());
        return false;
    }
    bool nunchuk =
        host::sdl::Api().GameControllerHasSensor(pad, SDL_SENSOR_ACCEL_L) == SDL_TRUE &&
        host::sdl::Api().GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL_L, SDL_TRUE) == 0;
    Motion() = MotionPad{id, nunchuk};
    std::fprintf(stderr, "encore: motion: %s (%.0f Hz) moves the remote%s\n", PadName(pad),
                 static_cast<double>(
                     host::sdl::Api().GameControllerGetSensorDataRate(pad, SDL_SENSOR_ACCEL)),
                 nunchuk ? " and the nunchuk" : "");
    return true;
}

}  // namespace

void OpenPad(int deviceIndex) {
    if (!host::sdl::WasInit(SDL_INIT_GAMECONTROLLER) ||
        !host::sdl::Api().IsGameController(deviceIndex)) {
        return;
    }
    SDL_JoystickID id = host::sdl::Api().JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || OpenPads().count(id) != 0) {
        return;
    }
    SDL_GameController* pad = host::sdl::Api().GameControllerOpen(deviceIndex);
    if (pad == nullptr) {
        return;
    }
    OpenPads()[id] = pad;
    if (Motion().id < 0) {
        StartMotion(id, pad);
    }
}

void ClosePad(SDL_JoystickID id) {
    auto found = OpenPads().find(id);
    if (found == OpenPads().end()) {
        return;
    }
    host::sdl::Api().GameControllerClose(found->second);
    OpenPads().erase(found);
    if (Motion().id != id) {
        return;
    }
    Motion() = MotionPad{};
    for (const auto& [other, pad] : OpenPads()) {
        if (StartMotion(other, pad)) {
            return;
        }
    }
    std::fprintf(stderr,
                 "encore: motion: the motion controller is gone; the keys swing the "
                 "remote\n");
}

const MotionPad& CurrentMotionPad() {
    return Motion();
}

SDL_GameController* ControllingPad() {
    auto found = OpenPads().find(Motion().id);
    if (found != OpenPads().end()) {
        return found->second;
    }
    return OpenPads().empty() ? nullptr : OpenPads().begin()->second;
}

void ReportMissingMotionPad() {
    if (Motion().id < 0) {
        std::fprintf(stderr,
                     "encore: motion: no game pad reports an accelerometer; the keys and "
                     "pad buttons swing the remote\n");
    }
}

}  // namespace host::input
