#include "world/camera/QoxCamera.h"

#include "core/math/CameraMath.h"
#include "world/camera/camera_host.h"

void QoxCamera::init(float fov, float nearClip, float farClip, int index) {
    mFOV = fov;
    mNearClip = nearClip;
    mFarClip = farClip;
    mViewSlot = index;
    mPose = tPose::Identity;
    mPose.position = t4Vector(100.0f, 100.0f, 200.0f, 1.0f);
    mViewMatrix = cCameraMath::CamAxisIdentity;
    mSpareMatrices[0] = cCameraMath::CamAxisIdentity;
    mSpareMatrices[1] = cCameraMath::CamAxisIdentity;
    // Only the two views the game has select a view index.
    if (index == 0 || index == 1) {
        mViewIndex = index;
    }
}

void QoxCamera::update() {
    // -99999 lets every painted region blend by its own blend value.
    CameraHost().updateRenderState(kRenderStateGameCamera, mPose.position.x, mPose.position.y,
                                   -99999.0f);
}
