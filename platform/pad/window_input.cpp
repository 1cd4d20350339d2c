// The live remote on channel 0: the window's controls become script events of
// the channel, each stamped at the next sample point after the virtual time
// at which SDL delivers it. Samples already produced never change, and the
// same events replayed from a recording give the same samples.
//
// A motion controller's accelerometer readings are resampled onto the sample
// points a little behind the readings (kMotionDelay), so that every point
// lies between two readings when it is written; SDL delivers readings in
// bursts when it pumps its events, once a frame.
//
// A button press stays held until one of the game's reads has seen it: a tap
// whose press and release fall on the same sample point would otherwise
// never reach the game.

#include "host/sdl_library.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <optional>

#include "host/input_window.h"
#include "host/machine.h"
#include "host/motion_sensor.h"
#include "pad/game_pads.h"
#include "pad/remote_machine.h"
#include "pad/window_controls.h"

namespace host::input {
namespace {

// A held shake control swings the accelerometer along its face axis.
constexpr double kShakeHz = 5.0;
constexpr double kShakeAmplitude = 2.5;  // g

// How far the remote's samples run behind a motion controller's readings:
// more than the frame between two of SDL's event pumps.
constexpr OSTime kMotionDelay = OSMillisecondsToTicks(25);
// A reading's own time is trusted while it stays between this far behind the
// timeline and a little ahead of it; otherwise the reading counts as now.
constexpr OSTime kMotionSlack = OSMillisecondsToTicks(60);
// The controller's clock and the timeline never quite agree: a reading may
// seem to come from this little ahead of the timeline.
constexpr OSTime kMotionLead = OSMillisecondsToTicks(1);

// One accelerometer of the motion controller: its readings and the mapping
// of its clock onto the timeline.
struct Accelerometer {
    SensorResampler readings{kMotionDelay};
    bool active = false;
    uint64_t base = 0;  // the controller's stamp (µs) heard at `offset`
    OSTime offset = 0;
};

struct WindowInput {
    WindowControls controls;
    LiveFields emitted;  // the fields as the live events have left them
    bool shakingRemote = false;
    bool shakingNunchuk = false;
    int64_t remoteShakeStart = 0;  // sample index of the shake's first sample
    int64_t nunchukShakeStart = 0;
    std::optional<EventId> ticker;  // the per-sample event while shaking
    // The motion controller whose readings move the remote (-1: none yet).
    SDL_JoystickID sensorPad = -1;
    Accelerometer remoteSensor;
    Accelerometer nunchukSensor;
    int64_t lastMotionSample = -1;        // newest sample point given a reading
    std::optional<EventId> motionWriter;  // writes the points after a burst
    // Taps: the sample point of each button's latest press, the newest
    // sample a read of channel 0 has taken, and the buttons let go that stay
    // held until such a read.
    std::array<int64_t, 32> pressedAt{};
    int64_t readThrough = -1;
    uint32_t heldForRead = 0;
    bool letGo = false;  // this change lets go at once (focus lost, pad gone)
};

OSTime NextSamplePoint(OSTime now) {
    return (now / kTicksPerSample + 1) * kTicksPerSample;
}

// Live events stay in time order: a change never goes before the motion
// points already written ahead of the timeline.
OSTime NextFreePoint(const Script& live, OSTime now) {
    OSTime at = NextSamplePoint(now);
    return live.events.empty() ? at : std::max(at, live.events.back().time);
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
    if (input.remoteSensor.active) {
        fields.acc = input.remoteSensor.readings.At(sample);
    }
    if (input.nunchukSensor.active) {
        fields.nunchukAcc = input.nunchukSensor.readings.At(sample);
    }
    // A button let go before any read took a sample with it pressed stays
    // held until one does (AfterLiveRead lets it go).
    uint32_t pressed = fields.hold & ~input.emitted.hold;
    uint32_t released = input.emitted.hold & ~fields.hold;
    input.heldForRead &= ~fields.hold;
    for (int bit = 0; bit < 32; ++bit) {
        uint32_t mask = 1u << bit;
        if ((pressed & mask) != 0) {
            input.pressedAt[bit] = sample;
        } else if ((released & mask) != 0 && !input.letGo &&
                   input.readThrough < input.pressedAt[bit]) {
            input.heldForRead |= mask;
        }
    }
    if (input.letGo) {
        input.heldForRead = 0;
    }
    fields.hold |= input.heldForRead;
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
    OSTime at = NextFreePoint(*machine.live, host::Now());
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

// A reading's time on the timeline: the controller's own clock (SDL's
// microsecond stamp, else its millisecond one) from the time it was first
// heard, taken afresh whenever it leaves the window the timeline allows.
OSTime ReadingTime(Accelerometer& sensor, const SDL_ControllerSensorEvent& event, OSTime now) {
    uint64_t stamp = event.timestamp_us != 0 ? event.timestamp_us
                                             : static_cast<uint64_t>(event.timestamp) * 1000u;
    constexpr uint64_t kLongestRun = uint64_t{3600} * 1000000u;  // an hour, in microseconds
    if (sensor.active && stamp >= sensor.base && stamp - sensor.base <= kLongestRun) {
        OSTime time =
            sensor.offset + static_cast<OSTime>((stamp - sensor.base) * OS_TIMER_CLOCK / 1000000u);
        if (time <= now + kMotionLead && time >= now - kMotionSlack) {
            return time;
        }
    }
    sensor.base = stamp;
    sensor.offset = now;
    return now;
}

// Writes the sample points that the readings of both accelerometers have
// settled (one that has gone quiet holds its last reading), from the first
// point still ahead of the timeline.
void WriteMotion(WindowInput& input, Script& live, OSTime now) {
    int64_t settled = -1;
    int64_t quietSettled = -1;
    for (const Accelerometer* sensor : {&input.remoteSensor, &input.nunchukSensor}) {
        if (!sensor->active) {
            continue;
        }
        int64_t last = sensor->readings.LastSettledSample();
        if (sensor->readings.LastTime() + kMotionSlack < now) {
            quietSettled = std::max(quietSettled, last);
        } else {
            settled = settled < 0 ? last : std::min(settled, last);
        }
    }
    if (settled < 0) {
        settled = quietSettled;
    }
    int64_t first =
        std::max(input.lastMotionSample + 1, NextFreePoint(live, now) / kTicksPerSample);
    for (int64_t sample = first; sample <= settled; ++sample) {
        Emit(input, live, sample * kTicksPerSample);
    }
    input.lastMotionSample = std::max(input.lastMotionSample, settled);
}

void WriteMotionNow() {
    WindowInput& input = host::State<WindowInput>();
    input.motionWriter.reset();
    RemoteMachine& machine = Remotes();
    if (machine.live != nullptr && input.sensorPad >= 0) {
        WriteMotion(input, *machine.live, host::Now());
    }
}

void HandleSensor(WindowInput& input, const SDL_ControllerSensorEvent& event) {
    if (event.sensor != SDL_SENSOR_ACCEL && event.sensor != SDL_SENSOR_ACCEL_L) {
        return;
    }
    // The first controller heard moves the remote until it goes.
    if (input.sensorPad < 0) {
        input.sensorPad = event.which;
    } else if (event.which != input.sensorPad) {
        return;
    }
    Accelerometer& sensor =
        event.sensor == SDL_SENSOR_ACCEL ? input.remoteSensor : input.nunchukSensor;
    OSTime now = host::Now();
    OSTime time = ReadingTime(sensor, event, now);
    sensor.readings.Add({time, event.data[0], event.data[1], event.data[2]});
    sensor.active = true;
    // SDL hands a frame's readings over together, the remote's and the
    // nunchuk's in turn: the points are written once the burst is in.
    if (!input.motionWriter) {
        input.motionWriter = host::ScheduleEvent(now + 1, WriteMotionNow, "window motion");
    }
}

void ForgetSensorPad(WindowInput& input) {
    input.sensorPad = -1;
    input.remoteSensor = Accelerometer{};
    input.nunchukSensor = Accelerometer{};
    if (input.motionWriter) {
        host::CancelEvent(*input.motionWriter);
        input.motionWriter.reset();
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
        case SDL_CONTROLLERSENSORUPDATE:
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
    // A press the live game took within a frame is written held for a whole
    // frame (up to the next line): a replay's reads fall at other moments of
    // the virtual timeline, and the game reads at least once a frame, so a
    // tap shorter than a frame would otherwise be missed on replay.
    std::vector<ScriptEvent>& events = recorded.events;
    uint32_t held = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& press = events[i];
        if (press.command != ScriptCommand::State || (press.state.set & kFieldButtons) == 0) {
            continue;
        }
        const uint32_t pressed = press.state.buttons & ~held;
        held = press.state.buttons;
        if (pressed == 0) {
            continue;
        }
        for (size_t j = i + 1; j < events.size(); ++j) {
            ScriptEvent& change = events[j];
            if (change.command != ScriptCommand::State || (change.state.set & kFieldButtons) == 0) {
                continue;
            }
            if ((change.state.buttons & pressed) != pressed &&
                change.time - press.time < kTicksPerFrame) {
                OSTime release = press.time + kTicksPerFrame;
                if (j + 1 < events.size()) {
                    release = std::min(release, events[j + 1].time);
                }
                change.time = std::max(change.time, release);
            }
            break;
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
    const host::sdl::Library* sdl = host::sdl::Load();
    if (!listening && sdl != nullptr) {
        listening = true;
        sdl->AddEventWatch(WatchWindow, nullptr);
    }
}

bool OpenGamePads(std::string* error) {
    if (!host::sdl::InitSubSystem(SDL_INIT_GAMECONTROLLER)) {
        if (error != nullptr) {
            *error = host::sdl::Error();
        }
        return false;
    }
    for (int index = 0; index < host::sdl::Api().NumJoysticks(); ++index) {
        OpenPad(index);
    }
    ReportMissingMotionPad();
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
    if (event.type == SDL_CONTROLLERSENSORUPDATE) {
        HandleSensor(input, event.csensor);
        return;
    }
    // Keys or buttons that go with the window's focus or with their pad were
    // not let go by the player: they go at once, seen or not.
    input.letGo =
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ||
        event.type == SDL_CONTROLLERDEVICEREMOVED;
    if (event.type == SDL_CONTROLLERDEVICEREMOVED && event.cdevice.which == input.sensorPad) {
        ForgetSensorPad(input);
    }
    input.controls.Apply(event);
    OSTime at = NextFreePoint(*machine.live, host::Now());
    UpdateShaking(input, at);
    Emit(input, *machine.live, at);
    input.letGo = false;
}

void AfterLiveRead(int64_t newestSample) {
    WindowInput& input = host::State<WindowInput>();
    input.readThrough = std::max(input.readThrough, newestSample);
    uint32_t seen = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if ((input.heldForRead & (1u << bit)) != 0 && input.pressedAt[bit] <= input.readThrough) {
            seen |= 1u << bit;
        }
    }
    RemoteMachine& machine = Remotes();
    if (seen == 0 || machine.live == nullptr) {
        return;
    }
    input.heldForRead &= ~seen;
    Emit(input, *machine.live, NextFreePoint(*machine.live, host::Now()));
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
