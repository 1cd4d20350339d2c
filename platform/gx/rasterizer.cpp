#include "gx/rasterizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gx/span_lanes.h"
#include "gx/vector_level.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

namespace {

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

RasterEdge MakeEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    RasterEdge e{x0, y0, x1 - x0, y1 - y0, 0};
    bool topLeft = e.dy < 0 || (e.dy == 0 && e.dx > 0);
    e.bias = topLeft ? 0 : 1;
    return e;
}

// Floor and ceiling of n / d for d > 0.
int64_t FloorDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t CeilDiv(int64_t n, int64_t d) {
    int64_t q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// For the anti-aliased rows, whose bounds only matter inside [lo, hi] (at
// most a row of the frame buffer): the smallest x in [lo, hi + 1] with
// slope × x >= need (slope > 0), and the largest x in [lo - 1, hi] with
// slope × x >= need (slope < 0). The quotient by way of the slope's
// reciprocal (`inverse`, 1 / slope) lands within a step of the answer, and
// exact products step it there: the answer does not depend on the
// estimate, only the steps taken do.
int64_t FirstAtLeast(int64_t need, int64_t slope, double inverse, int64_t lo, int64_t hi) {
    const double estimate = static_cast<double>(need) * inverse;
    int64_t x = estimate <= static_cast<double>(lo)   ? lo
                : estimate >= static_cast<double>(hi) ? hi + 1
                                                      : static_cast<int64_t>(estimate);
    while (x > lo && slope * (x - 1) >= need) {
        --x;
    }
    while (x <= hi && slope * x < need) {
        ++x;
    }
    return x;
}
int64_t LastAtLeast(int64_t need, int64_t slope, double inverse, int64_t lo, int64_t hi) {
    const double estimate = static_cast<double>(need) * inverse;
    int64_t x = estimate >= static_cast<double>(hi)   ? hi
                : estimate <= static_cast<double>(lo) ? lo - 1
                                                      : static_cast<int64_t>(estimate);
    while (x < hi && slope * (x + 1) >= need) {
        ++x;
    }
    while (x >= lo && slope * x < need) {
        --x;
    }
    return x;
}

}  // namespace

FixedPosition FixedOf(const ScreenVertex& v) {
    // A vertex position that is not a number has no place on the screen:
    // the triangle is not drawn (its fixed-point conversion would be
    // meaningless).
    FixedPosition p;
    p.nan = std::isnan(v.x) || std::isnan(v.y);
    if (!p.nan) {
        p.x = Fixed16(v.x);
        p.y = Fixed16(v.y);
    }
    return p;
}

FixedTriangle FixedTriangleOf(const FixedPosition& a, const FixedPosition& b,
                              const FixedPosition& c) {
    FixedTriangle t;
    t.nan = a.nan || b.nan || c.nan;
    if (t.nan) {
        return t;
    }
    t.x[0] = a.x;
    t.y[0] = a.y;
    t.x[1] = b.x;
    t.y[1] = b.y;
    t.x[2] = c.x;
    t.y[2] = c.y;
    t.area = Cross(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2]);
    return t;
}

Winding WindingOf(const FixedTriangle& fixed) {
    if (fixed.nan || fixed.area == 0)
        return Winding::Degenerate;
    return fixed.area > 0 ? Winding::Front : Winding::Back;
}

Winding WindingOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return WindingOf(FixedTriangleOf(FixedOf(a), FixedOf(b), FixedOf(c)));
}

bool SetUpTriangle(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc,
                   const RasterBounds& bounds, TriangleSetup& t, bool samples) {
    return SetUpTriangle(va, vb, vc, FixedTriangleOf(FixedOf(va), FixedOf(vb), FixedOf(vc)), bounds,
                         t, samples);
}

