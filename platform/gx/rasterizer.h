#pragma once

// The rasteriser: triangles in screen space with 1/16-pixel vertex
// precision, sampled at pixel centres with a top-left fill rule, so two
// triangles sharing an edge cover every pixel exactly once. Attributes are
// interpolated perspective-correctly; depth linearly in screen space.
//
// Coverage is exact integer arithmetic: each row's covered span comes from
// the three edge functions directly, so the pixels a triangle covers can be
// counted without shading them, and any subset of rows can be shaded on its
// own (the rows of one band of the frame buffer) with the very same result.

#include <algorithm>
#include <cstdint>

#include "gx/clipper.h"
#include "gx/gpu_state.h"

namespace gx {

struct Fragment {
    int x = 0, y = 0;  // screen pixel
    uint32_t z = 0;
    uint8_t colour[2][4] = {};
    float texCoord[8][2] = {};  // s/q, t/q
    // Texture coordinates one pixel right and one pixel down, for LOD.
    float texCoordRight[8][2] = {};
    float texCoordDown[8][2] = {};
};

struct RasterBounds {
    int left = 0, top = 0, right = 0, bottom = 0;  // inclusive screen pixels
};

enum class Winding { Front, Back, Degenerate };

// Front faces are clockwise on screen (y down).
Winding WindingOf(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);

// A vertex's screen position in 1/16 pixels (Fixed16 of x and y), made
// once for every triangle that shares the vertex; `nan` when either
// coordinate is not a number (the triangles touching it are not drawn).
struct FixedPosition {
    int64_t x = 0, y = 0;
    bool nan = true;
};
FixedPosition FixedOf(const ScreenVertex& v);
// A triangle's vertices' fixed positions in its vertices' order, and twice
// its signed area from them: what WindingOf and SetUpTriangle both start
// from, for a triangle whose winding decides whether it is set up.
struct FixedTriangle {
    int64_t x[3] = {}, y[3] = {};
    int64_t area = 0;
    bool nan = true;
};
FixedTriangle FixedTriangleOf(const FixedPosition& a, const FixedPosition& b,
                              const FixedPosition& c);
// WindingOf(a, b, c) of the triangle `fixed` was made from.
Winding WindingOf(const FixedTriangle& fixed);

// One edge in 1/16 pixels: e(px, py) = dx (py - y0) - dy (px - x0); a pixel
// centre is inside when e - bias >= 0 for all three edges.
struct RasterEdge {
    int64_t x0, y0, dx, dy;
    int64_t bias;  // 0 for top and left edges, 1 otherwise (excludes ties)
    int64_t at(int64_t px, int64_t py) const { return dx * (py - y0) - dy * (px - x0); }
};

// A triangle ready to rasterise: counter-clockwise vertex order fixed, its
// edges and the box of candidate pixels inside the bounds.
struct TriangleSetup {
    const ScreenVertex* v[3] = {};
    RasterEdge edges[3] = {};  // edge i is opposite vertex i
    int x0 = 0, x1 = -1, y0 = 0, y1 = -1;
    double invArea = 0.0;
    double stepX[3] = {}, stepY[3] = {};  // barycentric steps per pixel
    // Whether the three vertices share one depth, and that depth as stored:
    // every pixel of such a triangle has it exactly. The weighted sum of
    // three equal depths rounds it a unit either way, so a surface drawn
    // again at its own depth would pass an equal test on only some pixels.
    bool flatDepth = false;
    uint32_t depth = 0;
};

// The most pixels of a row inside the frame buffer.
constexpr int kMaxRowPixels = 640;

// A screen coordinate in 1/16 pixels, rounded to the nearest with halves
// away from zero, as std::lround rounds. The clamp keeps the value within
// 2^28, where a double holds the coordinate, its whole part and their
// difference exactly, so the remainder decides the rounding without the
// library call. Callers reject NaN coordinates before this; one that came
// anyway would land on the clamp's low end rather than convert undefined.
inline int64_t Fixed16(float v) {
    const float clamped = v >= -1.0e7f ? (v <= 1.0e7f ? v : 1.0e7f) : -1.0e7f;
    const double value = static_cast<double>(clamped) * 16.0;
    const auto whole = static_cast<int64_t>(value);  // toward zero
    const double rest = value - static_cast<double>(whole);
    return whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0);
}

