#pragma once

#include "core/math/Matrix4.h"
#include "core/math/Pose.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"

// Angle conversions of the cameras. The world is Z-up: yaw turns about Z, pitch about Y and roll
// about X; angles are in radians.
class cCameraMath {
public:
    // Heading and elevation of a direction. first is minus the polar angle of (x, y) taken in
    // [0, 2π), so it lies in (−2π, 0]; callers use it as the yaw. second is the elevation above
    // the XY plane, in (−π/2, π/2), used as the pitch. Near-zero x and horizontal lengths are
    // replaced by 1e-6 so that neither division can fail.
    static void calcPitchYawFromVector(const t4Vector& v, float& first, float& second);
    // out = Qx(roll) ⊗ Qy(pitch) ⊗ Qz(yaw), with the engine's sine and cosine of the half angles.
    static void calcQuatFromYawPitchRoll(tquat* out, float yaw, float pitch, float roll);
    // World-to-view matrix of a camera pose: the pose's rotation (used as it is, not normalised)
    // in row-vector form times CamAxisIdentity, with the translation row (−p, 1) × that matrix.
    static void calcCamMat(const tPose& pose, t4Matrix* out);

    // Maps a camera-space vector (x forward, y left, z up) to view space: (−y, z, x).
    static const t4mat CamAxisIdentity;
};
