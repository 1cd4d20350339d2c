// Channel 0 driven by the window's controls: synthetic SDL events (on SDL's
// dummy video driver, no display needed) become remote samples at the next
// sample point, shaking swings the accelerometers, and a recorded session
// replays to the same samples.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/input_window.h"
#include "host/machine.h"
#include "host/motion_sensor.h"
#include "rvl/kpad.h"
#include "rvl/wpad.h"
#include "support/machine.h"

namespace {

using host::input::kTicksPerFrame;
using host::input::kTicksPerSample;
using support::RunOnMachine;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// One hidden window on the dummy driver for the whole test program, so that
// mouse positions have a window to be measured against.
SDL_Window* TestWindow() {
    static SDL_Window* window = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            ADD_FAILURE() << SDL_GetError();
            return static_cast<SDL_Window*>(nullptr);
        }
        SDL_Window* created = SDL_CreateWindow("test", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN);
        EXPECT_NE(nullptr, created) << SDL_GetError();
        return created;
    }();
    return window;
}

SDL_Event Key(SDL_Scancode key, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.keysym.scancode = key;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event MouseButton(uint8_t button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = button;
    return event;
}

SDL_Event MouseAt(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = SDL_GetWindowID(TestWindow());
    event.motion.x = x;
    event.motion.y = y;
    return event;
}

SDL_Event WindowChange(SDL_WindowEventID change) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = change;
    return event;
}

SDL_Event PadButton(SDL_JoystickID pad, SDL_GameControllerButton button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    event.cbutton.which = pad;
    event.cbutton.button = static_cast<uint8_t>(button);
    return event;
}

SDL_Event PadAxis(SDL_JoystickID pad, SDL_GameControllerAxis axis, int16_t value) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERAXISMOTION;
    event.caxis.which = pad;
    event.caxis.axis = static_cast<uint8_t>(axis);
    event.caxis.value = value;
    return event;
}

SDL_Event PadRemoved(SDL_JoystickID pad) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERDEVICEREMOVED;
    event.cdevice.which = pad;
    return event;
}

struct Action {
    OSTime at;
    SDL_Event event;
};

void SleepUntil(OSTime time) {
    OSTime now = host::Now();
    if (time > now) {
        OSSleepTicks(time - now);
    }
}

// Every sample of channel 0 from boot, read once per frame; samples[i] is
// sample i + 1. `handled` gets the virtual time at which each action was
// handed over.
struct Session {
    std::vector<KPADStatus> samples;
    std::vector<OSTime> handled;
    // The newest sample of each frame's read: what the game looks at.
    std::vector<KPADStatus> newest;
};

void RunSession(const std::vector<Action>& actions, int frames, Session* session,
                const std::function<void()>& setUp = {}) {
    KPADInit();
    if (setUp) {
        setUp();
    }
    size_t next = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        OSTime end = frame * kTicksPerFrame;
        for (; next < actions.size() && actions[next].at < end; ++next) {
            SleepUntil(actions[next].at);
            session->handled.push_back(host::Now());
            host::input::HandleWindowEvent(actions[next].event);
        }
        SleepUntil(end);
        KPADStatus buffer[KPAD_MAX_READ_BUFS];
        int32_t count = KPADRead(0, buffer, KPAD_MAX_READ_BUFS);
        for (int32_t i = count - 1; i >= 0; --i) {
            session->samples.push_back(buffer[i]);
        }
        if (count > 0) {
            session->newest.push_back(buffer[0]);
        }
    }
    EXPECT_EQ(static_cast<size_t>(frames * kTicksPerFrame / kTicksPerSample),
              session->samples.size());
}

// The index in Session::samples of the first sample after time `t`.
size_t FirstSampleAfter(OSTime t) {
    return static_cast<size_t>(t / kTicksPerSample);
}

// Every field of a sample, floats in hexadecimal: equal strings, equal samples.
std::string Describe(const KPADStatus& s) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "hold=%x trig=%x rel=%x acc=%a,%a,%a accv=%a accs=%a pos=%a,%a vec=%a,%a "
                  "speed=%a hor=%a,%a horv=%a,%a hors=%a dist=%a distv=%a dists=%a valid=%d "
                  "dev=%d err=%d stick=%a,%a nacc=%a,%a,%a naccv=%a naccs=%a",
                  s.hold, s.trigger, s.release, s.acc.x, s.acc.y, s.acc.z, s.accValue, s.accSpeed,
                  s.pos.x, s.pos.y, s.vec.x, s.vec.y, s.speed, s.horizon.x, s.horizon.y,
                  s.horiVec.x, s.horiVec.y, s.horiSpeed, s.dist, s.distVec, s.distSpeed, s.dpdValid,
                  s.devType, s.wpadError, s.nunchuk.stick.x, s.nunchuk.stick.y, s.nunchuk.acc.x,
                  s.nunchuk.acc.y, s.nunchuk.acc.z, s.nunchuk.accValue, s.nunchuk.accSpeed);
    return text;
}

class WindowInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, TestWindow());
        host::input::UseWindowInput(true);
    }
    void TearDown() override {
        host::input::UseWindowInput(false);
        host::input::ClearScript();
    }
};

// An odd time inside frame 2, away from any sample point.
constexpr OSTime kT0 = 2 * kTicksPerFrame + 12345;

struct Expected {
    uint32_t hold = 0;
    KPADVec2 stick{0.0f, 0.0f};
    KPADVec3 acc{0.0f, -1.0f, 0.0f};
    KPADVec2 pos{0.0f, 0.0f};
    int8_t valid = 0;
};

void ExpectFields(const Expected& expected, const KPADStatus& sample, const std::string& where) {
    EXPECT_EQ(expected.hold, sample.hold) << where;
    EXPECT_FLOAT_EQ(expected.stick.x, sample.nunchuk.stick.x) << where;
    EXPECT_FLOAT_EQ(expected.stick.y, sample.nunchuk.stick.y) << where;
    EXPECT_FLOAT_EQ(expected.acc.x, sample.acc.x) << where;
    EXPECT_FLOAT_EQ(expected.acc.y, sample.acc.y) << where;
    EXPECT_FLOAT_EQ(expected.acc.z, sample.acc.z) << where;
    EXPECT_FLOAT_EQ(expected.pos.x, sample.pos.x) << where;
    EXPECT_FLOAT_EQ(expected.pos.y, sample.pos.y) << where;
    EXPECT_EQ(expected.valid, sample.dpdValid) << where;
    EXPECT_EQ(WPAD_DEVICE_NUNCHUK, sample.devType) << where;
    EXPECT_EQ(0, sample.wpadError) << where;
}