bool SetUpTriangle(const ScreenVertex& va, const ScreenVertex& vb, const ScreenVertex& vc,
                   const FixedTriangle& fixed, const RasterBounds& bounds, TriangleSetup& t,
                   bool samples) {
    t.v[0] = &va;
    t.v[1] = &vb;
    t.v[2] = &vc;
    if (fixed.nan)
        return false;
    int64_t X[3] = {fixed.x[0], fixed.x[1], fixed.x[2]};
    int64_t Y[3] = {fixed.y[0], fixed.y[1], fixed.y[2]};
    int64_t area = fixed.area;
    if (area == 0)
        return false;
    if (area < 0) {
        std::swap(t.v[1], t.v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
        area = -area;
    }
    t.edges[0] = MakeEdge(X[1], Y[1], X[2], Y[2]);
    t.edges[1] = MakeEdge(X[2], Y[2], X[0], Y[0]);
    t.edges[2] = MakeEdge(X[0], Y[0], X[1], Y[1]);

    int64_t minX = std::min({X[0], X[1], X[2]}), maxX = std::max({X[0], X[1], X[2]});
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    // Pixels whose centre (16p + 8) lies in the box.
    auto firstPixel = [](int64_t lo) {
        return static_cast<int>(std::clamp<int64_t>((lo - 8 + 15) >> 4, -4096, 4096));
    };
    auto lastPixel = [](int64_t hi) {
        return static_cast<int>(std::clamp<int64_t>((hi - 8) >> 4, -4096, 4096));
    };
    // Pixels the box reaches at all.
    auto pixel = [](int64_t v) {
        return static_cast<int>(std::clamp<int64_t>(v >> 4, -4096, 4096));
    };
    t.x0 = std::max(samples ? pixel(minX) : firstPixel(minX), bounds.left);
    t.x1 = std::min(samples ? pixel(maxX) : lastPixel(maxX), bounds.right);
    t.y0 = std::max(samples ? pixel(minY) : firstPixel(minY), bounds.top);
    t.y1 = std::min(samples ? pixel(maxY) : lastPixel(maxY), bounds.bottom);
    if (t.x0 > t.x1 || t.y0 > t.y1)
        return false;

    t.flatDepth = va.z == vb.z && vb.z == vc.z;
    t.depth = StoredDepth(va.z);
    t.invArea = 1.0 / static_cast<double>(area);
    for (int i = 0; i < 3; ++i) {
        t.stepX[i] = static_cast<double>(-t.edges[i].dy * 16) * t.invArea;
        t.stepY[i] = static_cast<double>(t.edges[i].dx * 16) * t.invArea;
    }
    return true;
}

bool RowSpan(const TriangleSetup& t, int y, int& left, int& right) {
    // Along the row, edge i is e(x) = base + slope × x for pixel x, with
    // base = e at x = 0 and slope = -dy × 16; the pixel is inside when
    // e(x) >= bias.
    int64_t lo = t.x0, hi = t.x1;
    const int64_t py = int64_t{y} * 16 + 8;
    for (const RasterEdge& edge : t.edges) {
        int64_t base = edge.at(8, py);
        int64_t need = edge.bias - base;  // slope × x >= need
        int64_t slope = -edge.dy * 16;
        if (slope > 0) {
            lo = std::max(lo, CeilDiv(need, slope));
        } else if (slope < 0) {
            hi = std::min(hi, FloorDiv(-need, -slope));
        } else if (need > 0) {
            return false;
        }
        if (lo > hi)
            return false;
    }
    left = static_cast<int>(lo);
    right = static_cast<int>(hi);
    return true;
}

SpanWalker::SpanWalker(const TriangleSetup& t) : x0_(t.x0), x1_(t.x1) {
    const int64_t py = int64_t{t.y0} * 16 + 8;
    for (int i = 0; i < 3; ++i) {
        const RasterEdge& edge = t.edges[i];
        Bound& b = bounds_[i];
        int64_t need = edge.bias - edge.at(8, py);  // as in RowSpan
        int64_t step = -edge.dx * 16;               // change of `need` per row
        int64_t slope = -edge.dy * 16;
        int64_t n = need, delta = step;
        if (slope > 0) {
            b.kind = 1;
            b.d = slope;
        } else if (slope < 0) {
            b.kind = -1;
            b.d = -slope;
            n = -need;
            delta = -step;
        } else {
            b.kind = 0;
            b.q = need;
            b.dq = step;
            continue;
        }
        b.q = FloorDiv(n, b.d);
        b.r = n - b.q * b.d;
        b.dq = FloorDiv(delta, b.d);
        b.dr = delta - b.dq * b.d;
    }
}

uint64_t CountCoverage(const TriangleSetup& t) {
    uint64_t count = 0;
    SpanWalker walker(t);
    for (int y = t.y0; y <= t.y1; ++y, walker.Next()) {
        int left = 0, right = 0;
        if (walker.Span(left, right)) {
            count += static_cast<uint64_t>(right - left + 1);
        }
    }
    return count;
}

uint64_t CountCoverage(const TriangleSetup& t, int bandShift, int bandCount, int band) {
    uint64_t count = 0;
    SpanWalker walker(t);
    const int height = 1 << bandShift;
    // Band by band, as CountSampledCoverage: the walker jumps over the
    // rows of the other threads' bands at once.
    int64_t skipped = 0;
    int y = t.y0;
    while (y <= t.y1) {
        const int end = std::min(t.y1, ((y >> bandShift) + 1) * height - 1);
        if (CountingBand(y, bandShift, bandCount) != band) {
            skipped += end + 1 - y;
            y = end + 1;
            continue;
        }
        if (skipped != 0) {
            walker.Skip(skipped);
            skipped = 0;
        }
        for (; y <= end; ++y, walker.Next()) {
            int left = 0, right = 0;
            if (walker.Span(left, right)) {
                count += static_cast<uint64_t>(right - left + 1);
            }
        }
    }
    return count;
}

namespace {

std::atomic<bool> gRowBoundsOnTheirOwn{false};

}  // namespace

void UseRowBoundsOnTheirOwn(bool own) {
    gRowBoundsOnTheirOwn.store(own, std::memory_order_relaxed);
}

SampledRows::SampledRows(const TriangleSetup& t, const uint8_t (*pattern)[3][2]) : t_(t) {
    // A sample at (px, py) twelfths of the pixel has the edge function
    // dx (48 y + 4 py - 3 y0) - dy (48 x + 4 px - 3 x0): three times the
    // centre's (at 6/12) plus dx (4 py - 24) - dy (4 px - 24).
    for (int i = 0; i < 3; ++i) {
        bias_[i] = t.edges[i].bias;
        const int64_t slope = -t.edges[i].dy * 48;
        inverseSlope_[i] = slope != 0 ? 1.0 / static_cast<double>(slope) : 0.0;
    }
    // Edge by edge, the row's six offsets and their extremes in locals:
    // the members' stores would otherwise be read back for each compare.
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < 3; ++i) {
            const RasterEdge& edge = t.edges[i];
            int64_t most = INT64_MIN, least = INT64_MAX;
            for (int column = 0; column < 2; ++column) {
                for (int s = 0; s < 3; ++s) {
                    const uint8_t* point = pattern[column + 2 * row][s];
                    const int64_t offset = edge.dx * (4 * int64_t{point[1]} - 24) -
                                           edge.dy * (4 * int64_t{point[0]} - 24);
                    offset_[row][column][s][i] = offset;
                    most = std::max(most, offset);
                    least = std::min(least, offset);
                }
            }
            mostOutlying_[row][i] = most;
            leastOutlying_[row][i] = least;
        }
    }
    ownBounds_ = gRowBoundsOnTheirOwn.load(std::memory_order_relaxed);
    if (ownBounds_) {
        return;
    }
    // From row to row an edge's need (bias - offset - 3 e(0)) falls by
    // 48 dx, and its n by that times the slope's sign.
    for (int i = 0; i < 3; ++i) {
        const RasterEdge& edge = t.edges[i];
        most_[i] = std::max(mostOutlying_[0][i], mostOutlying_[1][i]);
        least_[i] = std::min(leastOutlying_[0][i], leastOutlying_[1][i]);
        const int64_t slope = -edge.dy * 48;
        divisor_[i] = slope > 0 ? slope : -slope;
        if (slope == 0) {
            continue;
        }
        const int64_t change = slope > 0 ? -48 * edge.dx : 48 * edge.dx;
        stepQ_[i] = FloorDiv(change, divisor_[i]);
        stepR_[i] = change - stepQ_[i] * divisor_[i];
    }
}

