#pragma once

#include <cstdint>

#include "core/math/Vector4.h"

// Uniform Catmull-Rom curve through a list of points, open or looping. Its owners fill it
// directly: they write mPoints[mNumPoints] and increment mNumPoints.
struct CatmullRomSpline {
    static constexpr int kMaxPoints = 512;

    t4Vector mPoints[kMaxPoints];
    int32_t mNumPoints = 0;
    uint8_t mLooping = 0;

    // Point at t in [0, 1] over the whole curve. An open curve of n points has n − 3 segments
    // and runs from point 1 to point n − 2; a looping curve wraps t and has n segments.
    void evaluatePoint(t4Vector& out, float t) const;
    t4Vector evaluatePoint(float t) const;
    // Point at local parameter s of segment i, which runs from point i + 1 to point i + 2
    // (indices wrap around the point list, on open curves too).
    void evaluateSubSegmentPoint(t4Vector& out, int i, float s) const;
};
