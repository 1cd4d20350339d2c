#pragma once

// Turns the scripted values of one channel into KPAD samples: smoothing by the
// channel's parameters, the vectors and speeds between consecutive samples,
// button edges and repeat, and the pointer-tracking switch.

#include "pad/channel_replay.h"
#include "rvl/kpad.h"

namespace host::input {

struct SmoothingParams {
    float playRadius = 0.0f;
    float sensitivity = 1.0f;
};

class RemoteSampler {
public:
    SmoothingParams pos;
    SmoothingParams horizon;
    SmoothingParams dist;
    SmoothingParams acc;
    float repeatDelay = 0.0f;  // seconds; 0: no repeat
    float repeatPulse = 0.0f;
    bool pointerEnabled = true;

    // The sample at `time` from the replay's current state.
    KPADStatus Sample(const ChannelReplay& replay, OSTime time);
    // Forgets the previous sample: the next one has no vectors or edges.
    void Restart() { havePrevious_ = false; }

private:
    bool havePrevious_ = false;
    uint32_t connectCount_ = 0;
    KPADStatus previous_{};
    OSTime nextRepeat_ = 0;  // time of the next repeated trigger
};

}  // namespace host::input
