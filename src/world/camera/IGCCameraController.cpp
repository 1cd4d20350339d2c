/*
 * Switches the cutscene camera between cuts and spline flights. A cut unpacks the record into two
 * points and a field of view at once, whereas setSpline only stores the curves and the duration.
 * The flight itself starts in updateCameraPosition, and only if the mode is still kVideoCamSpline
 * by then.
 */
#include "world/camera/IGCCameraController.h"

#include "world/camera/QoxCamera.h"

IGCCameraController::IGCCameraController(QoxCamera* camera)
    : GameCameraController(camera), mMode(kVideoCamInitial), mSplineTriggered(0) {}

void IGCCameraController::init(const t4Vector& position, const t4Vector& target) {
    mPosition = position;
    mTarget = target;
    mActive = 1;
}

void IGCCameraController::updateCameraPosition() {
    if (mMode == kVideoCamSpline && mSplineTriggered == 0) {
        triggerSplineTransition(mSplineDuration);
        mSplineTriggered = 1;
    }
}

void IGCCameraController::updateDataFromIGCCameraData(IGCCamera camera) {
    const t4Vector position(camera.position[0], camera.position[1], camera.position[2], 1.0f);
    const t4Vector target(camera.target[0], camera.target[1], camera.target[2], 1.0f);
    switchCamera(kVideoCamCut);
    placeCamera(position, target, 0.0f);
    // A record of 60 degrees becomes 60 × 0.0087266462, about 0.5236.
    mCamera->setFOV(camera.fov * kRecordFOVScale);
}

void IGCCameraController::setSpline(CatmullRomSpline* position, CatmullRomSpline* target,
                                    float duration) {
    setSplines(position, target);
    mSplineDuration = duration;
    switchCamera(kVideoCamSpline);
    mElapsed = 0.0f;
}