// A depth as the frame buffer stores it: truncated into 24 bits.
inline uint32_t StoredDepth(double z) {
    return static_cast<uint32_t>(std::clamp(z, 0.0, 16777215.0));
}

// False when the triangle is degenerate or covers no pixel of the bounds.
// With `samples` (the anti-aliased format) the box holds every pixel the
// triangle's vertices reach, since a sample may be inside where the pixel's
// centre is not.
bool SetUpTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   const RasterBounds& bounds, TriangleSetup& out, bool samples = false);
// The same from the fixed positions of a, b and c made already.
bool SetUpTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                   const FixedTriangle& fixed, const RasterBounds& bounds, TriangleSetup& out,
                   bool samples = false);

// The covered pixels of the box's rows, top to bottom. The bound each edge
// puts on a row is a quotient that moves by a fixed step from row to row;
// the walker keeps quotient and remainder, so a row costs no division.
class SpanWalker {
public:
    explicit SpanWalker(const TriangleSetup& t);
    // The covered pixels [left, right] of the current row; false when none.
    bool Span(int& left, int& right) const {
        int64_t lo = x0_, hi = x1_;
        for (const Bound& b : bounds_) {
            if (b.kind > 0) {
                lo = std::max(lo, b.q + (b.r != 0 ? 1 : 0));
            } else if (b.kind < 0) {
                hi = std::min(hi, b.q);
            } else if (b.q > 0) {
                return false;
            }
        }
        if (lo > hi)
            return false;
        left = static_cast<int>(lo);
        right = static_cast<int>(hi);
        return true;
    }
    // Moves `rows` rows down at once (rows >= 0): where Next would be after
    // as many calls, with a division per edge instead of a step per row.
    void Skip(int64_t rows) {
        for (Bound& b : bounds_) {
            b.q += rows * b.dq;
            if (b.kind == 0) {
                continue;
            }
            b.r += rows * b.dr;
            if (b.r >= b.d) {
                b.q += b.r / b.d;
                b.r %= b.d;
            }
        }
    }
    // Moves to the next row.
    void Next() {
        for (Bound& b : bounds_) {
            if (b.kind == 0) {
                b.q += b.dq;
                continue;
            }
            b.q += b.dq;
            b.r += b.dr;
            if (b.r >= b.d) {
                b.r -= b.d;
                b.q += 1;
            }
        }
    }

private:
    // kind > 0: x >= ceil(n / d) (q = floor(n / d), r = n mod d);
    // kind < 0: x <= floor(n / d); kind 0: the row is empty when q > 0.
    struct Bound {
        int kind = 0;
        int64_t q = 0, r = 0, d = 1, dq = 0, dr = 0;
    };
    Bound bounds_[3];
    int64_t x0_ = 0, x1_ = -1;
};

// The covered pixels [left, right] of row y (inside the box); false when the
// row has none.
bool RowSpan(const TriangleSetup& t, int y, int& left, int& right);

// Pixels the triangle covers.
uint64_t CountCoverage(const TriangleSetup& t);

// Which of `bandCount` threads counts row y: bands of 1 << bandShift rows
// dealt out in turn, every row (above the screen too) to exactly one.
inline int CountingBand(int y, int bandShift, int bandCount) {
    return ((y >> bandShift) % bandCount + bandCount) % bandCount;
}

// The anti-aliased format: which of pixel (x, y)'s three samples, at
// `points` in twelfths of a pixel, the triangle covers (bit s for sample
// s), with each sample's edge functions in 1/48 pixel in e[s]. The edge
// functions are three times the 1/16-pixel ones, so a sample exactly on an
// edge is inside only for top and left edges, as a pixel centre is.
inline uint32_t SampleCoverage(const TriangleSetup& t, int x, int y, const uint8_t (*points)[2],
                               int64_t (*e)[3]) {
    uint32_t mask = 0;
    for (int s = 0; s < 3; ++s) {
        const int64_t px = int64_t{x} * 48 + 4 * points[s][0];
        const int64_t py = int64_t{y} * 48 + 4 * points[s][1];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            const RasterEdge& edge = t.edges[i];
            e[s][i] = edge.dx * (py - 3 * edge.y0) - edge.dy * (px - 3 * edge.x0);
            inside = inside && (e[s][i] > 0 || (e[s][i] == 0 && edge.bias == 0));
        }
        mask |= inside ? 1u << s : 0u;
    }
    return mask;
}