TEST_F(WindowInput, ControlsSetTheSampleFieldsFromTheNextSamplePoint) {
    constexpr SDL_JoystickID kPad = 7;
    constexpr SDL_JoystickID kOtherPad = 9;
    constexpr float kEdge = 639.0f / 640.0f;
    constexpr float kEdgeY = 479.0f / 480.0f;
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;  // all handed over at kT0
        Expected expected;
    };
    const std::vector<Case> cases = {
        {"return is A", {Key(SDL_SCANCODE_RETURN, true)}, {.hold = WPAD_BUTTON_A}},
        {"arrows are the d-pad",
         {Key(SDL_SCANCODE_UP, true), Key(SDL_SCANCODE_LEFT, true)},
         {.hold = WPAD_BUTTON_UP | WPAD_BUTTON_LEFT}},
        {"letter and number keys",
         {Key(SDL_SCANCODE_B, true), Key(SDL_SCANCODE_1, true), Key(SDL_SCANCODE_2, true),
          Key(SDL_SCANCODE_H, true), Key(SDL_SCANCODE_MINUS, true), Key(SDL_SCANCODE_EQUALS, true),
          Key(SDL_SCANCODE_C, true), Key(SDL_SCANCODE_Z, true)},
         {.hold = WPAD_BUTTON_B | WPAD_BUTTON_1 | WPAD_BUTTON_2 | WPAD_BUTTON_HOME |
                  WPAD_BUTTON_MINUS | WPAD_BUTTON_PLUS | WPAD_BUTTON_C | WPAD_BUTTON_Z}},
        {"a key repeat changes nothing",
         {Key(SDL_SCANCODE_RETURN, true), Key(SDL_SCANCODE_RETURN, true)},
         {.hold = WPAD_BUTTON_A}},
        {"mouse buttons are A and B",
         {MouseButton(SDL_BUTTON_LEFT, true), MouseButton(SDL_BUTTON_RIGHT, true),
          MouseButton(SDL_BUTTON_MIDDLE, true)},
         {.hold = WPAD_BUTTON_A | WPAD_BUTTON_B}},
        {"focus lost releases keys and mouse buttons",
         {Key(SDL_SCANCODE_RETURN, true), MouseButton(SDL_BUTTON_RIGHT, true),
          WindowChange(SDL_WINDOWEVENT_FOCUS_LOST)},
         {}},
        {"W and D push the stick to the upper right on the unit circle",
         {Key(SDL_SCANCODE_W, true), Key(SDL_SCANCODE_D, true)},
         {.stick = {0.70710677f, 0.70710677f}}},
        {"S pulls the stick down", {Key(SDL_SCANCODE_S, true)}, {.stick = {0.0f, -1.0f}}},
        {"opposite stick keys cancel", {Key(SDL_SCANCODE_A, true), Key(SDL_SCANCODE_D, true)}, {}},
        {"mouse in the top left corner points there",
         {MouseAt(0, 0)},
         {.pos = {-kEdge, -kEdgeY}, .valid = 2}},
        {"mouse in the bottom right corner",
         {MouseAt(kWidth - 1, kHeight - 1)},
         {.pos = {kEdge, kEdgeY}, .valid = 2}},
        {"mouse in the middle", {MouseAt(320, 240)}, {.pos = {1.0f / 640, 1.0f / 480}, .valid = 2}},
        {"leaving the window stops pointing but keeps the position",
         {MouseAt(0, 0), WindowChange(SDL_WINDOWEVENT_LEAVE)},
         {.pos = {-kEdge, -kEdgeY}, .valid = 0}},
        {"a position outside the window stops pointing",
         {MouseAt(0, 0), MouseAt(kWidth, 10)},
         {.pos = {-kEdge, -kEdgeY}, .valid = 0}},
        {"pad face buttons and menu buttons",
         {PadButton(kPad, SDL_CONTROLLER_BUTTON_A, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_X, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_Y, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_BACK, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_START, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_GUIDE, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, true),
          PadButton(kPad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)},
         {.hold = WPAD_BUTTON_A | WPAD_BUTTON_1 | WPAD_BUTTON_2 | WPAD_BUTTON_MINUS |
                  WPAD_BUTTON_PLUS | WPAD_BUTTON_HOME | WPAD_BUTTON_DOWN | WPAD_BUTTON_C}},
        {"left trigger past half is Z",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000)},
         {.hold = WPAD_BUTTON_Z}},
        {"left trigger below half is not",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 10000)},
         {}},
        {"left stick at full deflection, SDL's y downwards",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTX, 32767),
          PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTY, -32768)},
         {.stick = {1.0f, 1.0f}}},
        {"left stick halfway, in steps of 1/64",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTX, 16500),
          PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTY, 16000)},
         {.stick = {0.5f, -31.0f / 64}}},
        {"left stick inside the dead zone reads centred",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTX, 6000),
          PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTY, -6000)},
         {}},
        {"right stick right swings the remote towards -x",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_RIGHTX, 32767)},
         {.acc = {-2.0f, -1.0f, 0.0f}}},
        {"right stick up thrusts along +z",
         {PadAxis(kPad, SDL_CONTROLLER_AXIS_RIGHTY, -32768)},
         {.acc = {0.0f, -1.0f, 2.0f}}},
        {"two pads add up and a removed pad lets go",
         {PadButton(kPad, SDL_CONTROLLER_BUTTON_A, true),
          PadButton(kOtherPad, SDL_CONTROLLER_BUTTON_B, true),
          PadAxis(kPad, SDL_CONTROLLER_AXIS_LEFTX, 32767), PadRemoved(kPad)},
         {.hold = WPAD_BUTTON_B}},
    };
    for (const Case& test : cases) {
        std::vector<Action> actions;
        for (const SDL_Event& event : test.events) {
            actions.push_back({kT0, event});
        }
        Session session;
        EXPECT_EQ(0, RunOnMachine([&] { RunSession(actions, 4, &session); })) << test.name;
        ASSERT_EQ(test.events.size(), session.handled.size()) << test.name;
        // All events of a case reach the same sample.
        size_t first = FirstSampleAfter(session.handled.front());
        ASSERT_EQ(first, FirstSampleAfter(session.handled.back())) << test.name;
        ASSERT_LT(first + 1, session.samples.size()) << test.name;
        // The remote rests until then and holds the new fields from then on.
        ExpectFields({}, session.samples[first - 1], std::string(test.name) + ", before");
        ExpectFields(test.expected, session.samples[first], std::string(test.name) + ", at");
        ExpectFields(test.expected, session.samples.back(), std::string(test.name) + ", later");
    }
}

TEST_F(WindowInput, ButtonsHaveTheirEdgesOnTheSamplesWhereTheyChange) {
    const std::vector<Action> actions = {
        {kT0, Key(SDL_SCANCODE_RETURN, true)},
        {kT0 + 5 * kTicksPerSample, Key(SDL_SCANCODE_RETURN, false)},
    };
    Session session;
    EXPECT_EQ(0, RunOnMachine([&] { RunSession(actions, 5, &session); }));
    ASSERT_EQ(2u, session.handled.size());
    size_t press = FirstSampleAfter(session.handled[0]);
    size_t release = FirstSampleAfter(session.handled[1]);
    ASSERT_LT(release, session.samples.size());
    for (size_t i = 0; i < session.samples.size(); ++i) {
        bool held = i >= press && i < release;
        EXPECT_EQ(held ? WPAD_BUTTON_A : 0u, session.samples[i].hold) << i;
        EXPECT_EQ(i == press ? WPAD_BUTTON_A : 0u, session.samples[i].trigger) << i;
        EXPECT_EQ(i == release ? WPAD_BUTTON_A : 0u, session.samples[i].release) << i;
    }
}

