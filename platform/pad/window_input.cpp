// The live remote on channel 0: the window's controls become script events of
// the channel, each stamped at the next sample point after the virtual time
// at which SDL delivers it. Samples already produced never change, and the
// same events replayed from a recording give the same samples.

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <numbers>
#include <optional>

#include "host/input_window.h"
#include "host/machine.h"
#include "pad/remote_machine.h"
#include "pad/window_controls.h"

namespace host::input {
namespace {

// A held shake control swings the accelerometer along its face axis.
constexpr double kShakeHz = 5.0;
constexpr double kShakeAmplitude = 2.5;  // g

struct WindowInput {
    WindowControls controls;
    LiveFields emitted;  // the fields as the live events have left them
    bool shakingRemote = false;
    bool shakingNunchuk = false;
    int64_t remoteShakeStart = 0;  // sample index of the shake's first sample
    int64_t nunchukShakeStart = 0;
    std::optional<EventId> ticker;  // the per-sample event while shaking
};

// Pads stay open for the whole process: SDL reports a pad once, so a pad
// closed with one machine would be lost to the next.
std::map<SDL_JoystickID, SDL_GameController*>& OpenPads() {
    static std::map<SDL_JoystickID, SDL_GameController*> pads;
    return pads;
}

void OpenPad(int deviceIndex) {
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0 || !SDL_IsGameController(deviceIndex)) {
        return;
    }
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0 || OpenPads().count(id) != 0) {
        return;
    }
    if (SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex)) {
        OpenPads()[id] = pad;
    }
}

void ClosePad(SDL_JoystickID id) {
    auto found = OpenPads().find(id);
    if (found != OpenPads().end()) {
        SDL_GameControllerClose(found->second);
        OpenPads().erase(found);
    }
}

OSTime NextSamplePoint(OSTime now) {
    return (now / kTicksPerSample + 1) * kTicksPerSample;
}

// The swing `samples` after a shake began: a sine that starts at rest. Tiny
// values are written as 0 so that every recorded number stays short.
float Shake(int64_t samples) {
    double phase = 2.0 * std::numbers::pi * kShakeHz * static_cast<double>(samples) /
                   static_cast<double>(KPAD_SAMPLES_PER_SECOND);
    float value = static_cast<float>(kShakeAmplitude * std::sin(phase));
    return std::fabs(value) < 1.0e-6f ? 0.0f : value;
}