void SampledRows::WalkTo(int y) const {
    if (walking_ && y == walked_) {
        return;
    }
    if (walking_ && y == walked_ + 1) {
        for (int i = 0; i < 3; ++i) {
            const int64_t d = divisor_[i];
            if (d == 0) {
                continue;
            }
            for (int k = 0; k < 2; ++k) {
                // r stays in [0, d): r + stepR is below 2d.
                const int64_t r = r_[i][k] + stepR_[i];
                const bool carry = r >= d;
                r_[i][k] = carry ? r - d : r;
                q_[i][k] += stepQ_[i] + (carry ? 1 : 0);
            }
        }
        walked_ = y;
        return;
    }
    const int64_t py = int64_t{y} * 16 + 8;
    for (int i = 0; i < 3; ++i) {
        const int64_t d = divisor_[i];
        if (d == 0) {
            continue;
        }
        const RasterEdge& edge = t_.edges[i];
        const int64_t base = 3 * edge.at(8, py);
        const bool rising = edge.dy < 0;  // slope > 0
        const int64_t extremes[2] = {most_[i], least_[i]};
        for (int k = 0; k < 2; ++k) {
            const int64_t need = edge.bias - extremes[k] - base;
            const int64_t n = rising ? need : -need;
            const int64_t q = FloorDiv(n, d);
            q_[i][k] = q;
            r_[i][k] = n - q * d;
        }
    }
    walked_ = y;
    walking_ = true;
}

