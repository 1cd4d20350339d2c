#pragma once

#include "core/math/Vector4.h"

// Axis-aligned box given by its minimum and maximum corners.
struct tBoundBox {
    t4Vector min;
    t4Vector max;

    // Leaves the corners unset, as the engine's value types do.
    tBoundBox() {}
};