bool Same(KPADVec2 a, KPADVec2 b) {
    return a.x == b.x && a.y == b.y;
}
bool Same(KPADVec3 a, KPADVec3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Appends what changed since the last live event as a state event at `at`
// (a sample point no sample has reached yet).
void Emit(WindowInput& input, Script& live, OSTime at) {
    LiveFields fields = input.controls.Fields();
    int64_t sample = at / kTicksPerSample;
    if (input.shakingRemote) {
        fields.acc.y += Shake(sample - input.remoteShakeStart);
    }
    if (input.shakingNunchuk) {
        fields.nunchukAcc.y += Shake(sample - input.nunchukShakeStart);
    }
    const LiveFields& old = input.emitted;
    StateChange change;
    if (fields.hold != old.hold) {
        change.set |= kFieldButtons;
        change.buttons = fields.hold;
    }
    if (!Same(fields.pos, old.pos)) {
        change.set |= kFieldPos;
        change.pos = fields.pos;
    }
    if (fields.valid != old.valid) {
        change.set |= kFieldValid;
        change.valid = fields.valid;
    }
    if (!Same(fields.acc, old.acc)) {
        change.set |= kFieldAcc;
        change.acc = fields.acc;
    }
    if (!Same(fields.nunchukAcc, old.nunchukAcc)) {
        change.set |= kFieldNunchukAcc;
        change.nunchukAcc = fields.nunchukAcc;
    }
    if (!Same(fields.stick, old.stick)) {
        change.set |= kFieldStick;
        change.stick = fields.stick;
    }
    if (change.set == 0) {
        return;
    }
    input.emitted = fields;

    // Several changes before the same sample make one event: the later
    // values win, as they would on consecutive lines.
    if (!live.events.empty()) {
        ScriptEvent& last = live.events.back();
        if (last.time == at && last.command == ScriptCommand::State) {
            StateChange& merged = last.state;
            merged.set |= change.set;
            if ((change.set & kFieldButtons) != 0)
                merged.buttons = change.buttons;
            if ((change.set & kFieldPos) != 0)
                merged.pos = change.pos;
            if ((change.set & kFieldValid) != 0)
                merged.valid = change.valid;
            if ((change.set & kFieldAcc) != 0)
                merged.acc = change.acc;
            if ((change.set & kFieldNunchukAcc) != 0)
                merged.nunchukAcc = change.nunchukAcc;
            if ((change.set & kFieldStick) != 0)
                merged.stick = change.stick;
            return;
        }
    }
    ScriptEvent event;
    event.time = at;
    event.channel = 0;
    event.command = ScriptCommand::State;
    event.state = change;
    live.events.push_back(event);
}

void ShakeTick();

void ScheduleShake(WindowInput& input, OSTime at) {
    input.ticker = host::ScheduleEvent(at, ShakeTick, "window shake");
}

// While a shake control is held, each sample point adds the next sample's
// swing, one sample ahead of the timeline.
void ShakeTick() {
    WindowInput& input = host::State<WindowInput>();
    input.ticker.reset();
    RemoteMachine& machine = Remotes();
    if (machine.live == nullptr || (!input.shakingRemote && !input.shakingNunchuk)) {
        return;
    }
    OSTime at = NextSamplePoint(host::Now());
    Emit(input, *machine.live, at);
    ScheduleShake(input, at);
}

void UpdateShaking(WindowInput& input, OSTime at) {
    int64_t sample = at / kTicksPerSample;
    bool remote = input.controls.ShakingRemote();
    bool nunchuk = input.controls.ShakingNunchuk();
    if (remote && !input.shakingRemote) {
        input.remoteShakeStart = sample;
    }
    if (nunchuk && !input.shakingNunchuk) {
        input.nunchukShakeStart = sample;
    }
    input.shakingRemote = remote;
    input.shakingNunchuk = nunchuk;
    if ((remote || nunchuk) && !input.ticker) {
        ScheduleShake(input, at);
    } else if (!remote && !nunchuk && input.ticker) {
        host::CancelEvent(*input.ticker);
        input.ticker.reset();
    }
}

bool IsControlEvent(uint32_t type) {
    switch (type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_WINDOWEVENT:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            return true;
        default:
            return false;
    }
}

int SDLCALL WatchWindow(void*, SDL_Event* event) {
    if (event != nullptr) {
        HandleWindowEvent(*event);
    }
    return 1;
}

void WriteRecording(const std::string& path) {
    const RemoteMachine& machine = Remotes();
    Script recorded;
    if (std::shared_ptr<const Script> source = ChannelSource(machine, 0)) {
        for (const ScriptEvent& event : source->events) {
            if (event.channel == 0) {
                recorded.events.push_back(event);
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "# Remote input of channel 0, recorded by encore; replay it with --input.\n"
        << "# Times are in ticks of the time base (60,750,000 per second).\n"
        << FormatScript(recorded);
    out.flush();
    if (!out) {
        std::fprintf(stderr, "host: cannot write the input recording %s\n", path.c_str());
    }
}

}  // namespace

void UseWindowInput(bool on) {
    Configuration().windowInput = on;
}

void ListenToWindow() {
    static bool listening = false;
    if (!listening) {
        listening = true;
        SDL_AddEventWatch(WatchWindow, nullptr);
    }
}

bool OpenGamePads(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        OpenPad(index);
    }
    return true;
}

void HandleWindowEvent(const SDL_Event& event) {
    // Events of other kinds may come from SDL's own threads: they are
    // filtered out before anything of the machine is touched.
    if (!IsControlEvent(event.type) || !Configuration().windowInput || !host::IsRunning()) {
        return;
    }
    if (event.type == SDL_CONTROLLERDEVICEADDED) {
        OpenPad(event.cdevice.which);
        return;
    }
    if (event.type == SDL_CONTROLLERDEVICEREMOVED) {
        ClosePad(event.cdevice.which);
    }
    RemoteMachine& machine = Remotes();
    if (machine.live == nullptr) {
        return;  // this machine started its remotes before window input was on
    }
    WindowInput& input = host::State<WindowInput>();
    input.controls.Apply(event);
    OSTime at = NextSamplePoint(host::Now());
    UpdateShaking(input, at);
    Emit(input, *machine.live, at);
}

bool StartRecording(const std::string& path, std::string* error) {
    if (!host::IsRunning()) {
        if (error != nullptr) {
            *error = "no machine is running";
        }
        return false;
    }
    // Created now, so a bad path is reported before the session rather than
    // after it.
    std::ofstream probe(path, std::ios::binary | std::ios::trunc);
    if (!probe) {
        if (error != nullptr) {
            *error = "cannot create " + path;
        }
        return false;
    }
    host::AddExitHook([path] { WriteRecording(path); });
    return true;
}

}  // namespace host::input
