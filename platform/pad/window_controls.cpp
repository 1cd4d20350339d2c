#include "pad/window_controls.h"

#include <algorithm>
#include <cmath>

#include "rvl/wpad.h"

namespace host::input {
namespace {

struct KeyButton {
    SDL_Scancode key;
    uint32_t button;
};

// Keys by their position (a US layout names them), so that the stick keys sit
// under the left hand on any layout.
constexpr KeyButton kKeyButtons[] = {
    {SDL_SCANCODE_UP, WPAD_BUTTON_UP},
    {SDL_SCANCODE_DOWN, WPAD_BUTTON_DOWN},
    {SDL_SCANCODE_LEFT, WPAD_BUTTON_LEFT},
    {SDL_SCANCODE_RIGHT, WPAD_BUTTON_RIGHT},
    {SDL_SCANCODE_RETURN, WPAD_BUTTON_A},
    {SDL_SCANCODE_KP_ENTER, WPAD_BUTTON_A},
    {SDL_SCANCODE_B, WPAD_BUTTON_B},
    {SDL_SCANCODE_1, WPAD_BUTTON_1},
    {SDL_SCANCODE_KP_1, WPAD_BUTTON_1},
    {SDL_SCANCODE_2, WPAD_BUTTON_2},
    {SDL_SCANCODE_KP_2, WPAD_BUTTON_2},
    {SDL_SCANCODE_MINUS, WPAD_BUTTON_MINUS},
    {SDL_SCANCODE_KP_MINUS, WPAD_BUTTON_MINUS},
    {SDL_SCANCODE_EQUALS, WPAD_BUTTON_PLUS},
    {SDL_SCANCODE_KP_PLUS, WPAD_BUTTON_PLUS},
    {SDL_SCANCODE_H, WPAD_BUTTON_HOME},
    {SDL_SCANCODE_HOME, WPAD_BUTTON_HOME},
    {SDL_SCANCODE_C, WPAD_BUTTON_C},
    {SDL_SCANCODE_Z, WPAD_BUTTON_Z},
};

constexpr SDL_Scancode kShakeRemoteKey = SDL_SCANCODE_SPACE;
constexpr SDL_Scancode kShakeNunchukKey = SDL_SCANCODE_X;

struct PadButton {
    SDL_GameControllerButton pad;
    uint32_t button;
};

constexpr PadButton kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, WPAD_BUTTON_A},
    {SDL_CONTROLLER_BUTTON_B, WPAD_BUTTON_B},
    {SDL_CONTROLLER_BUTTON_X, WPAD_BUTTON_1},
    {SDL_CONTROLLER_BUTTON_Y, WPAD_BUTTON_2},
    {SDL_CONTROLLER_BUTTON_BACK, WPAD_BUTTON_MINUS},
    {SDL_CONTROLLER_BUTTON_START, WPAD_BUTTON_PLUS},
    {SDL_CONTROLLER_BUTTON_GUIDE, WPAD_BUTTON_HOME},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, WPAD_BUTTON_UP},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, WPAD_BUTTON_DOWN},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, WPAD_BUTTON_LEFT},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, WPAD_BUTTON_RIGHT},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, WPAD_BUTTON_C},
};

constexpr SDL_GameControllerButton kShakeRemoteButton = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER;

// A stick closer to its centre than this reads as centred, so a pad lying on
// the desk sends nothing.
constexpr float kDeadZone = 0.2f;
// Stick readings are kept in steps of 1/64: fine enough for a hand, and the
// recorded numbers stay short.
constexpr float kStickSteps = 64.0f;
// Full deflection of the right stick swings the remote at this many g.
constexpr float kSwing = 2.0f;
constexpr int16_t kTriggerHalf = 16384;
constexpr float kDiagonal = 0.70710677f;

uint32_t Bit(int index) {
    return index >= 0 && index < 32 ? 1u << index : 0u;
}

float StickAxis(int16_t value) {
    float v = std::clamp(static_cast<float>(value) / 32767.0f, -1.0f, 1.0f);
    if (std::fabs(v) < kDeadZone) {
        return 0.0f;
    }
    return std::round(v * kStickSteps) / kStickSteps;
}

}  // namespace

