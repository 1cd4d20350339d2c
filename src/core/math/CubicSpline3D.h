#pragma once

#include "core/math/CubicSpline.h"
#include "core/math/Vector4.h"

// A 3-D curve made of three natural cubic splines x(t), y(t), z(t) over one shared parameter.
class cCubicSpline3D {
public:
    void init(int knotCount);
    // Adds (t, p.x), (t, p.y) and (t, p.z) to the three curves; t must ascend.
    void addPoint(const t4Vector& p, float t);
    // (x(t), y(t), z(t), 1), the three curves sharing one segment cache.
    t4Vector evaluate(float t, unsigned int* cache) const;
    void purge();

    const cCubicSplineInterpolant& curve(int axis) const { return mCurves[axis]; }

private:
    cCubicSplineInterpolant mCurves[3];
};