// SampledRows works out each row's bounds on their own, from the row's
// own samples' extremes (the way before; for the tests and the
// benchmarks). Read at construction.
void UseRowBoundsOnTheirOwn(bool own);

// The anti-aliased format's rows: the pixels of a row with a sample inside
// the triangle, the samples at `pattern[(x & 1) + 2 (y & 1)]`, with the same
// coverage and edge functions as SampleCoverage. A row's pixels are looked
// at only between bounds where the three edges' most outlying samples of
// the triangle's rows could be inside, and between the bounds where even
// the least outlying ones are inside every pixel has all three; elsewhere
// each sample's edge functions step from pixel to pixel. Each bound is a
// quotient kept with its remainder: a row taken right after the row
// before steps them (no division), any other row divides afresh. A raster
// thread takes a small triangle's rows of its band one after the other.
class SampledRows {
public:
    SampledRows(const TriangleSetup& t, const uint8_t (*pattern)[3][2]);
    SampledRows(const SampledRows&) = delete;
    SampledRows& operator=(const SampledRows&) = delete;
    // Calls pixel(x, mask, centre) for each pixel x of row y inside the
    // triangle's box and [first, last] with a sample inside: `mask` as
    // SampleCoverage gives it (never 0), `centre` the three edge functions
    // at the pixel's centre (in 1/16 pixel, as ForEachRowSpan's).
    template <typename Pixel>
    void Row(int y, int first, int last, Pixel&& pixel) const {
        RowBounds b;
        if (!Bounds(y, first, last, b)) {
            return;
        }
        int64_t centre[3], step[3];
        Start(y, b.lo, centre, step);
        const int64_t(*offset)[3][3] = offset_[y & 1];
        for (int x = b.lo; x <= b.hi; ++x) {
            const uint32_t mask =
                x >= b.insideLo && x <= b.insideHi ? 7u : Mask(offset[x & 1], centre);
            if (mask != 0) {
                pixel(x, mask, static_cast<const int64_t*>(centre));
            }
            for (int i = 0; i < 3; ++i) {
                centre[i] += step[i];
            }
        }
    }
    // Row's pixels straight into a row's arrays, each pixel's attribute
    // weights its centre's edge functions times `invArea` (as a caller of
    // Row would make them, without keeping the edge functions): where no
    // sample's depth is needed. Returns how many pixels it wrote.
    int RowWeights(int y, int first, int last, double invArea, int* xs, uint8_t* masks,
                   double (*weights)[kMaxRowPixels]) const {
        RowBounds b;
        if (!Bounds(y, first, last, b)) {
            return 0;
        }
        int64_t centre[3], step[3];
        Start(y, b.lo, centre, step);
        const int64_t(*offset)[3][3] = offset_[y & 1];
        int n = 0;
        const auto put = [&](int x, uint32_t mask) {
            xs[n] = x;
            masks[n] = static_cast<uint8_t>(mask);
            for (int i = 0; i < 3; ++i) {
                weights[i][n] = static_cast<double>(centre[i]) * invArea;
            }
            ++n;
        };
        int x = b.lo;
        for (; x <= b.hi && x < b.insideLo; ++x) {
            if (const uint32_t mask = Mask(offset[x & 1], centre); mask != 0) {
                put(x, mask);
            }
            for (int i = 0; i < 3; ++i) {
                centre[i] += step[i];
            }
        }
        // Every sample inside: no masks to make.
        for (; x <= b.hi && x <= b.insideHi; ++x) {
            put(x, 7u);
            for (int i = 0; i < 3; ++i) {
                centre[i] += step[i];
            }
        }
        for (; x <= b.hi; ++x) {
            if (const uint32_t mask = Mask(offset[x & 1], centre); mask != 0) {
                put(x, mask);
            }
            for (int i = 0; i < 3; ++i) {
                centre[i] += step[i];
            }
        }
        return n;
    }
    // How many pixels Row would call for.
    uint64_t Count(int y, int first, int last) const;
    // Sample s's edge functions e[s][i] (in 1/48 pixel, as SampleCoverage's)
    // at pixel x of row y from its centre's.
    void SampleEdges(int y, int x, const int64_t* centre, int64_t (*e)[3]) const {
        for (int s = 0; s < 3; ++s) {
            for (int i = 0; i < 3; ++i) {
                e[s][i] = 3 * centre[i] + offset_[y & 1][x & 1][s][i];
            }
        }
    }
    // What SampleEdges adds to three times the centre's: [x & 1][s][i].
    const int64_t (*Offsets(int y) const)[3][3] { return offset_[y & 1]; }

private:
    struct RowBounds {
        int lo = 0, hi = -1;              // pixels that may have a sample inside
        int insideLo = 0, insideHi = -1;  // pixels with all three inside
    };
    bool Bounds(int y, int first, int last, RowBounds& out) const;
    // The way before: from the row's own extremes, by the quotients'
    // estimates (UseRowBoundsOnTheirOwn).
    bool BoundsOnTheirOwn(int y, int first, int last, RowBounds& out) const;
    // Each slanting or upright edge's bounds at row y, from scratch or
    // stepped from the row before.
    void WalkTo(int y) const;
    void Start(int y, int x, int64_t centre[3], int64_t step[3]) const {
        const int64_t py = int64_t{y} * 16 + 8, px = int64_t{x} * 16 + 8;
        for (int i = 0; i < 3; ++i) {
            centre[i] = t_.edges[i].at(px, py);
            step[i] = -t_.edges[i].dy * 16;
        }
    }
    // Every comparison made (no early exit): a branch per sample and edge
    // costs more than the compares it would skip.
    uint32_t Mask(const int64_t (*offset)[3], const int64_t centre[3]) const {
        const int64_t c0 = 3 * centre[0], c1 = 3 * centre[1], c2 = 3 * centre[2];
        uint32_t mask = 0;
        for (int s = 0; s < 3; ++s) {
            const uint32_t inside = static_cast<uint32_t>(c0 + offset[s][0] >= bias_[0]) &
                                    static_cast<uint32_t>(c1 + offset[s][1] >= bias_[1]) &
                                    static_cast<uint32_t>(c2 + offset[s][2] >= bias_[2]);
            mask |= inside << s;
        }
        return mask;
    }