bool SampledRows::Bounds(int y, int first, int last, RowBounds& out) const {
    if (ownBounds_) {
        return BoundsOnTheirOwn(y, first, last, out);
    }
    WalkTo(y);
    int64_t low = std::max(first, t_.x0), high = std::min(last, t_.x1);
    int64_t insideLow = low, insideHigh = high;
    for (int i = 0; i < 3; ++i) {
        const RasterEdge& edge = t_.edges[i];
        if (divisor_[i] == 0) {
            // A level edge: the row is inside it or not.
            const int64_t base = 3 * edge.at(8, int64_t{y} * 16 + 8);
            if (edge.bias - most_[i] - base > 0) {
                return false;
            }
            if (edge.bias - least_[i] - base > 0) {
                insideHigh = insideLow - 1;
            }
        } else if (edge.dy < 0) {
            // s x >= need from x = ceil(need / s) on.
            low = std::max(low, q_[i][0] + (r_[i][0] != 0 ? 1 : 0));
            insideLow = std::max(insideLow, q_[i][1] + (r_[i][1] != 0 ? 1 : 0));
        } else {
            // Up to x = floor(-need / -s).
            high = std::min(high, q_[i][0]);
            insideHigh = std::min(insideHigh, q_[i][1]);
        }
    }
    if (low > high) {
        return false;
    }
    out.lo = static_cast<int>(low);
    out.hi = static_cast<int>(high);
    // The quotients may lie far outside the row: the inside bounds are
    // kept within [lo - 1, hi + 1], empty where they were.
    out.insideLo = static_cast<int>(std::clamp(insideLow, low, high + 1));
    out.insideHi = static_cast<int>(std::clamp(insideHigh, low - 1, high));
    return true;
}

bool SampledRows::BoundsOnTheirOwn(int y, int first, int last, RowBounds& out) const {
    // As RowSpan, with each edge's most (or least) outlying sample of the
    // row: a pixel x has that sample inside edge i where
    // 3 e(x) + offset >= bias, e(x) = base + slope × x the centre's edge
    // function.
    int64_t low = std::max(first, t_.x0), high = std::min(last, t_.x1);
    int64_t insideLow = low, insideHigh = high;
    const int64_t py = int64_t{y} * 16 + 8;
    for (int i = 0; i < 3; ++i) {
        const RasterEdge& edge = t_.edges[i];
        const int64_t base = 3 * edge.at(8, py);
        const int64_t slope = -edge.dy * 48;
        auto bound = [&](int64_t offset, int64_t& lo, int64_t& hi) {
            const int64_t need = edge.bias - offset - base;
            if (slope > 0) {
                lo = FirstAtLeast(need, slope, inverseSlope_[i], lo, hi);
            } else if (slope < 0) {
                hi = LastAtLeast(need, slope, inverseSlope_[i], lo, hi);
            } else if (need > 0) {
                hi = lo - 1;
            }
        };
        bound(mostOutlying_[y & 1][i], low, high);
        if (low > high) {
            return false;
        }
        bound(leastOutlying_[y & 1][i], insideLow, insideHigh);
    }
    out.lo = static_cast<int>(low);
    out.hi = static_cast<int>(high);
    // Inside the outer bounds by construction, or empty.
    out.insideLo = static_cast<int>(std::max(insideLow, low));
    out.insideHi = static_cast<int>(std::min(insideHigh, high));
    return true;
}

