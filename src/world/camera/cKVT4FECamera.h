#pragma once

// The camera of the front end's 3D scenes: a level look-at camera that shows
// whatever point of interest, position and field of view it was last given,
// from the next update on.

#include "world/camera/cSimpleCamera.h"

class cKVT4FECamera : public cSimpleCamera {
public:
    cKVT4FECamera();
    ~cKVT4FECamera() override = default;

    void setNewPointOfInterest(const t4Vector& pointOfInterest, const t4Vector& position,
                               float fov);
    void update() override;

    const t4Vector& getPointOfInterest() const { return mCurrentPointOfInterest; }
    const t4Vector& getCameraPosition() const { return mCurrentPosition; }

private:
    t4Vector mRequestedPointOfInterest;
    t4Vector mRequestedPosition;
    t4Vector mCurrentPointOfInterest;
    t4Vector mCurrentPosition;
};