TEST_F(WindowInput, HeldShakeControlsSwingTheirAccelerometerUntilLetGo) {
    constexpr SDL_JoystickID kPad = 3;
    struct Case {
        const char* name;
        SDL_Event start;
        SDL_Event stop;
        bool nunchuk;
    };
    const Case cases[] = {
        {"space shakes the remote", Key(SDL_SCANCODE_SPACE, true), Key(SDL_SCANCODE_SPACE, false),
         false},
        {"X shakes the nunchuk", Key(SDL_SCANCODE_X, true), Key(SDL_SCANCODE_X, false), true},
        {"the right shoulder shakes the remote",
         PadButton(kPad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true),
         PadButton(kPad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false), false},
        {"the right trigger shakes the nunchuk",
         PadAxis(kPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767),
         PadAxis(kPad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0), true},
    };
    for (const Case& test : cases) {
        // Held for 0.3 s (60 samples); read for half a second.
        const std::vector<Action> actions = {
            {kT0, test.start},
            {kT0 + 60 * kTicksPerSample, test.stop},
        };
        Session session;
        EXPECT_EQ(0, RunOnMachine([&] { RunSession(actions, 30, &session); })) << test.name;
        ASSERT_EQ(2u, session.handled.size());
        size_t start = FirstSampleAfter(session.handled[0]);
        size_t stop = FirstSampleAfter(session.handled[1]);
        ASSERT_EQ(start + 60, stop) << test.name;
        auto shaken = [&](size_t i) {
            return test.nunchuk ? session.samples[i].nunchuk.acc : session.samples[i].acc;
        };
        auto still = [&](size_t i) {
            return test.nunchuk ? session.samples[i].acc : session.samples[i].nunchuk.acc;
        };
        float lowest = 0.0f;
        float highest = -2.0f;
        for (size_t i = 0; i < session.samples.size(); ++i) {
            KPADVec3 acc = shaken(i);
            std::string where = std::string(test.name) + ", sample " + std::to_string(i);
            EXPECT_EQ(0.0f, acc.x) << where;
            EXPECT_EQ(0.0f, acc.z) << where;
            EXPECT_EQ(0.0f, still(i).x) << where;
            EXPECT_EQ(-1.0f, still(i).y) << where;
            if (i <= start || i >= stop) {
                // At rest before, on the shake's first sample, and after.
                EXPECT_EQ(-1.0f, acc.y) << where;
                continue;
            }
            lowest = std::min(lowest, acc.y);
            highest = std::max(highest, acc.y);
            // Every sample of the swing moves (no sample repeats the last).
            float speed =
                test.nunchuk ? session.samples[i].nunchuk.accSpeed : session.samples[i].accSpeed;
            EXPECT_GT(speed, 0.0f) << where;
            // Five swings a second: the swing repeats every 40 samples.
            if (i + 40 < stop) {
                EXPECT_NEAR(acc.y, shaken(i + 40).y, 1.0e-4f) << where;
            }
        }
        EXPECT_NEAR(1.5f, highest, 1.0e-3f) << test.name;
        EXPECT_NEAR(-3.5f, lowest, 1.0e-3f) << test.name;
    }
}

TEST_F(WindowInput, ARecordedSessionReplaysToTheSameSamples) {
    const std::string path = ::testing::TempDir() + "window_input_recording.txt";
    constexpr SDL_JoystickID kPad = 1;
    const OSTime frame = kTicksPerFrame;
    // Four frames apart, so that the shakes last long enough to swing.
    const std::vector<Action> actions = {
        {4 * frame + 1000, MouseAt(100, 50)},
        {4 * frame + 2000, MouseAt(101, 52)},
        {8 * frame + 7, Key(SDL_SCANCODE_RETURN, true)},
        {12 * frame + 99, Key(SDL_SCANCODE_W, true)},
        {16 * frame + 3, Key(SDL_SCANCODE_SPACE, true)},
        {20 * frame + 500, PadAxis(kPad, SDL_CONTROLLER_AXIS_RIGHTX, 20000)},
        {24 * frame + 50, Key(SDL_SCANCODE_RETURN, false)},
        {28 * frame, PadButton(kPad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true)},
        {32 * frame + 11, Key(SDL_SCANCODE_X, true)},
        {36 * frame + 1, WindowChange(SDL_WINDOWEVENT_LEAVE)},
        {48 * frame + 5, Key(SDL_SCANCODE_SPACE, false)},
        {52 * frame + 17, MouseAt(600, 400)},
        {56 * frame, PadAxis(kPad, SDL_CONTROLLER_AXIS_RIGHTX, 0)},
        {60 * frame + 3, Key(SDL_SCANCODE_X, false)},
        {60 * frame + 4, Key(SDL_SCANCODE_W, false)},
    };
    // The game's smoothing and repeat settings apply to both runs alike.
    auto setUp = [] {
        KPADSetPosParam(0, 0.05f, 0.8f);
        KPADSetAccParam(0, 0.1f, 0.9f);
        KPADSetBtnRepeat(0, 0.1f, 0.05f);
    };

    Session live;
    EXPECT_EQ(0, RunOnMachine([&] {
                  std::string error;
                  ASSERT_TRUE(host::input::StartRecording(path, &error)) << error;
                  RunSession(actions, 64, &live, setUp);
              }));

    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    std::string recorded = text.str();
    // Only channel 0's lines, starting with the remote and its nunchuk.
    std::istringstream lines(recorded);
    std::string line;
    bool first = true;
    int stateLines = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream tokens(line);
        std::string time, channel, command;
        tokens >> time >> channel >> command;
        EXPECT_EQ("0", channel) << line;
        if (first) {
            EXPECT_EQ("connect", command) << line;
            EXPECT_NE(std::string::npos, line.find("nunchuk")) << line;
            first = false;
        } else {
            EXPECT_EQ("state", command) << line;
            ++stateLines;
        }
    }
    // While a shake is held every sample gets a line: the two shakes cover
    // frames 16 to 60 together, 146 samples.
    EXPECT_GE(stateLines, 146);

    host::input::UseWindowInput(false);
    std::string error;
    ASSERT_TRUE(host::input::LoadScript(path, &error)) << error;
    Session replayed;
    EXPECT_EQ(0, RunOnMachine([&] { RunSession({}, 64, &replayed, setUp); }));

    ASSERT_EQ(live.samples.size(), replayed.samples.size());
    size_t changing = 0;
    for (size_t i = 0; i < live.samples.size(); ++i) {
        EXPECT_EQ(Describe(live.samples[i]), Describe(replayed.samples[i])) << "sample " << i;
        if (i > 0 && Describe(live.samples[i]) != Describe(live.samples[i - 1])) {
            ++changing;
        }
    }
    // The session did move the remote (the comparison is not of two idle runs).
    EXPECT_GT(changing, 150u);
    if (!HasFailure())
        std::remove(path.c_str());
}

