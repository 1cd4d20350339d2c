#pragma once

// One playing clip as skeleton blending reads it: which clip at which time,
// with the weight, bones, root pose and mirroring of its sequence.

#include <cstdint>

#include "characters/anim/AnimID.h"
#include "core/math/Pose.h"

struct tAnimBlendFrame {
    tAnimSourceFrame source;
    int priority = 0;
    float weight = 0.0f;
    uint64_t boneMask = 0;
    tPose pose;
    bool mirror = false;
};