    const TriangleSetup& t_;
    // Every array is written at construction before it is read (the walk's
    // and the own bounds' members only for their way): none is cleared for
    // each triangle.
    int64_t bias_[3];
    double inverseSlope_[3];  // 1 / (-dy × 48) of each edge, 0 for a level one
    // Sample s's edge function i less three times the pixel centre's, by
    // the row's and the column's parity: [y & 1][x & 1][s][i].
    int64_t offset_[2][2][3][3];
    // The largest and the smallest of them over a row's samples, by the
    // row's parity.
    int64_t mostOutlying_[2][3];
    int64_t leastOutlying_[2][3];
    // The walk of the bounds (one thread's: a SampledRows is not shared):
    // for edge i whose slope s = -dy × 48 is not 0 and its most outlying
    // samples (k = 0) or its least (k = 1), n = need where s > 0 (the
    // least x with s x >= need is the ceiling of n / s) and -need where
    // s < 0 (the greatest such x is the floor of n / -s), kept as the
    // quotient q_[i][k] and remainder r_[i][k] by |s| at row `walked_`,
    // with the quotient and remainder of n's change from row to row (a
    // division each, at construction). The extremes are those of both
    // row parities' samples.
    bool ownBounds_ = false;
    int64_t most_[3], least_[3];
    int64_t divisor_[3];  // |s|, 0 for a level edge
    int64_t stepQ_[3], stepR_[3];
    mutable int walked_ = 0;
    mutable bool walking_ = false;
    mutable int64_t q_[3][2], r_[3][2];
};

// The depths of `count` pixels' three samples in the anti-aliased format,
// as the reference sums them (the edge functions weighed by invArea / 3):
// pixel k lies at column xs[k] of a row whose SampledRows::Offsets are
// `offset`, with centre edge functions centre[i][k]; depth[s][k] gets sample
// s's. The AVX2 form (rasterizer_avx2.cpp, processors with AVX2 only) gives
// the same depths four pixels at a time, or false (nothing done) when the
// edge functions are too large for its exact conversion.
void SampleDepths(const TriangleSetup& t, const int64_t (*offset)[3][3],
                  const int64_t (*centre)[kMaxRowPixels], const int* xs, int count,
                  uint32_t (*depth)[kMaxRowPixels]);
