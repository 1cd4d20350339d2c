// Channel 0's motor felt in the player's hand: while the window drives the
// remote, the motor turns the rumble of the game pad that drives it (the
// motion controller, else the first pad open).
//
// A turning motor asks SDL for both motors at full strength for a little
// longer than a frame's wait and renews the request at every retrace, so a
// game that stalls stops the rumble by itself; stopping is at once, so a
// pulse of one frame stays one frame long.

#include "host/sdl_library.h"

#include <cstdio>
#include <optional>

#include "host/machine.h"
#include "pad/game_pads.h"
#include "pad/remote_machine.h"

namespace host::input {
namespace {

// How long one request keeps the pad's motors turning without a renewal.
constexpr Uint32 kRumbleMilliseconds = 100;

struct WindowRumble {
    bool turning = false;
    std::optional<EventId> renewal;  // the next retrace's renewal
};

// Asks the pad's motors for `strength` (0 stops them); false when the pad
// cannot rumble. Said once per process: a pad without motors stays so.
bool RumblePad(Uint16 strength) {
    SDL_GameController* pad = ControllingPad();
    if (pad == nullptr) {
        return true;
    }
    if (host::sdl::Api().GameControllerHasRumble(pad) != SDL_TRUE) {
        static bool told = false;
        if (!told && strength != 0) {
            told = true;
            const char* name = host::sdl::Api().GameControllerName(pad);
            std::fprintf(
                stderr, "encore: rumble: %s has no rumble motor; the remote's rumble is not felt\n",
                name != nullptr ? name : "the game pad");
        }
        return false;
    }
    host::sdl::Api().GameControllerRumble(pad, strength, strength,
                                          strength != 0 ? kRumbleMilliseconds : 0);
    return true;
}

void Renew();

void ScheduleRenewal(WindowRumble& rumble) {
    OSTime next = (host::Now() / kTicksPerFrame + 1) * kTicksPerFrame;
    rumble.renewal = host::ScheduleEvent(next, Renew, "window rumble");
}

void Renew() {
    WindowRumble& rumble = host::State<WindowRumble>();
    rumble.renewal.reset();
    if (rumble.turning && RumblePad(0xFFFF)) {
        ScheduleRenewal(rumble);
    }
}

}  // namespace

void DriveLiveMotor(bool turning) {
    WindowRumble& rumble = host::State<WindowRumble>();
    if (turning == rumble.turning) {
        return;
    }
    rumble.turning = turning;
    if (rumble.renewal) {
        host::CancelEvent(*rumble.renewal);
        rumble.renewal.reset();
    }
    if (turning) {
        if (RumblePad(0xFFFF)) {
            ScheduleRenewal(rumble);
        }
    } else {
        RumblePad(0);
    }
}

}  // namespace host::input
