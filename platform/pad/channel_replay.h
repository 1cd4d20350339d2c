#pragma once

// Replays one channel of an input script: walks its events in time order and
// keeps what they have set so far (connection, battery, forced probe result
// and the sticky sample fields).

#include <cstddef>
#include <memory>
#include <optional>

#include "host/input.h"

namespace host::input {

struct ChannelConnection {
    bool connected = false;
    uint8_t deviceType = WPAD_DEVICE_NONE;  // while connected: the attachment
    uint8_t battery = 4;
    std::optional<int32_t> forcedProbe;
};

// Scripted sample values, as the script gives them (before smoothing).
struct ScriptedValues {
    uint32_t hold = 0;
    KPADVec3 acc{0.0f, -1.0f, 0.0f};
    KPADVec2 pos{0.0f, 0.0f};
    KPADVec2 horizon{1.0f, 0.0f};
    float dist = 1.5f;
    int8_t valid = 0;
    int8_t error = 0;
    KPADVec3 nunchukAcc{0.0f, -1.0f, 0.0f};
    KPADVec2 stick{0.0f, 0.0f};
    // Derived fields the script gives instead of leaving them to computation.
    uint32_t given = 0;
    StateChange givenValues;
};

class ChannelReplay {
public:
    ChannelReplay(std::shared_ptr<const Script> script, int32_t channel);

    // Applies every event of the channel at or before `time`. Times only move
    // forward; an earlier time changes nothing.
    void AdvanceTo(OSTime time);

    const ChannelConnection& Connection() const { return connection_; }
    const ScriptedValues& Values() const { return values_; }
    // Counts connections, so a sampler can tell a reconnection apart.
    uint32_t ConnectCount() const { return connectCount_; }

private:
    void Apply(const ScriptEvent& event);

    std::shared_ptr<const Script> script_;
    int32_t channel_;
    size_t next_ = 0;
    ChannelConnection connection_;
    ScriptedValues values_;
    uint32_t connectCount_ = 0;
};

}  // namespace host::input
