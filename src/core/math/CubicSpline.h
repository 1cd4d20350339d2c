#pragma once

#include <cstdint>
#include <memory>

// One segment of a natural cubic spline: y = d·dx³ + c·dx² + b·dx + a with dx = x − start.
// While the knots are being added the fields are a staging area instead: a segment's d and c hold
// its knot (x, y), and the last segment's b and a hold the final knot.
struct cCSICubicSpline {
    float d;
    float c;
    float b;
    float a;
    float start;

    float evaluate(float x) const;
};

// Natural cubic spline y(x) through up to kMaxKnots knots given in ascending x. It is
// initialised with its knot count, filled knot by knot (the coefficients appear with the last
// knot), and evaluated with a segment index that the caller keeps between calls.
class cCubicSplineInterpolant {
public:
    static constexpr int kMaxKnots = 256;

    cCubicSplineInterpolant();
    ~cCubicSplineInterpolant();
    cCubicSplineInterpolant(const cCubicSplineInterpolant&) = delete;
    cCubicSplineInterpolant& operator=(const cCubicSplineInterpolant&) = delete;

    void initAsNatural(int knotCount);
    // Purges any earlier segments and allocates room for knotCount knots. A count outside
    // 2..kMaxKnots cannot make a spline: the interpolant stays empty, ignores its knots and
    // evaluates to 0.
    void initCommon(int knotCount);
    // Adds the next knot; the last one computes the coefficients. Calls after the last knot
    // replace it and compute again.
    void addPoint(float x, float y);
    void calculateSplines();
    // Value at x. cache is the caller's segment index (start it at 0); it is updated to the
    // segment used. Outside the knots the first or last segment is extrapolated. Before the
    // coefficients are computed the result is 0.
    float evaluate(float x, unsigned int* cache) const;
    void purge();

    int getSegmentCount() const;
    int getKnotsAdded() const;
    bool isComputed() const;
    bool isAllocated() const;
    float getEndX() const { return mEndX; }
    const cCSICubicSpline* getSegments() const { return mSegments.get(); }

private:
    // Packed word: bits 0-7 segment count, bits 8-15 knots added (not counting the last),
    // bit 16 computed, bit 17 allocated, bit 18 end condition (always 0: natural ends).
    static constexpr uint32_t kSegmentCountMask = 0xFFu;
    static constexpr int kKnotsAddedShift = 8;
    static constexpr uint32_t kKnotsAddedMask = 0xFFu << kKnotsAddedShift;
    static constexpr uint32_t kComputedFlag = 1u << 16;
    static constexpr uint32_t kAllocatedFlag = 1u << 17;
    static constexpr uint32_t kEndConditionFlag = 1u << 18;

    void setKnotsAdded(int count);
    // Start x of segment j; beyond the last segment, the end x.
    float segmentStart(int j) const;
    // Where segment j ends: the next segment's start, or the end x for the last one.
    float segmentEnd(int j) const;
    int findSegment(float x, int last) const;

    uint32_t mPacked;
    float mEndX;
    std::unique_ptr<cCSICubicSpline[]> mSegments;
};
