#pragma once

// Host side of the remotes: input scripts (docs/input-script.md), the parsed
// form that the remote library replays, and the hooks through which the host
// program and the tests configure and inspect the remotes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rvl/kpad.h"
#include "rvl/os.h"

namespace host::input {

// Time base ticks of one video frame (60 Hz) and of one remote sample (200 Hz).
constexpr OSTime kTicksPerFrame = OS_TIMER_CLOCK / 60;
constexpr OSTime kTicksPerSample = OS_TIMER_CLOCK / KPAD_SAMPLES_PER_SECOND;
// Scripts end before this time (about 4.8 days), so no sum of times overflows.
constexpr OSTime kMaxScriptTime = OSSecondsToTicks(400'000);

// ---------------------------------------------------------------------------
// Script model

enum class ScriptCommand : uint8_t {
    Connect,  // value: device type (not WPAD_DEVICE_NONE)
    Disconnect,
    Extension,  // value: device type while connected
    Battery,    // value: 0-4
    Probe,      // value: forced WPADProbe result, 0 = answer normally
    State,      // sample fields in `state`
    // The console's own buttons, pressed at the event's time (channel -1:
    // they belong to no remote).
    Reset,
    Power,
    // Answers the dialog the game shows (value: 1 its first choice, 2 the
    // second), for runs with nobody at the screen. Channel -1 too.
    Answer,
};

// The channel of the console-wide events (reset and power presses).
constexpr int32_t kConsoleChannel = -1;

// Fields of a sample that a state line sets; each one stays until changed.
// The derived fields (lengths, vectors, speeds) are computed from consecutive
// samples unless the script gives them, and computed again after "auto".
enum StateField : uint32_t {
    kFieldButtons = 1u << 0,  // buttons replace the held set
    kFieldPress = 1u << 1,    // press adds to it
    kFieldRelease = 1u << 2,  // release removes from it
    kFieldAcc = 1u << 3,
    kFieldAccValue = 1u << 4,
    kFieldAccSpeed = 1u << 5,
    kFieldPos = 1u << 6,
    kFieldVec = 1u << 7,
    kFieldSpeed = 1u << 8,
    kFieldHorizon = 1u << 9,
    kFieldHoriVec = 1u << 10,
    kFieldHoriSpeed = 1u << 11,
    kFieldDist = 1u << 12,
    kFieldDistVec = 1u << 13,
    kFieldDistSpeed = 1u << 14,
    kFieldValid = 1u << 15,
    kFieldError = 1u << 16,
    kFieldNunchukAcc = 1u << 17,
    kFieldNunchukAccValue = 1u << 18,
    kFieldNunchukAccSpeed = 1u << 19,
    kFieldStick = 1u << 20,
};

// The derived fields that can be given or left to computation.
constexpr uint32_t kDerivedFields = kFieldAccValue | kFieldAccSpeed | kFieldVec | kFieldSpeed |
                                    kFieldHoriVec | kFieldHoriSpeed | kFieldDistVec |
                                    kFieldDistSpeed | kFieldNunchukAccValue | kFieldNunchukAccSpeed;

struct StateChange {
    uint32_t set = 0;        // StateField bits given on the line
    uint32_t automatic = 0;  // derived fields handed back to computation
    uint32_t buttons = 0;
    uint32_t press = 0;
    uint32_t release = 0;
    KPADVec3 acc{};
    float accValue = 0;
    float accSpeed = 0;
    KPADVec2 pos{};
    KPADVec2 vec{};
    float speed = 0;
    KPADVec2 horizon{};
    KPADVec2 horiVec{};
    float horiSpeed = 0;
    float dist = 0;
    float distVec = 0;
    float distSpeed = 0;
    int8_t valid = 0;
    int8_t error = 0;
    KPADVec3 nunchukAcc{};
    float nunchukAccValue = 0;
    float nunchukAccSpeed = 0;
    KPADVec2 stick{};
};

struct ScriptEvent {
    OSTime time = 0;      // virtual time since the machine booted
    int32_t channel = 0;  // 0-3, or kConsoleChannel for Reset, Power and Answer
    ScriptCommand command = ScriptCommand::State;
    int32_t value = 0;
    StateChange state;
    int32_t line = 0;  // line of the script, for messages
};

// Events in time order (lines at the same time keep their order).
struct Script {
    std::vector<ScriptEvent> events;
};

struct ParseError {
    int32_t line = 0;
    std::string message;
};

// Parses a script. Never reads outside `text`; any malformed line fails the
// whole script with its line number.
bool ParseScript(std::string_view text, Script* script, ParseError* error);

// Writes a script's events, one line each with its time in ticks, so that
// ParseScript reads back the same events (the line numbers aside).
std::string FormatScript(const Script& script);

// ---------------------------------------------------------------------------
// Configuration of the machines that start their remotes afterwards

// Reads and parses a script file (--input FILE). On failure the previous
// configuration stays and `error` says why (with the line number).
bool LoadScript(const std::string& path, std::string* error);
bool LoadScriptText(std::string_view text, std::string* error);
void UseScript(Script script);
// No script: every remote is disconnected.
void ClearScript();

// Schedules the configured script's reset and power presses on the running
// machine, once per machine; a press whose time has already passed happens at
// once. The remotes do this on the game's first remote call; the host program
// calls it at boot so that a game that never reads a remote still gets them.
void StartConsoleButtons();

// The rumble setting that WPADIsMotorEnabled answers is a console setting:
// host::settings::SetRumble (host/settings.h).

// ---------------------------------------------------------------------------
// Inspection and injection on the running machine

struct MotorCall {
    OSTime time;
    uint32_t command;  // as given to WPADControlMotor
    bool turning;      // the motor turns after the call (command and setting)
};

// Every WPADControlMotor call on a channel since the remotes started.
std::vector<MotorCall> MotorCalls(int32_t channel);
// Whether the channel's motor is turning now.
bool MotorTurning(int32_t channel);
// Told of each WPADControlMotor call on a valid channel as it is made (the
// host program's motor log); process-wide, like the script. An empty
// function stops telling.
void SetMotorListener(std::function<void(int32_t channel, const MotorCall& call)> listener);
// Forces the result of WPADProbe on a channel (nullopt answers normally).
void SetProbeResult(int32_t channel, std::optional<int32_t> result);

}  // namespace host::input