uint64_t SampledRows::Count(int y, int first, int last) const {
    RowBounds b;
    if (!Bounds(y, first, last, b)) {
        return 0;
    }
    uint64_t count = 0;
    int64_t centre[3], step[3];
    const int64_t(*offset)[3][3] = offset_[y & 1];
    // The pixels outside the inside bounds one by one, the others at once.
    auto tested = [&](int from, int to) {
        Start(y, from, centre, step);
        for (int x = from; x <= to; ++x) {
            count += Mask(offset[x & 1], centre) != 0 ? 1 : 0;
            for (int i = 0; i < 3; ++i) {
                centre[i] += step[i];
            }
        }
    };
    if (b.insideLo > b.insideHi) {
        tested(b.lo, b.hi);
        return count;
    }
    tested(b.lo, b.insideLo - 1);
    tested(b.insideHi + 1, b.hi);
    return count + static_cast<uint64_t>(b.insideHi - b.insideLo + 1);
}

uint64_t CountSampledCoverage(const TriangleSetup& t, const uint8_t (*pattern)[3][2]) {
    uint64_t count = 0;
    const SampledRows rows(t, pattern);
    for (int y = t.y0; y <= t.y1; ++y) {
        count += rows.Count(y, t.x0, t.x1);
    }
    return count;
}

uint64_t CountSampledCoverage(const TriangleSetup& t, const uint8_t (*pattern)[3][2], int bandShift,
                              int bandCount, int band) {
    uint64_t count = 0;
    const SampledRows rows(t, pattern);
    const int height = 1 << bandShift;
    int y = t.y0;
    while (y <= t.y1) {
        // The rest of y's band of rows, counted when it is this thread's.
        const int end = std::min(t.y1, ((y >> bandShift) + 1) * height - 1);
        if (CountingBand(y, bandShift, bandCount) == band) {
            for (int row = y; row <= end; ++row) {
                count += rows.Count(row, t.x0, t.x1);
            }
        }
        y = end + 1;
    }
    return count;
}

void SampleDepths(const TriangleSetup& t, const int64_t (*offset)[3][3],
                  const int64_t (*centre)[kMaxRowPixels], const int* xs, int count,
                  uint32_t (*depth)[kMaxRowPixels]) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2() && SampleDepthsAvx2(t, offset, centre, xs, count, depth)) {
        return;
    }
#endif
    for (int k = 0; k < count; ++k) {
        const int64_t(*sampleOffset)[3] = offset[xs[k] & 1];
        for (int s = 0; s < 3; ++s) {
            double sum = 0.0;
            for (int i = 0; i < 3; ++i) {
                const int64_t e = 3 * centre[i][k] + sampleOffset[s][i];
                sum += static_cast<double>(e) * t.invArea / 3.0 * t.v[i]->z;
            }
            depth[s][k] = StoredDepth(sum);
        }
    }
}

