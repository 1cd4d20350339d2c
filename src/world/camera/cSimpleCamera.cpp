/*
 * Derives a camera's pose and view matrix from an eye and a looked-at point.
 * setupCamWithPosAndTarget runs the chain: pitch and heading from the difference of the points, a
 * pose from the angles, then the view matrix from the pose. Code that changes mPose by other means
 * has to call calcViewMatrix itself.
 */
#include "world/camera/cSimpleCamera.h"

#include <cmath>

#include "core/math/CameraMath.h"
#include "core/math/SinCos.h"

void acalcPitchHeading(const t4Vector& lookedAt, const t4Vector& eye, float& pitch,
                       float& heading) {
    const t4Vector d = lookedAt - eye;
    const t4Vector h(d.x, d.y, 0.0f, d.w);
    const float length = ~h;

    // Written as a negation so that a NaN length takes this branch too instead of reaching the
    // division.
    if (!(length > 0.0f)) {
        // No horizontal component: the arctangent would see ±z/0 (or 0/0 for
        // two equal points), so take its limits directly.
        pitch = d.z > 0.0f ? -kVkHalfPi : (d.z < 0.0f ? kVkHalfPi : 0.0f);
        heading = 0.0f;
        return;
    }
    // With the eye 100 above the target and 100 away horizontally, d.z / length is −1 and the
    // pitch is π/4, looking down.
    pitch = -std::atan(d.z / length);

    float angle = 0.0f;
    const float l = std::sqrt(h * h);
    if (!(l < 0.001f)) {
        float c = h.x / l;
        // Rounding can push the quotient just past ±1, where acos would return NaN.
        c = c < -1.0f ? -1.0f : (c > 1.0f ? 1.0f : c);
        angle = std::acos(c);
    }
    // acos covers only 0 to π, so the sign of y selects the half circle: (0, −5) gives an angle of
    // π/2 and a heading of 3π/2.
    heading = h.y > 0.0f ? angle : kVkTwoPi - angle;
}

void acalcPose(const t4Vector& position, float heading, float pitch, tPose& pose) {
    const t4Vector offset(position.x, position.y, position.z, 1.0f);

    // Pitch first, about the world y axis, without translation; then the
    // heading about world z with the translation.
    t4mat pitchRotation;
    pitchRotation.setRotation(t4vect::YAxis, -pitch);
    pitchRotation.setOffset(t4Vector(0.0f, 0.0f, 0.0f, 1.0f));
    t4mat headingRotation;
    headingRotation.setRotation(t4vect::ZAxis, -heading);
    headingRotation.setOffset(offset);

    // operator*= multiplies from the left: m = pitchRotation × headingRotation.
    t4mat m = headingRotation;
    m *= pitchRotation;

    pose = tPose(m);
    // Negating x, y and z of a unit quaternion gives the inverse rotation; the position is left
    // alone.
    pose.rotation.x = -pose.rotation.x;
    pose.rotation.y = -pose.rotation.y;
    pose.rotation.z = -pose.rotation.z;
}

cSimpleCamera::cSimpleCamera()
    : mFOV(54.432f),
      mNearClip(10.0f),
      mFarClip(30000.0f),
      mRoll(0.0f),
      mViewSlot(-1),
      mPose(t4Vector(0.0f, 0.0f, 0.0f, 0.0f), tquat::Identity),
      mLookAtPose(tPose::Identity),
      mSpareMatrices{t4mat::Identity, t4mat::Identity},
      mForward(1.0f, 0.0f, 0.0f, 0.0f) {
    calcViewMatrix();
}

void cSimpleCamera::init(float fov, float nearClip, float farClip, int) {
    mFOV = fov;
    mNearClip = nearClip;
    mFarClip = farClip;
    cCameraMath::calcQuatFromYawPitchRoll(&mPose.rotation, 0.0f, 0.0f, mRoll);
    calcViewMatrix();
}

void cSimpleCamera::setupCamWithPosAndTarget(const t4Vector& position, const t4Vector& target) {
    // Setting w to 1 in both points makes it 0 in their difference, whatever the caller passed.
    const t4Vector eye(position.x, position.y, position.z, 1.0f);
    const t4Vector lookedAt(target.x, target.y, target.z, 1.0f);
    float pitch;
    float heading;
    acalcPitchHeading(lookedAt, eye, pitch, heading);
    acalcPose(eye, heading, pitch, mLookAtPose);
    mPose = mLookAtPose;
    calcViewMatrix();
    // With row vectors, view depth is the product of the point and the matrix's third column, so
    // that column is the viewing direction in world space. It must be read after calcViewMatrix.
    mForward = t4Vector(mViewMatrix.m[0][2], mViewMatrix.m[1][2], mViewMatrix.m[2][2], 0.0f);
}

void cSimpleCamera::calcViewMatrix() {
    cCameraMath::calcCamMat(mPose, &mViewMatrix);
}
