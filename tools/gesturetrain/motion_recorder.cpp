#include "motion_recorder.h"

#include "host/sdl_library.h"

#include <fstream>

#include "sensor_stream.h"

namespace gesturetrain {
namespace {

SDL_GameController* OpenMotionController(bool* nunchuk) {
    for (int index = 0; index < host::sdl::Api().NumJoysticks(); ++index) {
        if (!host::sdl::Api().IsGameController(index)) {
            continue;
        }
        SDL_GameController* pad = host::sdl::Api().GameControllerOpen(index);
        if (pad == nullptr) {
            continue;
        }
        if (host::sdl::Api().GameControllerHasSensor(pad, SDL_SENSOR_ACCEL) == SDL_TRUE &&
            host::sdl::Api().GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
            *nunchuk =
                host::sdl::Api().GameControllerHasSensor(pad, SDL_SENSOR_ACCEL_L) == SDL_TRUE &&
                host::sdl::Api().GameControllerSetSensorEnabled(pad, SDL_SENSOR_ACCEL_L,
                                                                SDL_TRUE) == 0;
            return pad;
        }
        host::sdl::Api().GameControllerClose(pad);
    }
    return nullptr;
}

}  // namespace

bool RecordMotion(const std::string& path, double seconds, int* readings, std::string* error) {
    if (!host::sdl::InitSubSystem(SDL_INIT_GAMECONTROLLER)) {
        *error = std::string("no game controller support: ") + host::sdl::Error();
        return false;
    }
    bool nunchuk = false;
    SDL_GameController* pad = OpenMotionController(&nunchuk);
    if (pad == nullptr) {
        host::sdl::Api().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        *error = "no game controller reports an accelerometer";
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# " << host::sdl::Api().GameControllerName(pad) << (nunchuk ? ", with its nunchuk" : "")
        << ": seconds sensor x y z (m/s², the controller's axes)\n";
    const SDL_JoystickID id =
        host::sdl::Api().JoystickInstanceID(host::sdl::Api().GameControllerGetJoystick(pad));
    const Uint32 end = host::sdl::Api().GetTicks() + static_cast<Uint32>(seconds * 1000.0);
    bool started = false;
    uint64_t first = 0;
    *readings = 0;
    while (host::sdl::Api().GetTicks() < end) {
        SDL_Event event;
        while (host::sdl::Api().PollEvent(&event) != 0) {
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
        host::sdl::Api().Delay(2);
    }
    host::sdl::Api().GameControllerClose(pad);
    host::sdl::Api().QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    out.flush();
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace gesturetrain
