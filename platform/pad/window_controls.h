#pragma once

// The state of the window's controls (keyboard, mouse, game pads) and the
// remote they stand for on channel 0: which events change what is documented
// in docs/input-script.md ("Window input").

#include "host/sdl_library.h"

#include <bitset>
#include <map>

#include "rvl/kpad.h"

namespace host::input {

// The sample fields the controls set (what a script's state line sets).
struct LiveFields {
    uint32_t hold = 0;
    KPADVec2 pos{0.0f, 0.0f};
    int8_t valid = 0;
    KPADVec3 acc{0.0f, -1.0f, 0.0f};
    KPADVec3 nunchukAcc{0.0f, -1.0f, 0.0f};
    KPADVec2 stick{0.0f, 0.0f};
};

class WindowControls {
public:
    // Applies one SDL event; events that are not about the controls change
    // nothing.
    void Apply(const SDL_Event& event);
    // The fields the controls hold now, before any shaking.
    LiveFields Fields() const;
    // Whether a shake control is held (the sampler adds the swinging).
    bool ShakingRemote() const;
    bool ShakingNunchuk() const;

private:
    struct Pad {
        uint32_t buttons = 0;  // SDL_CONTROLLER_BUTTON_* bits
        int16_t axes[SDL_CONTROLLER_AXIS_MAX] = {};
    };

    void ApplyMouseMotion(const SDL_MouseMotionEvent& motion);
    void ReleaseAll();

    std::bitset<SDL_NUM_SCANCODES> keys_;
    uint32_t mouseButtons_ = 0;  // SDL_BUTTON(...) bits
    bool pointing_ = false;
    KPADVec2 pointer_{0.0f, 0.0f};
    std::map<SDL_JoystickID, Pad> pads_;
};

}  // namespace host::input
