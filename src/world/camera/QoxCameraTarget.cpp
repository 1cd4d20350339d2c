/*
 * Keeps up to two borrowed dancers by slot and derives the point to frame for each.
 */
#include "world/camera/QoxCameraTarget.h"

#include "world/camera/camera_dancer.h"

void QoxCameraTarget::init(bool twoDancers) {
    mTwoDancers = twoDancers ? 1 : 0;
    mReady = 1;
}

void QoxCameraTarget::setCharacterTarget(int slot, iCameraDancer* dancer) {
    if (slot >= 0 && slot < kSlots) {
        mDancers[slot] = dancer;
    }
}

iCameraDancer* QoxCameraTarget::getCharacter(int slot) const {
    return slot >= 0 && slot < kSlots ? mDancers[slot] : nullptr;
}

t4Vector QoxCameraTarget::getTargetPosition(int slot) const {
    const iCameraDancer* dancer = getCharacter(slot);
    if (dancer == nullptr) {
        return t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    }
    t4Vector floor = dancer->getPosition();
    // The dancer's own height is dropped so that the framing does not follow it: position (50, 80,
    // 12) with offset (0, 0, 150, 0) gives (50, 80, 150).
    floor.z = 0.0f;
    return floor + dancer->getHeightOffset();
}