bool SampleDepthsAvx2(const TriangleSetup& t, const int64_t (*offset)[3][3],
                      const int64_t (*centre)[kMaxRowPixels], const int* xs, int count,
                      uint32_t (*depth)[kMaxRowPixels]);

// Pixels of a triangle set up with `samples` that have a sample inside it,
// the samples at `pattern[(x & 1) + 2 (y & 1)]`.
uint64_t CountSampledCoverage(const TriangleSetup& t, const uint8_t (*pattern)[3][2]);

// The counts of the rows one thread of `bandCount` counts (CountingBand):
// the counts of all the threads add up to the whole triangle's.
uint64_t CountCoverage(const TriangleSetup& t, int bandShift, int bandCount, int band);
uint64_t CountSampledCoverage(const TriangleSetup& t, const uint8_t (*pattern)[3][2], int bandShift,
                              int bandCount, int band);

inline uint8_t InterpolatedByte(float v) {
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

// Interpolates the attributes at barycentric weights `b` into `f`: depth
// and colours when `full`, and the texture coordinates into `coords`.
inline void Interpolate(const TriangleSetup& t, const double b[3], int texCoords, int colours,
                        bool full, Fragment& f, float (*coords)[2]) {
    const ScreenVertex& v0 = *t.v[0];
    const ScreenVertex& v1 = *t.v[1];
    const ScreenVertex& v2 = *t.v[2];
    double invW = b[0] * v0.invW + b[1] * v1.invW + b[2] * v2.invW;
    double w = invW != 0.0 ? 1.0 / invW : 0.0;
    if (full) {
        f.z = t.flatDepth ? t.depth : StoredDepth(b[0] * v0.z + b[1] * v1.z + b[2] * v2.z);
        for (int c = 0; c < colours; ++c) {
            for (int i = 0; i < 4; ++i) {
                double value =
                    (b[0] * v0.colour[c][i] + b[1] * v1.colour[c][i] + b[2] * v2.colour[c][i]) * w;
                f.colour[c][i] = InterpolatedByte(static_cast<float>(value));
            }
        }
    }
    for (int g = 0; g < texCoords; ++g) {
        double s = b[0] * v0.texCoord[g][0] + b[1] * v1.texCoord[g][0] + b[2] * v2.texCoord[g][0];
        double tt = b[0] * v0.texCoord[g][1] + b[1] * v1.texCoord[g][1] + b[2] * v2.texCoord[g][1];
        double q = b[0] * v0.texCoord[g][2] + b[1] * v1.texCoord[g][2] + b[2] * v2.texCoord[g][2];
        if (q == 0.0)
            q = 1.0;
        coords[g][0] = static_cast<float>(s / q);
        coords[g][1] = static_cast<float>(tt / q);
    }
}

// A triangle's vertex attributes as doubles, each twice: the two halves of
// a register that interpolates two pixels at once.
struct SpanVertices {
    alignas(16) double invW[3][2];
    alignas(16) double z[3][2];
    alignas(16) double colour[2][4][3][2];
    alignas(16) double texCoord[8][3][3][2];
    bool flatDepth = false;  // as TriangleSetup's
    uint32_t depth = 0;
    // A colour component's byte at every covered pixel, or -1 (see
    // FlatColourByte); needsW: some component is not flat.
    int16_t flatColour[2][4] = {};
    bool needsW = true;
    // Whether coordinate g's q is coordinate g - 1's at all three vertices
    // (bit for bit): its s/q and t/q then divide by the same q.
    bool sameQ[8] = {};
    // Bit g set when coordinate g's q is 1 at all three vertices (an
    // orthographic draw's plain coordinates): its weighted q is the sum of
    // the weights.
    uint8_t unitQ = 0;
};

// The byte every covered pixel's colour component gets when the three
// vertices share `colour` (premultiplied by invW) and `invW`, or -1 when
// that is not certain. The interpolation then weighs three equal values
// with weights of one sign that sum to 1 and divides by three equal ones
// weighed the same: colour / invW within a few units in the last place of
// a double, and the rounding to a byte only depends on that error within
// a thousandth of a half.
int16_t FlatColourByte(const ScreenVertex& v0, const ScreenVertex& v1, const ScreenVertex& v2,
                       int channel, int component);
void PrepareSpanVertices(const TriangleSetup& t, int texCoords, int colours, SpanVertices& out);

// Interpolate with `full` for `count` fragments at once, from their
// barycentric weights b[k][i]: the same arithmetic, two pixels at a time in
// SSE2 (one at a time elsewhere). Each row of `b` holds SpanGroups(count)
// valid entries (those past `count` any finite weights). The
// colours and texture coordinates go to planes by channel (or coordinate)
// and component, pixel i at index i, and the depths to `depth` (when not
// null); the fragments get all of them when `fragments` is set and are not
// touched otherwise. The planes have kSpan slots: those past `count` get
// values of no use.
struct SpanPlanes {
    uint8_t (*colour)[4][kSpan];  // [channel][component][pixel]
    float (*texCoord)[2][kSpan];  // [coordinate][s, t][pixel]
    bool fragments = true;
    uint32_t* depth = nullptr;  // [pixel]
};
void InterpolateSpan(const TriangleSetup& t, const SpanVertices& v, const double* const* b,
                     int count, int texCoords, int colours, Fragment* fragments,
                     const SpanPlanes& planes);

// The texture coordinates (s/q, t/q) of `count` pixels at the weights b[k][i]
// + offset[k] (a neighbour one pixel right or down, for the level of
// detail), as Interpolate computes them, into planes [coordinate][s, t][pixel].
void InterpolateCoordsSpan(const TriangleSetup& t, const SpanVertices& v, const double* const* b,
                           const double offset[3], int count, int texCoords,
                           float (*coords)[2][kSpan]);

// The two above four pixels at a time in AVX (rasterizer_avx2.cpp), for
// processors with AVX2 only (UseAvx2): the same results.
void InterpolateSpanAvx2(const SpanVertices& v, const double* const* b, int count, int texCoords,
                         int colours, Fragment* fragments, const SpanPlanes& planes);
void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double* const* b,
                               const double offset[3], int count, int texCoords,
                               float (*coords)[2][kSpan]);
