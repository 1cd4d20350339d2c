#pragma once

// What the cameras need of an on-stage dancer: where it stands, how high its
// framing point sits above the floor, and its hide flag (a hidden dancer is
// not drawn). The character implements it; the cameras borrow the dancer.

#include "core/math/Vector4.h"

class iCameraDancer {
public:
    virtual ~iCameraDancer() = default;

    // x and y on the ground plane, z the height.
    virtual t4Vector getPosition() const = 0;
    // (0, 0, h, 0), h by character.
    virtual t4Vector getHeightOffset() const = 0;
    virtual void setHidden(bool hidden) = 0;
};
