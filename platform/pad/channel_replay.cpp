#include "pad/channel_replay.h"

#include <utility>

namespace host::input {

ChannelReplay::ChannelReplay(std::shared_ptr<const Script> script, int32_t channel)
    : script_(std::move(script)), channel_(channel) {}

void ChannelReplay::AdvanceTo(OSTime time) {
    if (script_ == nullptr) {
        return;
    }
    const std::vector<ScriptEvent>& events = script_->events;
    while (next_ < events.size() && events[next_].time <= time) {
        if (events[next_].channel == channel_) {
            Apply(events[next_]);
        }
        ++next_;
    }
}

void ChannelReplay::Apply(const ScriptEvent& event) {
    switch (event.command) {
        case ScriptCommand::Connect:
            connection_.connected = true;
            connection_.deviceType = static_cast<uint8_t>(event.value);
            ++connectCount_;
            break;
        case ScriptCommand::Disconnect:
            connection_.connected = false;
            connection_.deviceType = WPAD_DEVICE_NONE;
            break;
        case ScriptCommand::Extension:
            // An attachment change on a remote that is not there is meaningless;
            // the next connect names its own attachment.
            if (connection_.connected) {
                connection_.deviceType = static_cast<uint8_t>(event.value);
            }
            break;
        case ScriptCommand::Battery:
            connection_.battery = static_cast<uint8_t>(event.value);
            break;
        case ScriptCommand::Probe:
            if (event.value == 0) {
                connection_.forcedProbe.reset();
            } else {
                connection_.forcedProbe = event.value;
            }
            break;
        case ScriptCommand::State: {
            const StateChange& change = event.state;
            if ((change.set & kFieldButtons) != 0) {
                values_.hold = change.buttons;
            }
            values_.hold = (values_.hold | change.press) & ~change.release;
            if ((change.set & kFieldAcc) != 0) {
                values_.acc = change.acc;
            }
            if ((change.set & kFieldPos) != 0) {
                values_.pos = change.pos;
            }
            if ((change.set & kFieldHorizon) != 0) {
                values_.horizon = change.horizon;
            }
            if ((change.set & kFieldDist) != 0) {
                values_.dist = change.dist;
            }
            if ((change.set & kFieldValid) != 0) {
                values_.valid = change.valid;
            }
            if ((change.set & kFieldError) != 0) {
                values_.error = change.error;
            }
            if ((change.set & kFieldNunchukAcc) != 0) {
                values_.nunchukAcc = change.nunchukAcc;
            }
            if ((change.set & kFieldStick) != 0) {
                values_.stick = change.stick;
            }
            values_.given &= ~change.automatic;
            uint32_t derived = change.set & kDerivedFields;
            values_.given |= derived;
            StateChange& given = values_.givenValues;
            if ((derived & kFieldAccValue) != 0)
                given.accValue = change.accValue;
            if ((derived & kFieldAccSpeed) != 0)
                given.accSpeed = change.accSpeed;
            if ((derived & kFieldVec) != 0)
                given.vec = change.vec;
            if ((derived & kFieldSpeed) != 0)
                given.speed = change.speed;
            if ((derived & kFieldHoriVec) != 0)
                given.horiVec = change.horiVec;
            if ((derived & kFieldHoriSpeed) != 0)
                given.horiSpeed = change.horiSpeed;
            if ((derived & kFieldDistVec) != 0)
                given.distVec = change.distVec;
            if ((derived & kFieldDistSpeed) != 0)
                given.distSpeed = change.distSpeed;
            if ((derived & kFieldNunchukAccValue) != 0)
                given.nunchukAccValue = change.nunchukAccValue;
            if ((derived & kFieldNunchukAccSpeed) != 0)
                given.nunchukAccSpeed = change.nunchukAccSpeed;
            break;
        }
        case ScriptCommand::Reset:
        case ScriptCommand::Power:
        case ScriptCommand::Answer:
            break;  // the console's buttons, not a remote's
    }
}

}  // namespace host::input
