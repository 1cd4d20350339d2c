#include "core/math/CubicSpline.h"

float cCSICubicSpline::evaluate(float x) const {
    const float dx = x - start;
    const float dx2 = dx * dx;
    return d * dx * dx2 + ((b * dx + a) + c * dx2);
}

cCubicSplineInterpolant::cCubicSplineInterpolant() : mPacked(0), mEndX(0.0f) {}

cCubicSplineInterpolant::~cCubicSplineInterpolant() {
    purge();
}

void cCubicSplineInterpolant::initAsNatural(int knotCount) {
    initCommon(knotCount);
    mPacked &= ~kEndConditionFlag;
}

void cCubicSplineInterpolant::initCommon(int knotCount) {
    purge();
    mPacked = 0;
    if (knotCount < 2 || knotCount > kMaxKnots) {
        return;
    }
    const int segments = knotCount - 1;
    mSegments = std::make_unique<cCSICubicSpline[]>(static_cast<size_t>(segments));
    mPacked = static_cast<uint32_t>(segments) | kAllocatedFlag;
}

void cCubicSplineInterpolant::purge() {
    mSegments.reset();
    mPacked &= ~(kComputedFlag | kAllocatedFlag);
}

int cCubicSplineInterpolant::getSegmentCount() const {
    return static_cast<int>(mPacked & kSegmentCountMask);
}

int cCubicSplineInterpolant::getKnotsAdded() const {
    return static_cast<int>((mPacked & kKnotsAddedMask) >> kKnotsAddedShift);
}

bool cCubicSplineInterpolant::isComputed() const {
    return (mPacked & kComputedFlag) != 0;
}
bool cCubicSplineInterpolant::isAllocated() const {
    return (mPacked & kAllocatedFlag) != 0;
}

void cCubicSplineInterpolant::setKnotsAdded(int count) {
    mPacked = (mPacked & ~kKnotsAddedMask) | (static_cast<uint32_t>(count) << kKnotsAddedShift);
}

void cCubicSplineInterpolant::addPoint(float x, float y) {
    if (!isAllocated()) {
        return;
    }
    const int added = getKnotsAdded();
    const int segments = getSegmentCount();
    if (added != segments) {
        mSegments[added].d = x;
        mSegments[added].c = y;
        setKnotsAdded(added + 1);
        return;
    }
    if (isComputed()) {
        // The segments hold coefficients now: put the knots back into the staging layout so that
        // replacing the last knot computes from the real knots rather than from coefficients.
        for (int j = 0; j < segments; ++j) {
            mSegments[j].d = mSegments[j].start;
            mSegments[j].c = mSegments[j].a;
        }
    }
    mSegments[segments - 1].b = x;
    mSegments[segments - 1].a = y;
    calculateSplines();
    mPacked |= kComputedFlag;
}

void cCubicSplineInterpolant::calculateSplines() {
    if (!isAllocated()) {
        return;
    }
    const int n = getSegmentCount();

    // Gather the staged knots before the segments are overwritten with coefficients.
    float knotX[kMaxKnots];
    float knotY[kMaxKnots];
    for (int j = 0; j < n; ++j) {
        knotX[j] = mSegments[j].d;
        knotY[j] = mSegments[j].c;
    }
    knotX[n] = mSegments[n - 1].b;
    knotY[n] = mSegments[n - 1].a;

    float h[kMaxKnots];
    float alpha[kMaxKnots];
    float l[kMaxKnots];
    float mu[kMaxKnots];
    float z[kMaxKnots];
    float c[kMaxKnots];

    for (int j = 0; j < n; ++j) {
        h[j] = knotX[j + 1] - knotX[j];
    }
    for (int j = 1; j < n; ++j) {
        alpha[j] = (3.0f / h[j]) * (knotY[j + 1] - knotY[j]) -
                   (3.0f / h[j - 1]) * (knotY[j] - knotY[j - 1]);
    }

    // Tridiagonal solve for the quadratic coefficients, with c = 0 at both ends (natural).
    l[0] = 1.0f;
    mu[0] = 0.0f;
    z[0] = 0.0f;
    for (int j = 1; j < n; ++j) {
        l[j] = 2.0f * (knotX[j + 1] - knotX[j - 1]) - h[j - 1] * mu[j - 1];
        mu[j] = h[j] / l[j];
        z[j] = (alpha[j] - h[j - 1] * z[j - 1]) / l[j];
    }

    c[n] = 0.0f;
    for (int j = n - 1; j >= 0; --j) {
        c[j] = z[j] - mu[j] * c[j + 1];
        cCSICubicSpline& segment = mSegments[j];
        segment.b = (knotY[j + 1] - knotY[j]) / h[j] - h[j] * (c[j + 1] + 2.0f * c[j]) / 3.0f;
        segment.d = (c[j + 1] - c[j]) / (3.0f * h[j]);
        segment.c = c[j];
        segment.a = knotY[j];
        segment.start = knotX[j];
    }
    mEndX = knotX[n];
}

float cCubicSplineInterpolant::segmentStart(int j) const {
    return j < getSegmentCount() ? mSegments[j].start : mEndX;
}

float cCubicSplineInterpolant::segmentEnd(int j) const {
    return segmentStart(j + 1);
}

int cCubicSplineInterpolant::findSegment(float x, int last) const {
    if (x > mEndX) {
        return last;
    }
    int lo = 0;
    int hi = last;
    // Knots in ascending order always end the search with a match; the bounds only keep
    // unordered knots or a NaN from looping or leaving the segment array.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (x < segmentStart(mid)) {
            if (hi == mid) {
                break;
            }
            hi = mid;
        } else if (x <= segmentEnd(mid)) {
            return mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo < last ? lo : last;
}

float cCubicSplineInterpolant::evaluate(float x, unsigned int* cache) const {
    if (!isComputed()) {
        return 0.0f;
    }
    const int last = getSegmentCount() - 1;
    // A cache left over from a longer spline is taken as the last segment.
    const int i = *cache <= static_cast<unsigned int>(last) ? static_cast<int>(*cache) : last;

    int chosen;
    if (segmentStart(i) <= x && x <= segmentEnd(i)) {
        chosen = i;
    } else if (x > segmentEnd(i)) {
        if (i >= last - 1) {
            chosen = last;
        } else if (x < segmentStart(i + 2)) {
            chosen = i + 1;
        } else {
            chosen = findSegment(x, last);
        }
    } else if (x < segmentStart(i)) {
        chosen = (x < segmentStart(1)) ? 0 : findSegment(x, last);
    } else {
        // Only NaN fails every comparison above.
        chosen = findSegment(x, last);
    }
    *cache = static_cast<unsigned int>(chosen);
    return mSegments[chosen].evaluate(x);
}
