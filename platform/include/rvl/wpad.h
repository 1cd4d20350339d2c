#pragma once

// Low-level services of the motion remotes: presence and attachment probing,
// status requests (battery), the rumble motor and the settings that the game
// consults. Samples of buttons, motion and pointer come through KPAD
// (rvl/kpad.h). Channels are 0-3.

#include "rvl/types.h"

constexpr int32_t WPAD_MAX_CHANNELS = 4;

// Results of the calls below and error codes of the samples.
enum : int32_t {
    WPAD_RESULT_OK = 0,
    WPAD_RESULT_NO_REMOTE = -1,      // nothing connected on the channel
    WPAD_RESULT_BUSY = -2,           // a request is still outstanding
    WPAD_RESULT_COMMUNICATION = -3,  // the remote did not answer in time
    WPAD_RESULT_INVALID = -4,        // bad channel or argument
};

// Device types: what answers on a channel, with its attachment.
enum : uint32_t {
    WPAD_DEVICE_REMOTE = 0,         // remote alone
    WPAD_DEVICE_NUNCHUK = 1,        // remote with nunchuk
    WPAD_DEVICE_CLASSIC = 2,        // remote with another controller attached
    WPAD_DEVICE_RESERVED = 251,     // an attachment this program does not know
    WPAD_DEVICE_UNSUPPORTED = 252,  // an attachment that is being identified
    WPAD_DEVICE_NONE = 253,         // no remote
    WPAD_DEVICE_UNKNOWN = 255,      // an attachment that did not identify itself
};

// Held-button bits of a remote and its nunchuk.
enum : uint32_t {
    WPAD_BUTTON_LEFT = 0x0001,
    WPAD_BUTTON_RIGHT = 0x0002,
    WPAD_BUTTON_DOWN = 0x0004,
    WPAD_BUTTON_UP = 0x0008,
    WPAD_BUTTON_PLUS = 0x0010,
    WPAD_BUTTON_2 = 0x0100,
    WPAD_BUTTON_1 = 0x0200,
    WPAD_BUTTON_B = 0x0400,
    WPAD_BUTTON_A = 0x0800,
    WPAD_BUTTON_MINUS = 0x1000,
    WPAD_BUTTON_Z = 0x2000,  // nunchuk
    WPAD_BUTTON_C = 0x4000,  // nunchuk
    WPAD_BUTTON_HOME = 0x8000,
};

// Library states answered by WPADGetStatus.
enum : int32_t {
    WPAD_STATUS_DISABLED = 0,
    WPAD_STATUS_SETTING_UP = 1,
    WPAD_STATUS_READY = 3,
};

// Motor commands.
enum : uint32_t {
    WPAD_MOTOR_STOP = 0,
    WPAD_MOTOR_RUMBLE = 1,
};

// What a status request answers. Battery levels go from 0 (empty) to 4 (full).
struct WPADInfo {
    BOOL pointerEnabled;   // pointer tracking is on
    BOOL speaker;          // the speaker is on (never on this host)
    BOOL attached;         // an attachment is connected
    BOOL batteryLow;       // battery level 1 or less
    BOOL batteryCritical;  // battery level 0
    uint8_t battery;
    uint8_t leds;  // player lights, bit 0 = light 1
    uint8_t protocol;
    uint8_t firmware;
};

using WPADAllocFunction = void* (*)(uint32_t size);
using WPADFreeFunction = bool (*)(void* block);
// Completion of an asynchronous request, in interrupt context.
using WPADCallback = void (*)(int32_t channel, int32_t result);

// The library asks these for any memory it needs (this host needs none).
void WPADRegisterAllocator(WPADAllocFunction alloc, WPADFreeFunction free);
// WPAD_STATUS_READY once the library has set itself up after its first use.
int32_t WPADGetStatus();
// Asks what is connected on a channel. Answers WPAD_RESULT_OK with the
// device type, WPAD_RESULT_NO_REMOTE with WPAD_DEVICE_NONE, or an error. The
// type may be null.
int32_t WPADProbe(int32_t channel, uint32_t* type);
// Starts a status request: WPAD_RESULT_OK when accepted, after which `info`
// is filled and `callback` (which may be null) runs with the result once the
// remote answers. Refused requests call nothing.
int32_t WPADGetInfoAsync(int32_t channel, WPADInfo* info, WPADCallback callback);
// Switches the rumble motor (WPAD_MOTOR_STOP or WPAD_MOTOR_RUMBLE). The motor
// only turns when the console's rumble setting allows it.
void WPADControlMotor(int32_t channel, uint32_t command);
// The console's rumble setting: non-zero when rumble is allowed.
uint8_t WPADIsMotorEnabled();
// Whether pointer tracking is on for the channel (KPADEnableDPD).
BOOL WPADIsDpdEnabled(int32_t channel);