TEST_F(WindowInput, TheScriptKeepsTheOtherChannelsAndLosesChannelZero) {
    std::string error;
    ASSERT_TRUE(
        host::input::LoadScriptText("0 0 connect classic\n"
                                    "0 0 state buttons=A\n"
                                    "0 1 connect classic\n"
                                    "0 1 state buttons=B\n"
                                    "1f 0 disconnect\n",
                                    &error))
        << error;
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(3 * kTicksPerFrame);
                  uint32_t type = 0;
                  EXPECT_EQ(WPAD_RESULT_OK, WPADProbe(0, &type));
                  EXPECT_EQ(static_cast<uint32_t>(WPAD_DEVICE_NUNCHUK), type);
                  EXPECT_EQ(WPAD_RESULT_OK, WPADProbe(1, &type));
                  EXPECT_EQ(static_cast<uint32_t>(WPAD_DEVICE_CLASSIC), type);
                  KPADStatus sample[1];
                  ASSERT_EQ(1, KPADRead(0, sample, 1));
                  EXPECT_EQ(0u, sample[0].hold);
                  ASSERT_EQ(1, KPADRead(1, sample, 1));
                  EXPECT_EQ(static_cast<uint32_t>(WPAD_BUTTON_B), sample[0].hold);
              }));
}

