// Channel 0's motor in the player's hand: the remote device's rumble step,
// with the window driving the remote, reaches an SDL virtual game pad's
// motors (SDL's dummy drivers, no display or device needed). Each frame here
// also waits 20 ms of wall time, so that a request that was not renewed
// would run out (100 ms) within a case.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "dance/pad/NWiiPadDevice.h"
#include "host/input.h"
#include "host/input_window.h"
#include "host/machine.h"
#include "host/settings.h"
#include "support/engine/engine_machine.h"

namespace {

using host::input::kTicksPerFrame;

struct MotorRequest {
    int frame;  // the frame during which SDL passed it on
    Uint16 low;
    Uint16 high;
};

std::vector<MotorRequest>& Requests() {
    static std::vector<MotorRequest> requests;
    return requests;
}
int gFrame = 0;
// The longest wall-clock stretch between two frames' rumble steps in the
// case being run. A loaded machine can hold a frame back past a request's
// 100 ms, which would end it as a stalled game does: such a try proves
// nothing and is run again.
Uint32 gLastStepMs = 0;
Uint32 gLongestGapMs = 0;
constexpr Uint32 kGapTooLongMs = 80;

int SDLCALL RecordRumble(void*, Uint16 low, Uint16 high) {
    Requests().push_back({gFrame, low, high});
    return 0;
}

// A virtual game pad with the standard buttons and axes, and motors when
// `rumble`; its SDL instance id.
SDL_JoystickID AttachPad(bool rumble) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(0, SDL_InitSubSystem(SDL_INIT_JOYSTICK)) << SDL_GetError();
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1u;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1u;
    desc.name = rumble ? "test pad" : "test pad without motors";
    desc.Rumble = rumble ? RecordRumble : nullptr;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    std::string error;
    EXPECT_TRUE(host::input::OpenGamePads(&error)) << error;
    return SDL_JoystickGetDeviceInstanceID(index);
}

// Takes the pad away as SDL would report it to the window.
void DetachPad(SDL_JoystickID id) {
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  SDL_Event removed{};
                  removed.type = SDL_CONTROLLERDEVICEREMOVED;
                  removed.cdevice.which = id;
                  host::input::HandleWindowEvent(removed);
              }));
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
        }
    }
}

// One frame of the game: the rumble step at the frame's retrace, then the
// wall-clock wait and SDL's own update, which ends a request run out.
void Frame(cNWiiPadDevice& remote, int frame) {
    gFrame = frame;
    const OSTime at = frame * kTicksPerFrame;
    if (OSGetTime() < at) {
        OSSleepTicks(at - OSGetTime());
    }
    float values[128];
    const Uint32 now = SDL_GetTicks();
    if (gLastStepMs != 0 && now - gLastStepMs > gLongestGapMs) {
        gLongestGapMs = now - gLastStepMs;
    }
    gLastStepMs = now;
    remote.sampleButtons(values, 128);
    SDL_Delay(20);
    SDL_GameControllerUpdate();
}

class WindowRumble : public ::testing::Test {
protected:
    void SetUp() override { host::input::UseWindowInput(true); }
    void TearDown() override {
        host::input::UseWindowInput(false);
        host::settings::SetRumble(true);
    }
};

TEST_F(WindowRumble, TheMotorTurnsThePadsMotorsFrameByFrame) {
    const SDL_JoystickID pad = AttachPad(true);
    constexpr Uint16 kFull = 0xFFFF;
    struct Step {
        int frame;  // setActuator before this frame's step
        float strength;
    };
    struct Case {
        const char* name;
        bool rumbleSetting;
        std::vector<Step> steps;
        int frames;
        int stallAfter;  // frames after which the game stops for 150 ms (0: never)
        std::vector<MotorRequest> expected;
    };
    const std::vector<Case> cases = {
        {"full strength holds past a request's length, then stops at once",
         true,
         {{1, 1.0f}, {13, 0.0f}},
         14,
         0,
         {{1, kFull, kFull}, {13, 0, 0}}},
        // A tenth fills the rumble step's count at the second frame.
        {"a tenth pulses every second frame",
         true,
         {{1, 0.1f}},
         7,
         0,
         {{2, kFull, kFull},
          {3, 0, 0},
          {4, kFull, kFull},
          {5, 0, 0},
          {6, kFull, kFull},
          {7, 0, 0}}},
        {"a stalled game stops the motors by itself",
         true,
         {{1, 1.0f}},
         2,
         2,
         {{1, kFull, kFull}, {2, 0, 0}}},
        {"with rumble off nothing turns", false, {{1, 1.0f}}, 6, 0, {}},
    };
    SDL_GameController* controller = SDL_GameControllerFromInstanceID(pad);
    ASSERT_NE(nullptr, controller);
    for (const Case& c : cases) {
        host::settings::SetRumble(c.rumbleSetting);
        std::vector<MotorRequest> got;
        for (int attempt = 0; attempt < 5; ++attempt) {
            Requests().clear();
            gLastStepMs = 0;
            gLongestGapMs = 0;
            EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                          cNWiiPadDevice::initStatic();
                          cNWiiPadDevice remote(0);
                          for (int frame = 1; frame <= c.frames; ++frame) {
                              for (const Step& step : c.steps) {
                                  if (step.frame == frame) {
                                      remote.setActuator(0, step.strength);
                                  }
                              }
                              Frame(remote, frame);
                          }
                          if (c.stallAfter != 0) {
                              SDL_Delay(150);
                              SDL_GameControllerUpdate();
                          }
                          cNWiiPadDevice::clearSvm();
                      }));
            got = Requests();
            // The next try starts from motors at rest, as SDL remembers them.
            SDL_GameControllerRumble(controller, 0, 0, 0);
            if (gLongestGapMs <= kGapTooLongMs) {
                break;
            }
        }
        ASSERT_LE(gLongestGapMs, kGapTooLongMs)
            << c.name << ": the machine held every try's frames back";
        ASSERT_EQ(c.expected.size(), got.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(c.expected[i].frame, got[i].frame) << c.name << ", request " << i;
            EXPECT_EQ(c.expected[i].low, got[i].low) << c.name << ", request " << i;
            EXPECT_EQ(c.expected[i].high, got[i].high) << c.name << ", request " << i;
        }
    }
    DetachPad(pad);
}

TEST_F(WindowRumble, APadWithoutMotorsIsSaidOnce) {
    const SDL_JoystickID pad = AttachPad(false);
    ::testing::internal::CaptureStderr();
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                      cNWiiPadDevice::initStatic();
                      cNWiiPadDevice remote(0);
                      remote.setActuator(0, 0.1f);
                      for (int frame = 1; frame <= 4; ++frame) {
                          Frame(remote, frame);
                      }
                      cNWiiPadDevice::clearSvm();
                  }));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        "encore: rumble: test pad without motors has no rumble motor; the remote's rumble is not "
        "felt\n",
        said);
    DetachPad(pad);
}

}  // namespace
