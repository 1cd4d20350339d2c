#include "core/math/CubicSpline3D.h"

void cCubicSpline3D::init(int knotCount) {
    for (auto& curve : mCurves) {
        curve.initAsNatural(knotCount);
    }
}

void cCubicSpline3D::addPoint(const t4Vector& p, float t) {
    mCurves[0].addPoint(t, p.x);
    mCurves[1].addPoint(t, p.y);
    mCurves[2].addPoint(t, p.z);
}

t4Vector cCubicSpline3D::evaluate(float t, unsigned int* cache) const {
    // The three curves share their knots' t, so the segment found for x serves y and z too.
    const float x = mCurves[0].evaluate(t, cache);
    const float y = mCurves[1].evaluate(t, cache);
    const float z = mCurves[2].evaluate(t, cache);
    return t4Vector(x, y, z, 1.0f);
}

void cCubicSpline3D::purge() {
    for (auto& curve : mCurves) {
        curve.purge();
    }
}