int16_t FlatColourByte(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                       int channel, int component) {
    const float colour = v0.colour[channel][component];
    if (!(v0.invW == v1.invW && v1.invW == v2.invW && v0.invW > 0.0f && std::isfinite(v0.invW))) {
        return -1;
    }
    if (!(colour == v1.colour[channel][component] && colour == v2.colour[channel][component])) {
        return -1;  // also for NaN
    }
    const double value = static_cast<double>(colour) / static_cast<double>(v0.invW);
    if (!(std::fabs(value) < 1.0e6)) {
        return -1;
    }
    const double fraction = value - std::floor(value);
    if (std::fabs(fraction - 0.5) < 1.0e-3) {
        return -1;
    }
    return static_cast<int16_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

void PrepareSpanVertices(const TriangleSetup& t, int texCoords, int colours, SpanVertices& out) {
    out.flatDepth = t.flatDepth;
    out.depth = t.depth;
    out.needsW = false;
    for (int c = 0; c < colours; ++c) {
        for (int n = 0; n < 4; ++n) {
            out.flatColour[c][n] = FlatColourByte(*t.v[0], *t.v[1], *t.v[2], c, n);
            out.needsW = out.needsW || out.flatColour[c][n] < 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        const ScreenVertex& v = *t.v[k];
        auto both = [](double(&pair)[2], float value) { pair[0] = pair[1] = value; };
        both(out.invW[k], v.invW);
        both(out.z[k], v.z);
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                both(out.colour[c][n][k], v.colour[c][n]);
            }
        }
        for (int g = 0; g < texCoords; ++g) {
            for (int n = 0; n < 3; ++n) {
                both(out.texCoord[g][n][k], v.texCoord[g][n]);
            }
        }
    }
    // Equal as bits (a NaN or a zero's sign included): the same weighted
    // sum, so the same q.
    out.sameQ[0] = false;
    for (int g = 1; g < texCoords; ++g) {
        out.sameQ[g] =
            std::memcmp(out.texCoord[g][2], out.texCoord[g - 1][2], sizeof out.texCoord[g][2]) == 0;
    }
    out.unitQ = 0;
    for (int g = 0; g < texCoords; ++g) {
        const double(&q)[3][2] = out.texCoord[g][2];
        if (q[0][0] == 1.0 && q[1][0] == 1.0 && q[2][0] == 1.0) {
            out.unitQ = static_cast<uint8_t>(out.unitQ | 1u << g);
        }
    }
}

#if defined(__SSE2__)
namespace {

// b0 a0 + b1 a1 + b2 a2 for two pixels, summed left to right as Interpolate
// sums; `a` holds each vertex's attribute twice.
[[gnu::always_inline]] inline __m128d Weigh(__m128d w0, __m128d w1, __m128d w2,
                                            const double (*a)[2]) {
    return _mm_add_pd(
        _mm_add_pd(_mm_mul_pd(w0, _mm_load_pd(a[0])), _mm_mul_pd(w1, _mm_load_pd(a[1]))),
        _mm_mul_pd(w2, _mm_load_pd(a[2])));
}

// Coordinate g (s/q, t/q) of pixels i and i + 1 into planes. Both slots
// are written even when only pixel i is wanted: the planes have kSpan and
// i is even, so the partner's slot exists and holds nothing of use.
[[gnu::always_inline]] inline void CoordsOfPair(const SpanVertices& v, __m128d w0, __m128d w1,
                                                __m128d w2, int g, int i,
                                                float (*coords)[2][kSpan]) {
    __m128d s = Weigh(w0, w1, w2, v.texCoord[g][0]);
    __m128d tt = Weigh(w0, w1, w2, v.texCoord[g][1]);
    __m128d q = Weigh(w0, w1, w2, v.texCoord[g][2]);
    const __m128d zeroQ = _mm_cmpeq_pd(q, _mm_setzero_pd());
    q = _mm_or_pd(_mm_andnot_pd(zeroQ, q), _mm_and_pd(zeroQ, _mm_set1_pd(1.0)));
    // s of both pixels, then t of both.
    const __m128 st =
        _mm_movelh_ps(_mm_cvtpd_ps(_mm_div_pd(s, q)), _mm_cvtpd_ps(_mm_div_pd(tt, q)));
    _mm_storel_pi(reinterpret_cast<__m64*>(coords[g][0] + i), st);
    _mm_storeh_pi(reinterpret_cast<__m64*>(coords[g][1] + i), st);
}

}  // namespace
#endif

void InterpolateSpan(const TriangleSetup& t, const SpanVertices& v, const double* const* b,
                     int count, int texCoords, int colours, Fragment* fragments,
                     const SpanPlanes& planes) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2()) {
        InterpolateSpanAvx2(v, b, count, texCoords, colours, fragments, planes);
        return;
    }
