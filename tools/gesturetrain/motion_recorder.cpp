#include "motion_recorder.h"

#include <SDL.h>

#include <fstream>

#include "sensor_stream.h"

namespace gesturetrain {
namespace {

SDL_GameController* OpenMotionController(bool* nunchuk) {
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (!SDL_IsGameController(index)) {
            continue;
        }
        SDL_GameController* pad = SDL_GameControllerOpen(index);
        if (pad == nullptr) {
            continue;
        }
        if (SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) == SDL_TRUE &&
            SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
            *nunchuk = SDL_GameControllerHasSensor(pad, SDL_SENSOR_ACCEL_L) == SDL_TRUE &&
                       SDL_GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL_L, SDL_TRUE) == 0;
            return pad;
        }
        SDL_GameControllerClose(pad);
    }
    return nullptr;
}

}  // namespace

bool RecordMotion(const std::string& path, double seconds, int* readings, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        *error = std::string("no game controller support: ") + SDL_GetError();
        return false;
    }
    bool nunchuk = false;
    SDL_GameController* pad = OpenMotionController(&nunchuk);
    if (pad == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        *error = "no game controller reports an accelerometer";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# " << SDL_GameControllerName(pad) << (nunchuk ? ", with its nunchuk" : "")
        << ": seconds sensor x y z (m/s², the controller's axes)\n";
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    const Uint32 end = SDL_GetTicks() + static_cast<Uint32>(seconds * 1000.0);
    bool started = false;
    uint64_t first = 0;
    *readings = 0;
    while (SDL_GetTicks() < end) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type != SDL_CONTROLLERSENSORUPDATE || event.csensor.which != id ||
                (event.csensor.sensor != SDL_SENSOR_ACCEL &&
                 event.csensor.sensor != SDL_SENSOR_ACCEL_L)) {
                continue;
            }
            uint64_t stamp = event.csensor.timestamp_us != 0
                                 ? event.csensor.timestamp_us
                                 : static_cast<uint64_t>(event.csensor.timestamp) * 1000u;
            if (!started || stamp < first) {
                started = true;
                first = stamp;
            }
            out << FormatSensorReading(static_cast<double>(stamp - first) / 1e6,
                                       event.csensor.sensor == SDL_SENSOR_ACCEL_L,
                                       event.csensor.data[0], event.csensor.data[1],
                                       event.csensor.data[2]);
            ++*readings;
        }
        SDL_Delay(2);
    }
    SDL_GameControllerClose(pad);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    out.flush();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace gesturetrain