void WindowControls::Apply(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            SDL_Scancode key = event.key.keysym.scancode;
            if (key >= 0 && key < SDL_NUM_SCANCODES) {
                keys_[key] = event.type == SDL_KEYDOWN;
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            uint32_t bit = Bit(event.button.button - 1);
            mouseButtons_ =
                event.type == SDL_MOUSEBUTTONDOWN ? mouseButtons_ | bit : mouseButtons_ & ~bit;
            break;
        }
        case SDL_MOUSEMOTION:
            ApplyMouseMotion(event.motion);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                pointing_ = false;
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Keys released in another window never reach this one.
                ReleaseAll();
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad& pad = pads_[event.cbutton.which];
            uint32_t bit = Bit(event.cbutton.button);
            pad.buttons =
                event.type == SDL_CONTROLLERBUTTONDOWN ? pad.buttons | bit : pad.buttons & ~bit;
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis < SDL_CONTROLLER_AXIS_MAX) {
                pads_[event.caxis.which].axes[event.caxis.axis] = event.caxis.value;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            pads_.erase(event.cdevice.which);
            break;
        default:
            break;
    }
}

void WindowControls::ApplyMouseMotion(const SDL_MouseMotionEvent& motion) {
    // The picture fills the whole window, so the window's corners are the
    // screen's: (-1, -1) top left, (1, 1) bottom right, at pixel centres.
    SDL_Window* window = host::sdl::Api().GetWindowFromID(motion.windowID);
    int width = 0;
    int height = 0;
    if (window != nullptr) {
        host::sdl::Api().GetWindowSize(window, &width, &height);
    }
    if (width <= 0 || height <= 0 || motion.x < 0 || motion.y < 0 || motion.x >= width ||
        motion.y >= height) {
        pointing_ = false;
        return;
    }
    pointing_ = true;
    pointer_.x = static_cast<float>(2 * motion.x + 1 - width) / static_cast<float>(width);
    pointer_.y = static_cast<float>(2 * motion.y + 1 - height) / static_cast<float>(height);
}

void WindowControls::ReleaseAll() {
    keys_.reset();
    mouseButtons_ = 0;
}

LiveFields WindowControls::Fields() const {
    LiveFields fields;
    for (const KeyButton& key : kKeyButtons) {
        if (keys_[key.key]) {
            fields.hold |= key.button;
        }
    }
    if ((mouseButtons_ & Bit(SDL_BUTTON_LEFT - 1)) != 0) {
        fields.hold |= WPAD_BUTTON_A;
    }
    if ((mouseButtons_ & Bit(SDL_BUTTON_RIGHT - 1)) != 0) {
        fields.hold |= WPAD_BUTTON_B;
    }

    fields.valid = pointing_ ? 2 : 0;
    fields.pos = pointer_;

    float x = static_cast<float>(keys_[SDL_SCANCODE_D]) - static_cast<float>(keys_[SDL_SCANCODE_A]);
    float y = static_cast<float>(keys_[SDL_SCANCODE_W]) - static_cast<float>(keys_[SDL_SCANCODE_S]);
    if (x != 0.0f && y != 0.0f) {
        // A real stick's gate is round: the corners lie on the unit circle.
        x *= kDiagonal;
        y *= kDiagonal;
    }
    float swingX = 0.0f;
    float swingZ = 0.0f;
    for (const auto& [id, pad] : pads_) {
        for (const PadButton& button : kPadButtons) {
            if ((pad.buttons & Bit(button.pad)) != 0) {
                fields.hold |= button.button;
            }
        }
        if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERLEFT] >= kTriggerHalf) {
            fields.hold |= WPAD_BUTTON_Z;
        }
        // SDL's stick y grows downwards; the nunchuk's grows upwards.
        x += StickAxis(pad.axes[SDL_CONTROLLER_AXIS_LEFTX]);
        y -= StickAxis(pad.axes[SDL_CONTROLLER_AXIS_LEFTY]);
        // The right stick swings the remote: right is towards -x (+x leaves
        // the remote's left side), up is a thrust along +z.
        swingX -= StickAxis(pad.axes[SDL_CONTROLLER_AXIS_RIGHTX]);
        swingZ -= StickAxis(pad.axes[SDL_CONTROLLER_AXIS_RIGHTY]);
    }
    fields.stick = {std::clamp(x, -1.0f, 1.0f), std::clamp(y, -1.0f, 1.0f)};
    fields.acc = {kSwing * std::clamp(swingX, -1.0f, 1.0f), -1.0f,
                  kSwing * std::clamp(swingZ, -1.0f, 1.0f)};
    return fields;
}

bool WindowControls::ShakingRemote() const {
    if (keys_[kShakeRemoteKey]) {
        return true;
    }
    for (const auto& [id, pad] : pads_) {
        if ((pad.buttons & Bit(kShakeRemoteButton)) != 0) {
            return true;
        }
    }
    return false;
}

bool WindowControls::ShakingNunchuk() const {
    if (keys_[kShakeNunchukKey]) {
        return true;
    }
    for (const auto& [id, pad] : pads_) {
        if (pad.axes[SDL_CONTROLLER_AXIS_TRIGGERRIGHT] >= kTriggerHalf) {
            return true;
        }
    }
    return false;
}

}  // namespace host::input
