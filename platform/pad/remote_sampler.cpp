#include "pad/remote_sampler.h"

#include <cmath>

namespace host::input {
namespace {

float Length2(KPADVec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}
float Length3(KPADVec3 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// How much of a change the output follows: all of it with the neutral
// parameters (kept exact, so scripted values pass through unchanged), the
// sensitivity's share of a large change, and a share that shrinks towards zero
// inside the play radius, which keeps a still hand from jittering.
float Follow(float change, const SmoothingParams& params) {
    if (params.playRadius <= 0.0f && params.sensitivity >= 1.0f) {
        return 1.0f;
    }
    float share =
        params.sensitivity < 0.0f ? 0.0f : (params.sensitivity > 1.0f ? 1.0f : params.sensitivity);
    if (params.playRadius > 0.0f && change < params.playRadius) {
        share *= change / params.playRadius;
    }
    return share;
}

KPADVec2 Smooth(KPADVec2 previous, KPADVec2 target, const SmoothingParams& params) {
    KPADVec2 change{target.x - previous.x, target.y - previous.y};
    float share = Follow(Length2(change), params);
    if (share >= 1.0f) {
        return target;
    }
    return {previous.x + change.x * share, previous.y + change.y * share};
}

KPADVec3 Smooth(KPADVec3 previous, KPADVec3 target, const SmoothingParams& params) {
    KPADVec3 change{target.x - previous.x, target.y - previous.y, target.z - previous.z};
    float share = Follow(Length3(change), params);
    if (share >= 1.0f) {
        return target;
    }
    return {previous.x + change.x * share, previous.y + change.y * share,
            previous.z + change.z * share};
}

float Smooth(float previous, float target, const SmoothingParams& params) {
    float change = target - previous;
    float share = Follow(std::fabs(change), params);
    if (share >= 1.0f) {
        return target;
    }
    return previous + change * share;
}

KPADVec2 Minus(KPADVec2 a, KPADVec2 b) {
    return {a.x - b.x, a.y - b.y};
}
KPADVec3 Minus(KPADVec3 a, KPADVec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

OSTime SecondsToTicks(float seconds) {
    if (!(seconds > 0.0f)) {
        return 0;
    }
    double ticks = static_cast<double>(seconds) * OS_TIMER_CLOCK;
    return ticks > 1.0e15 ? static_cast<OSTime>(1.0e15) : static_cast<OSTime>(ticks);
}

}  // namespace

KPADStatus RemoteSampler::Sample(const ChannelReplay& replay, OSTime time) {
    const ChannelConnection& connection = replay.Connection();
    KPADStatus sample{};
    if (!connection.connected) {
        sample.devType = WPAD_DEVICE_NONE;
        sample.wpadError = static_cast<int8_t>(WPAD_RESULT_NO_REMOTE);
        havePrevious_ = false;
        return sample;
    }
    // A reconnected remote starts afresh: nothing carries over from before.
    if (replay.ConnectCount() != connectCount_) {
        connectCount_ = replay.ConnectCount();
        havePrevious_ = false;
    }

    const ScriptedValues& values = replay.Values();
    const StateChange& given = values.givenValues;
    bool nunchuk = connection.deviceType == WPAD_DEVICE_NUNCHUK;
    const KPADStatus& previous = havePrevious_ ? previous_ : sample;

    sample.devType = connection.deviceType;
    sample.wpadError = values.error;
    // The nunchuk's buttons cannot be pressed without a nunchuk.
    sample.hold = nunchuk ? values.hold : values.hold & ~(WPAD_BUTTON_C | WPAD_BUTTON_Z);

    sample.acc = havePrevious_ ? Smooth(previous.acc, values.acc, acc) : values.acc;
    sample.pos = havePrevious_ ? Smooth(previous.pos, values.pos, pos) : values.pos;
    sample.horizon =
        havePrevious_ ? Smooth(previous.horizon, values.horizon, horizon) : values.horizon;
    sample.dist = havePrevious_ ? Smooth(previous.dist, values.dist, dist) : values.dist;
    if (nunchuk) {
        sample.nunchuk.stick = values.stick;
        sample.nunchuk.acc = havePrevious_ && previous.devType == WPAD_DEVICE_NUNCHUK
                                 ? Smooth(previous.nunchuk.acc, values.nunchukAcc, acc)
                                 : values.nunchukAcc;
    }

    if (havePrevious_) {
        sample.trigger = sample.hold & ~previous.hold;
        sample.release = previous.hold & ~sample.hold;
        sample.vec = Minus(sample.pos, previous.pos);
        sample.horiVec = Minus(sample.horizon, previous.horizon);
        sample.distVec = sample.dist - previous.dist;
        sample.accSpeed = Length3(Minus(sample.acc, previous.acc));
        if (nunchuk && previous.devType == WPAD_DEVICE_NUNCHUK) {
            sample.nunchuk.accSpeed = Length3(Minus(sample.nunchuk.acc, previous.nunchuk.acc));
        }
    } else {
        sample.trigger = sample.hold;
    }
    sample.accValue = Length3(sample.acc);
    sample.speed = Length2(sample.vec);
    sample.horiSpeed = Length2(sample.horiVec);
    sample.distSpeed = std::fabs(sample.distVec);
    if (nunchuk) {
        sample.nunchuk.accValue = Length3(sample.nunchuk.acc);
    }

    // Button repeat, while the held set stays the same.
    if (!havePrevious_ || sample.hold != previous.hold) {
        nextRepeat_ = time + SecondsToTicks(repeatDelay);
    } else if (repeatDelay > 0.0f && sample.hold != 0 && time >= nextRepeat_) {
        sample.trigger |= sample.hold;
        OSTime pulse = SecondsToTicks(repeatPulse);
        nextRepeat_ = pulse > 0 ? nextRepeat_ + pulse * ((time - nextRepeat_) / pulse + 1)
                                : time + kMaxScriptTime;
    }

    // Derived values the script gives win over the computed ones.
    uint32_t fixed = values.given;
    if ((fixed & kFieldAccValue) != 0)
        sample.accValue = given.accValue;
    if ((fixed & kFieldAccSpeed) != 0)
        sample.accSpeed = given.accSpeed;
    if ((fixed & kFieldVec) != 0)
        sample.vec = given.vec;
    if ((fixed & kFieldSpeed) != 0)
        sample.speed = given.speed;
    if ((fixed & kFieldHoriVec) != 0)
        sample.horiVec = given.horiVec;
    if ((fixed & kFieldHoriSpeed) != 0)
        sample.horiSpeed = given.horiSpeed;
    if ((fixed & kFieldDistVec) != 0)
        sample.distVec = given.distVec;
    if ((fixed & kFieldDistSpeed) != 0)
        sample.distSpeed = given.distSpeed;
    if (nunchuk) {
        if ((fixed & kFieldNunchukAccValue) != 0)
            sample.nunchuk.accValue = given.nunchukAccValue;
        if ((fixed & kFieldNunchukAccSpeed) != 0)
            sample.nunchuk.accSpeed = given.nunchukAccSpeed;
    }

    previous_ = sample;
    havePrevious_ = true;
    // The validity is applied after the sample is kept: switching tracking
    // back on shows the pointer where it is, without a jump from stale values.
    sample.dpdValid = pointerEnabled ? values.valid : 0;
    previous_.dpdValid = sample.dpdValid;
    return sample;
}

}  // namespace host::input
