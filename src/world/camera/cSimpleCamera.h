#pragma once

// The camera base: a pose, the view matrix the renderer draws with, and the
// field of view and clip distances of the perspective projection. World z is
// up; a camera looks along its own +x with +y to its left and +z up; vectors
// are rows multiplied on the left of matrices and the fourth matrix row is
// the translation. The field of view is the full angle in radians.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "core/math/Pose.h"
#include "core/math/Vector4.h"

// Pitch and heading of the direction from `eye` to `lookedAt`. The heading is
// the horizontal direction's angle from world +x, in [0, 2π] (+x itself gives
// 2π); the pitch is positive when the point looked at lies below the eye.
// Straight up or down gives heading 0 and pitch −π/2 or π/2; two equal points
// give 0 and 0.
void acalcPitchHeading(const t4Vector& lookedAt, const t4Vector& eye, float& pitch, float& heading);
// A camera pose at `position` turned by `heading` and `pitch`.
void acalcPose(const t4Vector& position, float heading, float pitch, tPose& pose);

class cSimpleCamera {
public:
    cSimpleCamera();
    virtual ~cSimpleCamera() = default;

    // Field of view, near and far clip distance; the index is not used here.
    virtual void init(float fov, float nearClip, float farClip, int index);
    virtual void update() {}

    // Looks from `position` at `target`; a look-at camera is always level.
    void setupCamWithPosAndTarget(const t4Vector& position, const t4Vector& target);
    // Validation hook for camera positions: every vector is accepted.
    void assertCamPosVec(const t4Vector&) const {}

    float getFOV() const { return mFOV; }
    void setFOV(float fov) { mFOV = fov; }
    float getNearClip() const { return mNearClip; }
    void setNearClip(float nearClip) { mNearClip = nearClip; }
    float getFarClip() const { return mFarClip; }
    float getRoll() const { return mRoll; }
    void setRoll(float roll) { mRoll = roll; }
    int32_t getViewSlot() const { return mViewSlot; }
    const tPose& getPose() const { return mPose; }
    void setPose(const tPose& pose) { mPose = pose; }
    const tPose& getLookAtPose() const { return mLookAtPose; }
    // World to camera: a world point (x, y, z, 1) multiplied on the left gives
    // view-space coordinates (x right, y up, z depth).
    const t4Matrix& getViewMatrix() const { return mViewMatrix; }
    t4Matrix& viewMatrix() { return mViewMatrix; }
    const t4Matrix& getSpareMatrix(int i) const { return mSpareMatrices[i]; }
    const t4Vector& getForward() const { return mForward; }
    // The pose's view matrix, written into the camera.
    void calcViewMatrix();

protected:
    float mFOV;
    float mNearClip;
    float mFarClip;
    float mRoll;
    int32_t mViewSlot;
    tPose mPose;
    tPose mLookAtPose;
    t4Matrix mViewMatrix;
    t4Matrix mSpareMatrices[2];
    t4Vector mForward;
};