// The same for the coordinates g < texCoords whose bit 1 << g is set in
// `wanted` only (a draw whose level of detail reads a later coordinate
// alone): the other coordinates' planes are left as they were.
void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double* const* b,
                               const double offset[3], int count, int texCoords, unsigned wanted,
                               float (*coords)[2][kSpan]);
// The two above eight pixels at a time in AVX-512 (rasterizer_avx512.cpp),
// with the coordinates equal to the one before (`repeats`) and those whose
// q is 1 at every vertex (`unitQ`) found already: the AVX2 forms hand their
// spans to them where WideInterpolation says so.
void InterpolateSpanAvx512(const SpanVertices& v, const double* const* b, int count, int texCoords,
                           int colours, Fragment* fragments, const SpanPlanes& planes,
                           unsigned repeats, unsigned unitQ);
void InterpolateCoordsSpanAvx512(const SpanVertices& v, const double* const* b,
                                 const double offset[3], int count, int texCoords, unsigned wanted,
                                 float (*coords)[2][kSpan], unsigned repeats, unsigned unitQ);
// Whether the processor runs those and UseAvx2Interpolation(false) holds.
bool WideInterpolation();
// With `each`, the two above work out a coordinate equal to the one before
// it again instead of taking its quotients (the way before, for tests and
// benchmarks; rasterizer_avx2.cpp).
void UseEachCoordinateAvx2(bool each);
// With `divided`, the two above weigh and divide a coordinate whose q is 1
// at every vertex as any other (the way before, for tests and benchmarks;
// rasterizer_avx2.cpp), instead of taking 2 - q for its reciprocal.
void UseDividedUnitQAvx2(bool divided);

