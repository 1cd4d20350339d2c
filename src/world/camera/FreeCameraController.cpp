/*
 * Turns input states into rates and steps, then integrates them into yaw, pitch, position and
 * field of view once per update. The angles live in the controller, while position and field of
 * view are read back from the camera each time, so a pose set from elsewhere moves the camera but
 * does not turn it for long. init() has to come before the first update(), which takes its flying
 * direction from the camera's view matrix.
 */
#include "world/camera/FreeCameraController.h"

#include "core/math/CameraMath.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_host.h"

namespace {

float inputValue(eFreeCamInputState state) {
    return CameraHost().inputValue(state);
}

// Buttons move by a whole step: 1 forward, -1 backward, 0 for neither.
float forwardFromButtons() {
    if (inputValue(QoxFreeCamForward) > 0.0f) {
        return 1.0f;
    }
    return inputValue(QoxFreeCamBackward) > 0.0f ? -1.0f : 0.0f;
}

}  // namespace

FreeCameraController::FreeCameraController(QoxCamera* camera)
    : QoxCameraController(camera),
      mFreePitch(0.0f),
      mFreeYaw(0.0f),
      mFreeRoll(0.0f),
      mYawRate(0.0f),
      mPitchRate(0.0f),
      mForward(0.0f),
      mStrafe(0.0f),
      mLift(0.0f),
      mZoomStep(0),
      mFOVIndex(0),
      mPreviousFOVIndex(0),
      mZooming(0) {}

void FreeCameraController::init(const t4Vector& position, const t4Vector& direction) {
    mActive = 1;
    mTargets.init(false);
    t4Vector d = !((position + direction) - position);
    d.w = 0.0f;
    // update() rebuilds the rotation from yaw and pitch alone, so the direction has to be stored
    // as these two angles.
    cCameraMath::calcPitchYawFromVector(d, mFreeYaw, mFreePitch);
    mFreeRoll = 0.0f;
    tQuaternion rotation;
    cCameraMath::calcQuatFromYawPitchRoll(&rotation, mFreeYaw, mFreePitch, 0.0f);
    mCamera->setPose(tPose(position, rotation));
    // The first update() reads the view matrix for its heading, so it has to match the new pose
    // already.
    mCamera->calcViewMatrix();
}

void FreeCameraController::processInput() {
    // The first modifier wins when both are held. Each branch sets all five movement values, so
    // nothing carries over from the mode used before.
    if (inputValue(QoxFreeCamModifier1) != 0.0f) {
        // The sticks fly sideways and up.
        mYawRate = 0.0f;
        mPitchRate = 0.0f;
        mStrafe = -inputValue(QoxFreeCamYaw);
        mLift = inputValue(QoxFreeCamPitch);
        mForward = forwardFromButtons();
    } else if (inputValue(QoxFreeCamModifier2) != 0.0f) {
        // The stick drives forward and turns.
        mPitchRate = 0.0f;
        mStrafe = 0.0f;
        mLift = 0.0f;
        mYawRate = -inputValue(QoxFreeCamYaw);
        mForward = inputValue(QoxFreeCamPitch);
    } else {
        mLift = 0.0f;
        mYawRate = -inputValue(QoxFreeCamYaw);
        mPitchRate = inputValue(QoxFreeCamPitch);
        // Left wins over right when both are held.
        if (inputValue(QoxFreeCamLeft) != 0.0f) {
            mStrafe = -1.0f;
        } else {
            mStrafe = inputValue(QoxFreeCamRight) > 0.0f ? 1.0f : 0.0f;
        }
        mForward = forwardFromButtons();
    }
    if (inputValue(QoxFreeCamZoomIn) != 0.0f) {
        mZoomStep = -1;
    } else {
        mZoomStep = inputValue(QoxFreeCamZoomOut) != 0.0f ? 1 : 0;
    }
}

void FreeCameraController::update() {
    processInput();

    // Movement follows the previous view's heading: a turn made now moves
    // the camera along the old one for this update.
    const t4Matrix& view = mCamera->getViewMatrix();
    // The third column of the view matrix is the viewing direction in world space. Forward flight
    // follows it, tilt included, while lift goes along world z whatever the tilt.
    const t4Vector f(view.m[0][2], view.m[1][2], view.m[2][2], 0.0f);
    const t4Vector u(0.0f, 0.0f, 1.0f, 0.0f);

    mFreePitch += kTurnStep * mPitchRate;
    // The limit stops short of straight up and down, where f would line up with u and leave no
    // sideways direction. Yaw has no limit and is not wrapped.
    if (mFreePitch < -kPitchLimit) {
        mFreePitch = -kPitchLimit;
    } else if (mFreePitch > kPitchLimit) {
        mFreePitch = kPitchLimit;
    }
    mFreeYaw += kTurnStep * mYawRate;

    const t4Vector s = f % u;
    t4Vector position = mCamera->getPose().position + f * (mForward * kMoveStep) +
                        s * (mStrafe * kMoveStep) + u * (mLift * kMoveStep);
    position.w = 1.0f;

    // The index moves on every update the input is held, without waiting for the zoom to arrive;
    // the field of view then heads for the latest entry.
    if (mZoomStep == 1 && mFOVIndex < kFOVCount - 1) {
        mPreviousFOVIndex = mFOVIndex;
        mZooming = 1;
        mFOVIndex += 1;
    } else if (mZoomStep == -1 && mFOVIndex > 0) {
        mPreviousFOVIndex = mFOVIndex;
        mZooming = 1;
        mFOVIndex -= 1;
    }

    float fov = mCamera->getFOV();
    const float goal = kFOVTable[mFOVIndex];
    // About 0.00327 radians an update, so going from 0.475 to 0.589 takes 35 updates. An overshoot
    // is set to the goal exactly, which lets the equal case below hold from then on.
    const float step = kZoomSpeed / 60.0f;
    if (fov > goal) {
        fov -= step;
        if (fov < goal) {
            fov = goal;
            mPreviousFOVIndex = mFOVIndex;
            mZooming = 0;
        }
    } else if (fov < goal) {
        fov += step;
        if (fov > goal) {
            fov = goal;
            mPreviousFOVIndex = mFOVIndex;
            mZooming = 0;
        }
    } else {
        mPreviousFOVIndex = mFOVIndex;
        mZooming = 0;
    }
    mCamera->setFOV(fov);

    tQuaternion rotation;
    cCameraMath::calcQuatFromYawPitchRoll(&rotation, mFreeYaw, mFreePitch, 0.0f);
    mCamera->setPose(tPose(position, rotation));
    mCamera->calcViewMatrix();
    mCamera->update();
}