TEST_F(WindowInput, EventsPushedToSdlReachTheRemoteThroughTheWatch) {
    host::input::ListenToWindow();
    Session session;
    std::vector<OSTime> pushed;
    EXPECT_EQ(0, RunOnMachine([&] {
                  KPADInit();
                  SleepUntil(kT0);
                  pushed.push_back(host::Now());
                  SDL_Event event = Key(SDL_SCANCODE_RETURN, true);
                  EXPECT_EQ(1, SDL_PushEvent(&event));
                  SleepUntil(4 * kTicksPerFrame);
                  KPADStatus sample[1];
                  ASSERT_EQ(1, KPADRead(0, sample, 1));
                  EXPECT_EQ(static_cast<uint32_t>(WPAD_BUTTON_A), sample[0].hold);
              }));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    // Without a running machine the watch leaves everything alone.
    SDL_Event event = Key(SDL_SCANCODE_B, true);
    EXPECT_EQ(1, SDL_PushEvent(&event));
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

TEST_F(WindowInput, RecordingNeedsARunningMachineAndAWritablePath) {
    std::string error;
    EXPECT_FALSE(host::input::StartRecording(::testing::TempDir() + "never.txt", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(0, RunOnMachine([] {
                  std::string message;
                  EXPECT_FALSE(host::input::StartRecording(
                      ::testing::TempDir() + "no-such-folder/recording.txt", &message));
                  EXPECT_NE(std::string::npos, message.find("no-such-folder")) << message;
              }));
}

TEST_F(WindowInput, WithoutWindowInputEventsChangeNothing) {
    host::input::UseWindowInput(false);
    std::string error;
    ASSERT_TRUE(host::input::LoadScriptText("0 0 connect\n", &error)) << error;
    Session session;
    EXPECT_EQ(0, RunOnMachine([&] {
                  RunSession({{kT0, Key(SDL_SCANCODE_RETURN, true)}}, 4, &session);
              }));
    for (const KPADStatus& sample : session.samples) {
        EXPECT_EQ(0u, sample.hold);
        EXPECT_EQ(WPAD_DEVICE_REMOTE, sample.devType);
    }
}

// Reads the recording `path` back as the script of a second run with the
// same actions' frames, returning that run's session.
Session Replay(const std::string& path, int frames) {
    host::input::UseWindowInput(false);
    std::string error;
    EXPECT_TRUE(host::input::LoadScript(path, &error)) << error;
    Session replayed;
    EXPECT_EQ(0, RunOnMachine([&] { RunSession({}, frames, &replayed); }));
    host::input::UseWindowInput(true);
    return replayed;
}

TEST_F(WindowInput, ATapIsHeldUntilTheGamesReadHasSeenIt) {
    constexpr SDL_JoystickID kPad = 5;
    struct Case {
        const char* name;
        std::vector<Action> actions;
        uint32_t tapped;
        uint32_t alsoHeld;  // held through the whole tap
    };
    const std::vector<Case> cases = {
        {"press and release in the same millisecond",
         {{kT0, Key(SDL_SCANCODE_RETURN, true)}, {kT0, Key(SDL_SCANCODE_RETURN, false)}},
         WPAD_BUTTON_A,
         0},
        {"press and release between two sample points",
         {{kT0, Key(SDL_SCANCODE_RETURN, true)},
          {kT0 + kTicksPerSample / 3, Key(SDL_SCANCODE_RETURN, false)}},
         WPAD_BUTTON_A,
         0},
        {"released on the next sample point, before the frame's read",
         {{kT0, Key(SDL_SCANCODE_RETURN, true)},
          {kT0 + kTicksPerSample, Key(SDL_SCANCODE_RETURN, false)}},
         WPAD_BUTTON_A,
         0},
        {"a click of the mouse",
         {{kT0, MouseButton(SDL_BUTTON_RIGHT, true)}, {kT0, MouseButton(SDL_BUTTON_RIGHT, false)}},
         WPAD_BUTTON_B,
         0},
        {"a pad button",
         {{kT0, PadButton(kPad, SDL_CONTROLLER_BUTTON_START, true)},
          {kT0, PadButton(kPad, SDL_CONTROLLER_BUTTON_START, false)}},
         WPAD_BUTTON_PLUS,
         0},
        {"a tap while another key is held",
         {{kTicksPerFrame, Key(SDL_SCANCODE_B, true)},
          {kT0, Key(SDL_SCANCODE_RETURN, true)},
          {kT0, Key(SDL_SCANCODE_RETURN, false)}},
         WPAD_BUTTON_A,
         WPAD_BUTTON_B},
    };
    for (const Case& test : cases) {
        const std::string path = ::testing::TempDir() + "window_input_tap.txt";
        Session live;
        EXPECT_EQ(0, RunOnMachine([&] {
                      std::string error;
                      ASSERT_TRUE(host::input::StartRecording(path, &error)) << error;
                      RunSession(test.actions, 6, &live);
                  }))
            << test.name;
        // The game's read of the frame after the tap sees the button, once,
        // with its trigger; the next read sees it let go.
        ASSERT_EQ(6u, live.newest.size()) << test.name;
        for (size_t frame = 0; frame < live.newest.size(); ++frame) {
            const std::string where = std::string(test.name) + ", frame " + std::to_string(frame);
            const KPADStatus& read = live.newest[frame];
            const bool seen = frame == 2;  // kT0 lies in frame 2, read at its end
            EXPECT_EQ(seen ? test.tapped : 0u, read.hold & test.tapped) << where;
            if (frame >= 2) {
                EXPECT_EQ(test.alsoHeld, read.hold & test.alsoHeld) << where;
            }
        }
        // Over every sample the tap presses once and lets go once, the press
        // on the sample point after it happened.
        int triggers = 0;
        int releases = 0;
        for (size_t i = 0; i < live.samples.size(); ++i) {
            if ((live.samples[i].trigger & test.tapped) != 0) {
                ++triggers;
                EXPECT_EQ(FirstSampleAfter(kT0), i) << test.name;
            }
            releases += (live.samples[i].release & test.tapped) != 0 ? 1 : 0;
        }
        EXPECT_EQ(1, triggers) << test.name;
        EXPECT_EQ(1, releases) << test.name;

        // The recording holds the press until the read, so it replays alike.
        const Session replayed = Replay(path, 6);
        ASSERT_EQ(live.samples.size(), replayed.samples.size()) << test.name;
        for (size_t i = 0; i < live.samples.size(); ++i) {
            EXPECT_EQ(Describe(live.samples[i]), Describe(replayed.samples[i]))
                << test.name << ", sample " << i;
        }
        if (!HasFailure())
            std::remove(path.c_str());
    }
}

TEST_F(WindowInput, APressSeenByAReadIsLetGoOnTheNextSamplePoint) {
    // Held across a read: the release is not held back.
    const std::vector<Action> actions = {
        {kT0, Key(SDL_SCANCODE_RETURN, true)},
        {3 * kTicksPerFrame + 777, Key(SDL_SCANCODE_RETURN, false)},
    };
    Session session;
    EXPECT_EQ(0, RunOnMachine([&] { RunSession(actions, 6, &session); }));
    ASSERT_EQ(2u, session.handled.size());
    size_t release = FirstSampleAfter(session.handled[1]);
    ASSERT_LT(release, session.samples.size());
    EXPECT_EQ(static_cast<uint32_t>(WPAD_BUTTON_A), session.samples[release - 1].hold);
    EXPECT_EQ(0u, session.samples[release].hold);
    EXPECT_EQ(static_cast<uint32_t>(WPAD_BUTTON_A), session.samples[release].release);
}

SDL_Event Reading(SDL_JoystickID pad, SDL_SensorType sensor, uint64_t microseconds, float x,
                  float y, float z) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = pad;
    event.csensor.sensor = sensor;
    event.csensor.data[0] = x;
    event.csensor.data[1] = y;
    event.csensor.data[2] = z;
    event.csensor.timestamp_us = microseconds;
    return event;
}

constexpr float kG = static_cast<float>(host::input::kStandardGravity);

// A controller at 100 Hz swinging side to side (the remote's x) while its
// nunchuk thrusts (its z), from `start` (a frame boundary) for `readings`
// readings. SDL hands them over in bursts: each reading at the first frame
// boundary at or after its own time, as its event pump would. `timeline`
// gets each reading at its own time.
std::vector<Action> SwingingController(SDL_JoystickID pad, OSTime start, int readings,
                                       std::vector<host::input::SensorReading>* remote,
                                       std::vector<host::input::SensorReading>* nunchuk) {
    constexpr uint64_t kClockStart = 987'654'321;  // the controller's own clock, µs
    std::vector<Action> actions;
    for (int i = 0; i < readings; ++i) {
        OSTime own = start + OSMillisecondsToTicks(10) * i;
        OSTime pump = (own + kTicksPerFrame - 1) / kTicksPerFrame * kTicksPerFrame;
        uint64_t stamp = kClockStart + 10'000u * static_cast<uint64_t>(i);
        float swing = 1.5f * kG * static_cast<float>(std::sin(0.3 * i));
        float thrust = kG * static_cast<float>(std::cos(0.2 * i));
        actions.push_back({pump, Reading(pad, SDL_SENSOR_ACCEL, stamp, swing, kG, 0.0f)});
        actions.push_back({pump, Reading(pad, SDL_SENSOR_ACCEL_L, stamp, 0.0f, kG, thrust)});
        remote->push_back({own, swing, kG, 0.0f});
        nunchuk->push_back({own, 0.0f, kG, thrust});
    }
    return actions;
}

TEST_F(WindowInput, AMotionControllerMovesTheRemoteAndTheNunchuk) {
    constexpr SDL_JoystickID kPad = 4;
    constexpr SDL_JoystickID kOtherPad = 6;
    constexpr int kReadings = 60;  // 0.6 s from frame 3
    constexpr int64_t kDelaySamples = 5;
    const OSTime start = 3 * kTicksPerFrame;
    std::vector<host::input::SensorReading> remote;
    std::vector<host::input::SensorReading> nunchuk;
    std::vector<Action> actions = SwingingController(kPad, start, kReadings, &remote, &nunchuk);
    // A second controller's readings and right stick change nothing while
    // the first moves the remote.
    actions.push_back({actions[10].at, Reading(kOtherPad, SDL_SENSOR_ACCEL, 5, kG, kG, kG)});
    actions.push_back({actions[10].at, PadAxis(kOtherPad, SDL_CONTROLLER_AXIS_RIGHTX, 32767)});
    std::stable_sort(actions.begin(), actions.end(),
                     [](const Action& a, const Action& b) { return a.at < b.at; });
    // Then the controller goes: the other pad's right stick swings again.
    const OSTime gone = 50 * kTicksPerFrame + 3;
    actions.push_back({gone, PadRemoved(kPad)});

    const std::string path = ::testing::TempDir() + "window_input_motion.txt";
    Session live;
    EXPECT_EQ(0, RunOnMachine([&] {
                  std::string error;
                  ASSERT_TRUE(host::input::StartRecording(path, &error)) << error;
                  RunSession(actions, 56, &live);
              }));
    // The first reading counts from when it was heard, the others from it
    // by the controller's clock.
    ASSERT_FALSE(live.handled.empty());
    for (size_t i = 0; i < remote.size(); ++i) {
        remote[i].time += live.handled[0] - start;
        nunchuk[i].time += live.handled[0] - start;
    }
    const std::vector<KPADVec3> remoteExpected =
        host::input::ResampleReadings(remote, -kDelaySamples, live.samples.size() + 1);
    const std::vector<KPADVec3> nunchukExpected =
        host::input::ResampleReadings(nunchuk, -kDelaySamples, live.samples.size() + 1);
    // The first reading arrives at `start`: its points begin after it.
    const size_t first = FirstSampleAfter(start);
    const size_t after = FirstSampleAfter(gone);
    ASSERT_LT(after, live.samples.size());
    // The newest point the readings settle (no reading comes after).
    const size_t lastWritten = static_cast<size_t>(
        (remote.back().time + kDelaySamples * kTicksPerSample) / kTicksPerSample);
    ASSERT_LT(lastWritten, after);
    int moving = 0;
    for (size_t i = 0; i < live.samples.size(); ++i) {
        const std::string where = "sample " + std::to_string(i);
        const KPADStatus& sample = live.samples[i];
        const size_t point = i + 1;  // samples[i] is sample point i + 1
        if (i < first) {
            EXPECT_EQ(-1.0f, sample.acc.y) << where;
            EXPECT_EQ(0.0f, sample.acc.x) << where;
            continue;
        }
        if (i >= after) {
            // The keys' remote: the other pad's right stick, full right.
            EXPECT_EQ(-2.0f, sample.acc.x) << where;
            EXPECT_EQ(-1.0f, sample.acc.y) << where;
            EXPECT_EQ(-1.0f, sample.nunchuk.acc.y) << where;
            EXPECT_EQ(0.0f, sample.nunchuk.acc.z) << where;
            continue;
        }
        if (point > lastWritten) {
            // After the last reading's point the remote keeps what it had.
            const KPADStatus& held = live.samples[lastWritten - 1];
            EXPECT_EQ(held.acc.x, sample.acc.x) << where;
            EXPECT_EQ(held.acc.y, sample.acc.y) << where;
            EXPECT_EQ(held.nunchuk.acc.z, sample.nunchuk.acc.z) << where;
            continue;
        }
        EXPECT_FLOAT_EQ(remoteExpected[point].x, sample.acc.x) << where;
        EXPECT_FLOAT_EQ(remoteExpected[point].y, sample.acc.y) << where;
        EXPECT_FLOAT_EQ(remoteExpected[point].z, sample.acc.z) << where;
        EXPECT_FLOAT_EQ(nunchukExpected[point].x, sample.nunchuk.acc.x) << where;
        EXPECT_FLOAT_EQ(nunchukExpected[point].y, sample.nunchuk.acc.y) << where;
        EXPECT_FLOAT_EQ(nunchukExpected[point].z, sample.nunchuk.acc.z) << where;
        moving += sample.acc.x != 0.0f ? 1 : 0;
    }
    // The swing did reach the remote between the readings' points.
    EXPECT_GT(moving, 100);

    const Session replayed = Replay(path, 56);
    ASSERT_EQ(live.samples.size(), replayed.samples.size());
    for (size_t i = 0; i < live.samples.size(); ++i) {
        EXPECT_EQ(Describe(live.samples[i]), Describe(replayed.samples[i])) << "sample " << i;
    }
    if (!HasFailure())
        std::remove(path.c_str());
}

TEST_F(WindowInput, ReadingsFarFromTheTimelineCountAsHeardNow) {
    // A controller whose clock jumps a second ahead between two readings a
    // frame apart: the reading after the jump counts from when it is heard
    // (so its swing reaches the remote a delay later, not a second later),
    // and the one after it follows by the controller's clock again.
    constexpr SDL_JoystickID kPad = 2;
    const std::vector<Action> actions = {
        {kT0, Reading(kPad, SDL_SENSOR_ACCEL, 1'000'000, 0.0f, kG, 0.0f)},
        {kT0 + kTicksPerFrame, Reading(kPad, SDL_SENSOR_ACCEL, 2'000'000, -kG, kG, 0.0f)},
        {kT0 + kTicksPerFrame + OSMillisecondsToTicks(10),
         Reading(kPad, SDL_SENSOR_ACCEL, 2'010'000, -kG, kG, 0.0f)},
    };
    Session session;
    EXPECT_EQ(0, RunOnMachine([&] { RunSession(actions, 8, &session); }));
    ASSERT_EQ(3u, session.handled.size());
    // The first point at or after the jumped reading's hearing plus the
    // delay (25 ms) reads it; the one before lies between the readings.
    const OSTime delay = OSMillisecondsToTicks(25);
    const size_t point =
        static_cast<size_t>((session.handled[1] + delay + kTicksPerSample - 1) / kTicksPerSample);
    ASSERT_LT(point + 1, session.samples.size());
    EXPECT_FLOAT_EQ(1.0f, session.samples[point - 1].acc.x);
    EXPECT_GT(session.samples[point - 2].acc.x, 0.0f);
    EXPECT_LT(session.samples[point - 2].acc.x, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, session.samples.back().acc.x);
}

}  // namespace