// The early depth test of a row's pixels first..last in AVX2, four at a
// time, as the scalar loop does it: each pixel's barycentric weights are
// e[k] × invArea (e stepping by `step` from pixel to pixel, at `first` on
// entry), its depth their sum over the vertices' depths, compared by
// `function` with depthRow[x - offsetX] and written there when `update`.
// The passing pixels' x go to xs and their weights to b[k], in order;
// returns how many passed, or -1 (nothing done) when the edge functions
// are too large for the exact conversion the vector form uses.
int EarlyDepthRowAvx2(const TriangleSetup& t, const int64_t e[3], const int64_t step[3], int first,
                      int last, uint8_t function, bool update, uint32_t* depthRow, int offsetX,
                      int* xs, double (*b)[kMaxRowPixels]);

// The same eight pixels at a time in AVX-512 (rasterizer_avx512.cpp), for a
// function other than 0 and edge functions the caller found within the
// exact conversion's bounds: EarlyDepthRowAvx2 hands its rows to it where
// WideDepthRows says so (the processor runs it and UseAvx2DepthRows(false)
// holds).
int EarlyDepthRowAvx512(const TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                        int first, int last, uint8_t function, bool update, uint32_t* depthRow,
                        int offsetX, int* xs, double (*b)[kMaxRowPixels]);
bool WideDepthRows();

// Calls `row(y, left, right, e, step)` for every row y with covered pixels
// [left, right] and `(y >> bandShift) % bandCount == band`, top to bottom:
// e holds the three edge functions at the row's first pixel, step what
// each changes by from one pixel to the next.
template <typename Row>
void ForEachRowSpan(const TriangleSetup& t, int bandShift, int bandCount, int band, Row&& row) {
    SpanWalker walker(t);
    // Band by band: a band's rows are all one thread's or none, and the
    // walker jumps over the others' at once.
    int64_t skipped = 0;
    int y = t.y0;
    while (y <= t.y1) {
        int end = t.y1;
        if (bandCount > 1) {
            end = std::min(t.y1, (((y >> bandShift) + 1) << bandShift) - 1);
            if (((y >> bandShift) % bandCount) != band) {
                skipped += end + 1 - y;
                y = end + 1;
                continue;
            }
        }
        if (skipped != 0) {
            walker.Skip(skipped);
            skipped = 0;
        }
        for (; y <= end; ++y, walker.Next()) {
            int left = 0, right = 0;
            if (!walker.Span(left, right)) {
                continue;
            }
            const int64_t py = int64_t{y} * 16 + 8;
            const int64_t px0 = int64_t{left} * 16 + 8;
            int64_t e[3];
            int64_t step[3];
            for (int i = 0; i < 3; ++i) {
                e[i] = t.edges[i].at(px0, py);
                step[i] = -t.edges[i].dy * 16;
            }
            row(y, left, right, e, step);
        }
    }
}

// Calls `emit(const Fragment&)` for every covered pixel of the rows y with
// `(y >> bandShift) % bandCount == band`. `texCoords` and `colours` are the
// numbers of texture coordinates and colour channels to interpolate (the
// others read zero); `derivatives` also fills the neighbour coordinates.
template <typename Emit>
void RasterizeRows(const TriangleSetup& t, int texCoords, int colours, bool derivatives,
                   int bandShift, int bandCount, int band, Emit&& emit) {
    Fragment f;
    ForEachRowSpan(
        t, bandShift, bandCount, band,
        [&](int y, int left, int right, int64_t* e, const int64_t* step) {
            f.y = y;
            for (int x = left; x <= right; ++x) {
                double b[3] = {static_cast<double>(e[0]) * t.invArea,
                               static_cast<double>(e[1]) * t.invArea,
                               static_cast<double>(e[2]) * t.invArea};
                f.x = x;
                Interpolate(t, b, texCoords, colours, true, f, f.texCoord);
                if (derivatives) {
                    double right1[3] = {b[0] + t.stepX[0], b[1] + t.stepX[1], b[2] + t.stepX[2]};
                    double down[3] = {b[0] + t.stepY[0], b[1] + t.stepY[1], b[2] + t.stepY[2]};
                    Interpolate(t, right1, texCoords, colours, false, f, f.texCoordRight);
                    Interpolate(t, down, texCoords, colours, false, f, f.texCoordDown);
                }
                emit(static_cast<const Fragment&>(f));
                for (int i = 0; i < 3; ++i) {
                    e[i] += step[i];
                }
            }
        });
}

}  // namespace gx
