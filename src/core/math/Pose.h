#pragma once

#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"

struct t4mat;

// A position and an orientation: eight floats.
struct tPose {
    t4Vector position;
    tQuaternion rotation;

    // Leaves the components unset, as the engine's value types do.
    tPose() {}
    constexpr tPose(const t4Vector& pos, const tQuaternion& rot) : position(pos), rotation(rot) {}
    // Position from the offset row (all four components), rotation from the upper 3×3.
    explicit tPose(const t4mat& matrix);

    static const tPose Identity;
};
