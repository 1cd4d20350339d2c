#pragma once

// Per-machine state of the remotes: the script being replayed, one replay and
// sampler per channel, the rumble log and the outstanding status requests.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "host/input.h"
#include "pad/channel_replay.h"
#include "pad/remote_sampler.h"
#include "rvl/wpad.h"

namespace host::input {

// The process-wide configuration the host program and the tests set.
struct InputConfig {
    std::shared_ptr<const Script> script;
    // Channel 0 follows the window's keyboard, mouse and game pads.
    bool windowInput = false;
    std::function<void(int32_t channel, const MotorCall& call)> motorListener;
};
InputConfig& Configuration();

struct RemoteChannel {
    // Replayed by timeline events: what WPAD reports now.
    std::unique_ptr<ChannelReplay> device;
    // Replayed sample by sample: what KPAD delivers.
    std::unique_ptr<ChannelReplay> samples;
    RemoteSampler sampler;
    int64_t lastSample = 0;  // index of the last sample produced (time / kTicksPerSample)
    std::optional<int32_t> forcedProbe;  // set by the tests
    bool infoPending = false;
    bool motorTurning = false;
    std::vector<MotorCall> motorCalls;
};

struct RemoteMachine {
    bool started = false;
    OSTime readyTime = 0;
    std::shared_ptr<const Script> script;
    // With window input: channel 0's events, appended as the window's controls
    // change (each one at a sample point still ahead of the timeline).
    std::shared_ptr<Script> live;
    std::array<RemoteChannel, WPAD_MAX_CHANNELS> channels;
};

// The machine's remotes, started on first use: every call of PAD, WPAD and
// KPAD goes through here, so the library is up whichever the game calls first.
RemoteMachine& Remotes();
// The events that drive a channel: the live ones for a live channel 0, else
// the script (null when there is none). Only the channel's own events count.
std::shared_ptr<const Script> ChannelSource(const RemoteMachine& machine, int32_t channel);
// Told by KPADRead after each read of channel 0 while the window drives it:
// `newestSample` is the newest sample the read took.
void AfterLiveRead(int64_t newestSample);
// Told by WPADControlMotor about channel 0's motor while the window drives
// the remote: the game pad that drives it rumbles while the motor turns.
void DriveLiveMotor(bool turning);
// Takes the scheduling point of a console call (not inside interrupt handlers).
void SchedulingPoint();
bool ValidChannel(int32_t channel);

}  // namespace host::input
