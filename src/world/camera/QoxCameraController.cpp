/*
 * Turns the eye and look-at points into the camera's pose. The angles come first because the
 * rotation is built from them, and the pose must be set before calcViewMatrix, which reads it.
 */
#include "world/camera/QoxCameraController.h"

#include "core/math/CameraMath.h"
#include "world/camera/QoxCamera.h"

QoxCameraController::QoxCameraController(QoxCamera* camera)
    : mCamera(camera),
      mActive(0),
      mPosition(0.0f, 0.0f, 0.0f, 0.0f),
      mTarget(0.0f, 0.0f, 0.0f, 0.0f),
      mYaw(0.0f),
      mPitch(0.0f),
      mRoll(0.0f),
      mOffset(0.0f, 0.0f, 0.0f, 0.0f) {}

void QoxCameraController::calculatePOVAngles() {
    t4Vector direction = !(mTarget - mPosition);
    direction.w = 0.0f;
    cCameraMath::calcPitchYawFromVector(direction, mYaw, mPitch);
    mRoll = mCamera->getRoll();
}

void QoxCameraController::updateCamera() {
    calculatePOVAngles();
    tQuaternion rotation;
    cCameraMath::calcQuatFromYawPitchRoll(&rotation, mYaw, mPitch, mRoll);
    // The offset moves the eye only; the angles came from mPosition without it, so the look
    // direction does not change.
    mCamera->setPose(tPose(mPosition + mOffset, rotation));
    mCamera->calcViewMatrix();
    mCamera->update();
}
