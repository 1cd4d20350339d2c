#pragma once

// The game's single 3D camera, view 0's camera during an event. One camera
// controller writes its pose, view matrix, field of view, near clip distance
// and roll every update; the far clip distance keeps the value of init.

#include <cstdint>

#include "world/camera/cSimpleCamera.h"

class QoxCamera : public cSimpleCamera {
public:
    explicit QoxCamera(int) {}
    ~QoxCamera() override = default;

    // Projection values and view slot; pose identity at (100, 100, 200), view
    // and spare matrices the axis matrix until the controller's first update.
    void init(float fov, float nearClip, float farClip, int index) override;
    // Refreshes the render state of the camera of view 0 at its ground position.
    void update() override;

    int32_t getViewIndex() const { return mViewIndex; }

private:
    int32_t mViewIndex = 0;
};