#endif
#if defined(__SSE2__)
    (void)t;
    for (int i = 0; i < count; i += 2) {
        const __m128d w0 = _mm_loadu_pd(b[0] + i);
        const __m128d w1 = _mm_loadu_pd(b[1] + i);
        const __m128d w2 = _mm_loadu_pd(b[2] + i);
        const int pair = std::min(2, count - i);
        __m128d w = _mm_setzero_pd();
        if (v.needsW) {
            const __m128d invW = Weigh(w0, w1, w2, v.invW);
            w = _mm_and_pd(_mm_div_pd(_mm_set1_pd(1.0), invW),
                           _mm_cmpneq_pd(invW, _mm_setzero_pd()));
        }
        if (planes.depth || planes.fragments) {
            alignas(16) double z[2];
            _mm_store_pd(z, Weigh(w0, w1, w2, v.z));
            span_lanes::StoreDepths(v, z, i, pair, planes, fragments);
        }
        for (int c = 0; c < colours; ++c) {
            __m128 narrow[4];
            for (int n = 0; n < 4; ++n) {
                narrow[n] = _mm_cvtpd_ps(_mm_mul_pd(Weigh(w0, w1, w2, v.colour[c][n]), w));
            }
            // Components 0, 1 and 2, 3, each for both pixels.
            alignas(16) int32_t bytes[2][4];
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes[0]),
                            span_lanes::InterpolatedBytes(_mm_movelh_ps(narrow[0], narrow[1])));
            _mm_store_si128(reinterpret_cast<__m128i*>(bytes[1]),
                            span_lanes::InterpolatedBytes(_mm_movelh_ps(narrow[2], narrow[3])));
            for (int k = 0; k < pair; ++k) {
                for (int n = 0; n < 4; ++n) {
                    const int16_t flat = v.flatColour[c][n];
                    planes.colour[c][n][i + k] =
                        static_cast<uint8_t>(flat >= 0 ? flat : bytes[n / 2][(n & 1) * 2 + k]);
                }
                if (planes.fragments) {
                    for (int n = 0; n < 4; ++n) {
                        fragments[i + k].colour[c][n] = planes.colour[c][n][i + k];
                    }
                }
            }
        }
        for (int g = 0; g < texCoords; ++g) {
            CoordsOfPair(v, w0, w1, w2, g, i, planes.texCoord);
            if (planes.fragments) {
                span_lanes::CoordsToFragments(planes, g, i, pair, fragments);
            }
        }
    }
#else
    (void)v;
    for (int i = 0; i < count; ++i) {
        const double weights[3] = {b[0][i], b[1][i], b[2][i]};
        Fragment own;
        Fragment& f = planes.fragments ? fragments[i] : own;
        Interpolate(t, weights, texCoords, colours, true, f, f.texCoord);
        if (planes.depth) {
            planes.depth[i] = f.z;
        }
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                planes.colour[c][n][i] = f.colour[c][n];
            }
        }
        for (int g = 0; g < texCoords; ++g) {
            planes.texCoord[g][0][i] = f.texCoord[g][0];
            planes.texCoord[g][1][i] = f.texCoord[g][1];
        }
    }
#endif
}

void InterpolateCoordsSpan(const TriangleSetup& t, const SpanVertices& v, const double* const* b,
                           const double offset[3], int count, int texCoords,
                           float (*coords)[2][kSpan]) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2()) {
        InterpolateCoordsSpanAvx2(v, b, offset, count, texCoords, coords);
        return;
    }
#endif
#if defined(__SSE2__)
    (void)t;
    const __m128d o0 = _mm_set1_pd(offset[0]), o1 = _mm_set1_pd(offset[1]),
                  o2 = _mm_set1_pd(offset[2]);
    for (int i = 0; i < count; i += 2) {
        const __m128d w0 = _mm_add_pd(_mm_loadu_pd(b[0] + i), o0);
        const __m128d w1 = _mm_add_pd(_mm_loadu_pd(b[1] + i), o1);
        const __m128d w2 = _mm_add_pd(_mm_loadu_pd(b[2] + i), o2);
        for (int g = 0; g < texCoords; ++g) {
            CoordsOfPair(v, w0, w1, w2, g, i, coords);
        }
    }
#else
    (void)v;
    Fragment f;
    for (int i = 0; i < count; ++i) {
        const double weights[3] = {b[0][i] + offset[0], b[1][i] + offset[1], b[2][i] + offset[2]};
        Interpolate(t, weights, texCoords, 0, false, f, f.texCoord);
        for (int g = 0; g < texCoords; ++g) {
            coords[g][0][i] = f.texCoord[g][0];
            coords[g][1][i] = f.texCoord[g][1];
        }
    }
#endif
}

}  // namespace gx
