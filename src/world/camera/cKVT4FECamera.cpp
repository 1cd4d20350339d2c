/*
 * Stores the points and field of view of a look-at camera and rebuilds the pose and view matrix
 * from the points on each update.
 */
#include "world/camera/cKVT4FECamera.h"

#include "core/math/SinCos.h"

cKVT4FECamera::cKVT4FECamera()
    : mRequestedPointOfInterest(0.0f, 0.0f, 0.0f, 1.0f),
      mRequestedPosition(300.0f, 0.0f, 0.0f, 1.0f),
      mCurrentPointOfInterest(0.0f, 0.0f, 0.0f, 1.0f),
      mCurrentPosition(300.0f, 0.0f, 0.0f, 1.0f) {
    mFOV = kVkHalfPi;
}

void cKVT4FECamera::setNewPointOfInterest(const t4Vector& pointOfInterest, const t4Vector& position,
                                          float fov) {
    assertCamPosVec(pointOfInterest);
    assertCamPosVec(position);
    mRequestedPointOfInterest = pointOfInterest;
    mCurrentPointOfInterest = pointOfInterest;
    mRequestedPosition = position;
    mCurrentPosition = position;
    // The field of view changes at once, while the two points reach the pose only with the next
    // update.
    mFOV = fov;
}

void cKVT4FECamera::update() {
    setupCamWithPosAndTarget(mCurrentPosition, mCurrentPointOfInterest);
}
