#include "core/math/CatmullRomSpline.h"

#include <climits>
#include <cmath>

namespace {

// Float to int as the console converts: truncation toward zero, saturating, NaN to INT_MIN.
int32_t truncateToInt(float value) {
    if (std::isnan(value)) {
        return INT32_MIN;
    }
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (value < -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

void CatmullRomSpline::evaluatePoint(t4Vector& out, float t) const {
    if (mLooping) {
        t = t - std::floor(t);
    }
    // Counts above the array are taken as the array, so a miscounted curve cannot read past it.
    const int32_t count = mNumPoints > kMaxPoints ? kMaxPoints : mNumPoints;
    const int32_t segments = mLooping ? count : count - 3;
    const float u = static_cast<float>(segments) * t;

    int32_t i;
    float s;
    if (t == 1.0f) {
        // The very end of the curve is the end of the last segment, not the start of one past it.
        const int32_t whole = truncateToInt(u);
        i = whole == INT32_MIN ? INT32_MIN : whole - 1;
        s = 1.0f;
    } else {
        const float whole = std::floor(u);
        s = u - whole;
        i = truncateToInt(whole);
    }
    if (i < 0) {
        i = 0;
    }
    evaluateSubSegmentPoint(out, i, s);
}

t4Vector CatmullRomSpline::evaluatePoint(float t) const {
    t4Vector out;
    evaluatePoint(out, t);
    return out;
}

void CatmullRomSpline::evaluateSubSegmentPoint(t4Vector& out, int i, float s) const {
    const int32_t count = mNumPoints > kMaxPoints ? kMaxPoints : mNumPoints;
    if (count <= 0) {
        // An empty curve has no point to give; the origin of the space stands in.
        out = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    // Wrapped in 64 bits, so a segment index near INT_MAX neither overflows nor goes negative.
    const auto index = [&](int k) {
        int64_t wrapped = (static_cast<int64_t>(i) + k) % count;
        if (wrapped < 0) {
            wrapped += count;
        }
        return static_cast<int>(wrapped);
    };
    const t4vect& p0 = mPoints[index(0)];
    const t4vect& p1 = mPoints[index(1)];
    const t4vect& p2 = mPoints[index(2)];
    const t4vect& p3 = mPoints[index(3)];
    const float s2 = s * s;
    const float s3 = s2 * s;

    const auto blend = [&](float c0, float c1, float c2, float c3) {
        return c1 + 0.5f * (c2 - c0) * s + (c0 - 2.5f * c1 + 2.0f * c2 - 0.5f * c3) * s2 +
               (-0.5f * c0 + 1.5f * c1 - 1.5f * c2 + 0.5f * c3) * s3;
    };
    out = t4Vector(blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y),
                   blend(p0.z, p1.z, p2.z, p3.z), blend(p0.w, p1.w, p2.w, p3.w));
}
