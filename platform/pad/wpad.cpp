// The remotes' low-level calls, answered from the channel replays that the
// timeline's device events advance.

#include "rvl/wpad.h"

#include "host/machine.h"
#include "host/settings.h"
#include "pad/remote_machine.h"

namespace {

using host::input::RemoteChannel;
using host::input::Remotes;
using host::input::SchedulingPoint;
using host::input::ValidChannel;

// A status request is answered after a radio round trip.
constexpr OSTime kStatusLatency = OSMillisecondsToTicks(2);

}  // namespace

void WPADRegisterAllocator(WPADAllocFunction, WPADFreeFunction) {
    SchedulingPoint();
    Remotes();
}

int32_t WPADGetStatus() {
    SchedulingPoint();
    return host::Now() >= Remotes().readyTime ? WPAD_STATUS_READY : WPAD_STATUS_SETTING_UP;
}

int32_t WPADProbe(int32_t channel, uint32_t* type) {
    SchedulingPoint();
    if (!ValidChannel(channel)) {
        return WPAD_RESULT_INVALID;
    }
    RemoteChannel& remote = Remotes().channels[channel];
    const host::input::ChannelConnection& connection = remote.device->Connection();
    std::optional<int32_t> forced =
        remote.forcedProbe ? remote.forcedProbe : connection.forcedProbe;
    uint32_t answered =
        connection.connected ? connection.deviceType : static_cast<uint32_t>(WPAD_DEVICE_NONE);
    int32_t result = connection.connected ? WPAD_RESULT_OK : WPAD_RESULT_NO_REMOTE;
    if (forced) {
        result = *forced;
        if (result != WPAD_RESULT_OK) {
            answered = static_cast<uint32_t>(WPAD_DEVICE_NONE);
        }
    }
    if (type != nullptr) {
        *type = answered;
    }
    return result;
}

int32_t WPADGetInfoAsync(int32_t channel, WPADInfo* info, WPADCallback callback) {
    SchedulingPoint();
    if (!ValidChannel(channel) || info == nullptr) {
        return WPAD_RESULT_INVALID;
    }
    RemoteChannel& remote = Remotes().channels[channel];
    if (!remote.device->Connection().connected) {
        return WPAD_RESULT_NO_REMOTE;
    }
    if (remote.infoPending) {
        return WPAD_RESULT_BUSY;
    }
    remote.infoPending = true;
    host::ScheduleEvent(
        host::Now() + kStatusLatency,
        [channel, info, callback] {
            RemoteChannel& answering = Remotes().channels[channel];
            answering.infoPending = false;
            const host::input::ChannelConnection& connection = answering.device->Connection();
            int32_t result = WPAD_RESULT_NO_REMOTE;
            // A remote that went away meanwhile answers nothing.
            if (connection.connected) {
                result = WPAD_RESULT_OK;
                *info = WPADInfo{};
                info->pointerEnabled = answering.sampler.pointerEnabled ? TRUE : FALSE;
                info->speaker = FALSE;
                info->attached = connection.deviceType != WPAD_DEVICE_REMOTE ? TRUE : FALSE;
                info->battery = connection.battery;
                info->batteryLow = connection.battery <= 1 ? TRUE : FALSE;
                info->batteryCritical = connection.battery == 0 ? TRUE : FALSE;
                info->leds = static_cast<uint8_t>(1u << channel);
            }
            if (callback != nullptr) {
                callback(channel, result);
            }
        },
        "remote status");
    return WPAD_RESULT_OK;
}

void WPADControlMotor(int32_t channel, uint32_t command) {
    SchedulingPoint();
    if (!ValidChannel(channel)) {
        return;
    }
    RemoteChannel& remote = Remotes().channels[channel];
    bool turning = command == WPAD_MOTOR_RUMBLE && host::settings::IsRumbleEnabled() &&
                   remote.device->Connection().connected;
    remote.motorTurning = turning;
    if (channel == 0 && Remotes().live != nullptr) {
        host::input::DriveLiveMotor(turning);
    }
    remote.motorCalls.push_back({host::Now(), command, turning});
    if (const auto& listener = host::input::Configuration().motorListener) {
        listener(channel, remote.motorCalls.back());
    }
}

uint8_t WPADIsMotorEnabled() {
    SchedulingPoint();
    return host::settings::IsRumbleEnabled() ? 1 : 0;
}

BOOL WPADIsDpdEnabled(int32_t channel) {
    SchedulingPoint();
    if (!ValidChannel(channel)) {
        return FALSE;
    }
    return Remotes().channels[channel].sampler.pointerEnabled ? TRUE : FALSE;
}
