#include "pad/remote_machine.h"

#include <utility>

#include "host/host_file.h"
#include "host/machine.h"

namespace host::input {
namespace {

// The library needs a moment after its first use before it reports ready,
// as the console's does while it sets up its radio.
constexpr OSTime kSetUpTime = OSMillisecondsToTicks(10);

void StartRemotes(RemoteMachine& machine) {
    machine.started = true;
    machine.script = Configuration().script;
    if (Configuration().windowInput) {
        // The live remote is there from boot, with a nunchuk so that the
        // stick and the C and Z buttons have somewhere to go.
        machine.live = std::make_shared<Script>();
        ScriptEvent connect;
        connect.command = ScriptCommand::Connect;
        connect.value = WPAD_DEVICE_NUNCHUK;
        machine.live->events.push_back(connect);
    }
    OSTime now = host::Now();
    machine.readyTime = now + kSetUpTime;
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        RemoteChannel& remote = machine.channels[channel];
        std::shared_ptr<const Script> source = ChannelSource(machine, channel);
        remote.device = std::make_unique<ChannelReplay>(source, channel);
        remote.samples = std::make_unique<ChannelReplay>(source, channel);
        remote.device->AdvanceTo(now);
        remote.lastSample = now / kTicksPerSample;
    }
    // A game that reads the remotes gets the script's reset and power presses
    // even when the host program did not start them at boot.
    StartConsoleButtons();
    if (machine.script == nullptr) {
        return;
    }
    // Device events reach WPAD as interrupts on the timeline; samples are
    // produced when KPAD reads them.
    for (const ScriptEvent& event : machine.script->events) {
        if (event.command == ScriptCommand::State || !ValidChannel(event.channel) ||
            event.time <= now || (machine.live != nullptr && event.channel == 0)) {
            continue;
        }
        int32_t channel = event.channel;
        OSTime time = event.time;
        host::ScheduleEvent(
            time,
            [channel, time] {
                RemoteChannel& remote = Remotes().channels[channel];
                remote.device->AdvanceTo(time);
                const ChannelConnection& connection = remote.device->Connection();
                host::TraceValue(0x5741'0000u | static_cast<uint32_t>(channel) << 8 |
                                 connection.deviceType);
            },
            "remote");
    }
}

}  // namespace

InputConfig& Configuration() {
    static InputConfig config;
    return config;
}

RemoteMachine& Remotes() {
    RemoteMachine& machine = host::State<RemoteMachine>();
    if (!machine.started) {
        StartRemotes(machine);
    }
    return machine;
}

void SchedulingPoint() {
    if (!host::InInterrupt()) {
        host::Tick();
    }
}

std::shared_ptr<const Script> ChannelSource(const RemoteMachine& machine, int32_t channel) {
    if (channel == 0 && machine.live != nullptr) {
        return machine.live;
    }
    return machine.script;
}

bool ValidChannel(int32_t channel) {
    return channel >= 0 && channel < WPAD_MAX_CHANNELS;
}

bool LoadScriptText(std::string_view text, std::string* error) {
    Script script;
    ParseError parseError;
    if (!ParseScript(text, &script, &parseError)) {
        if (error != nullptr) {
            *error = "line " + std::to_string(parseError.line) + ": " + parseError.message;
        }
        return false;
    }
    UseScript(std::move(script));
    return true;
}

bool LoadScript(const std::string& path, std::string* error) {
    // The caller names the file in its message, so the reason here does not.
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(path, text, &reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    return LoadScriptText(text, error);
}

void UseScript(Script script) {
    Configuration().script = std::make_shared<const Script>(std::move(script));
}

void ClearScript() {
    Configuration().script.reset();
}

std::vector<MotorCall> MotorCalls(int32_t channel) {
    if (!ValidChannel(channel)) {
        return {};
    }
    return Remotes().channels[channel].motorCalls;
}

void SetMotorListener(std::function<void(int32_t channel, const MotorCall& call)> listener) {
    Configuration().motorListener = std::move(listener);
}

bool MotorTurning(int32_t channel) {
    return ValidChannel(channel) && Remotes().channels[channel].motorTurning;
}

void SetProbeResult(int32_t channel, std::optional<int32_t> result) {
    if (ValidChannel(channel)) {
        Remotes().channels[channel].forcedProbe = result;
    }
}

}  // namespace host::input
