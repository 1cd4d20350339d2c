// SampleDecoded eight points at a time in AVX2: the texel coordinates and
// weights in packed floats in the SSE2 version's operation order, the four
// texels of each point loaded along their rows where the eight points lie
// close together on one row (else gathered), and the filter in 16-bit
// lanes, so the same bytes. The filter splits each texel's components into
// two words per 32-bit lane (r and b, g and a), so a point's weight needs
// no unpacking, and lerps by one rounding multiply: a + (((b - a) w 2^7 +
// 2^14) >> 15) is (a (256 - w) + b w + 128) >> 8 for every a, b and w in
// 0..255. The former filter (each half of the points widened, two
// multiplies a lerp) stays as SampleDecodedWordsAvx2 to measure and check
// against. Only this file is compiled for AVX2 (below the target pragma);
// texture_sampler.cpp calls it only when UseAvx2.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "gx/texture_sampler.h"
#include "gx/texture_sampler_avx2.h"

#if defined(__x86_64__) && defined(__GNUC__)
// Clang takes the target as an attribute of every function below, GCC as a
// pragma; both leave the code above (and the headers it included) alone.
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#endif

namespace gx {

namespace {

using Floats = __m256;
using Ints = __m256i;

inline Ints SelectInt(Ints mask, Ints yes, Ints no) {
    return _mm256_blendv_epi8(no, yes, mask);
}

// Not finite (x - x is not zero): 0.
inline Floats FiniteOrZero(Floats v) {
    return _mm256_and_ps(v, _mm256_cmp_ps(_mm256_sub_ps(v, v), _mm256_setzero_ps(), _CMP_EQ_OQ));
}

// The clamp to ±1e6, then floor: truncation, one less where it went up.
inline Ints SafeFloor(Floats& u) {
    u = FiniteOrZero(u);
    u = _mm256_min_ps(_mm256_max_ps(u, _mm256_set1_ps(-1.0e6f)), _mm256_set1_ps(1.0e6f));
    const Ints truncated = _mm256_cvttps_epi32(u);
    const Floats above = _mm256_cmp_ps(_mm256_cvtepi32_ps(truncated), u, _CMP_GT_OQ);
    return _mm256_add_epi32(truncated, _mm256_castps_si256(above));
}

// The remainder of whole numbers c by `period` (0 ≤ result < period), as
// the SSE2 version's: exact in floats for the coordinates and sizes here,
// the quotient's floor corrected both ways.
inline Floats ModuloEight(Ints coordinate, int32_t period) {
    const Floats c = _mm256_cvtepi32_ps(coordinate);
    const Floats p = _mm256_set1_ps(static_cast<float>(period));
    const Floats q = _mm256_floor_ps(_mm256_div_ps(c, p));
    Floats m = _mm256_sub_ps(c, _mm256_mul_ps(q, p));
    m = _mm256_add_ps(m, _mm256_and_ps(_mm256_cmp_ps(m, _mm256_setzero_ps(), _CMP_LT_OQ), p));
    return _mm256_sub_ps(m, _mm256_and_ps(_mm256_cmp_ps(m, p, _CMP_GE_OQ), p));
}

// A wrap: repeat, mirror or the clamp. The mirror's reflection and the
// clamp by the least and greatest of the two (`former`: by selects, the
// same numbers: a remainder m below the period 2 size is the lesser of m
// and 2 size - 1 - m exactly when it is below size).
template <bool former>
inline Ints WrapEight(Ints coordinate, int32_t size, uint8_t mode) {
    const bool pow2 = (size & (size - 1)) == 0;
    if (mode == 1) {
        return pow2 ? _mm256_and_si256(coordinate, _mm256_set1_epi32(size - 1))
                    : _mm256_cvttps_epi32(ModuloEight(coordinate, size));
    }
    const Ints last = _mm256_set1_epi32(size - 1);
    if (mode == 2) {
        // Within the period of two sizes, then the second half reflected.
        const Ints m = pow2 ? _mm256_and_si256(coordinate, _mm256_set1_epi32(2 * size - 1))
                            : _mm256_cvttps_epi32(ModuloEight(coordinate, 2 * size));
        const Ints reflected = _mm256_sub_epi32(_mm256_set1_epi32(2 * size - 1), m);
        if constexpr (former) {
            return SelectInt(_mm256_cmpgt_epi32(_mm256_set1_epi32(size), m), m, reflected);
        }
        return _mm256_min_epi32(m, reflected);
    }
    const Ints zero = _mm256_setzero_si256();
    if constexpr (former) {
        coordinate = SelectInt(_mm256_cmpgt_epi32(zero, coordinate), zero, coordinate);
        return SelectInt(_mm256_cmpgt_epi32(coordinate, last), last, coordinate);
    }
    return _mm256_min_epi32(_mm256_max_epi32(coordinate, zero), last);
}

// One decoded level: its texels, texels per row and size.
struct LevelView {
    const Rgba* texels;
    uint32_t row;
    int32_t width, height;
};

inline Ints Fetch(const LevelView& level, Ints x, Ints y) {
    // Rows and heights below 2^15, as FetchFour relies on.
    const Ints offsets = _mm256_add_epi32(
        _mm256_madd_epi16(y, _mm256_set1_epi32(static_cast<int32_t>(level.row))), x);
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(level.texels), offsets, 4);
}

// Whether every lane holds lane 0's value.
inline bool Uniform(Ints v) {
    const Ints first = _mm256_permutevar8x32_epi32(v, _mm256_setzero_si256());
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, first)) == -1;
}

// The least and the greatest of the eight lanes.
inline int32_t LeastLane(Ints v) {
    v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtsi256_si32(v);
}
inline int32_t GreatestLane(Ints v) {
    v = _mm256_max_epi32(v, _mm256_permute2x128_si256(v, v, 1));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    v = _mm256_max_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm256_cvtsi256_si32(v);
}

// Whether the eight lanes count up by one from lane 0 (points one texel
// apart, as a copy drawn back one to one).
inline bool Consecutive(Ints v) {
    const Ints first = _mm256_permutevar8x32_epi32(v, _mm256_setzero_si256());
    const Ints expected = _mm256_add_epi32(first, _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_movemask_epi8(_mm256_cmpeq_epi32(v, expected)) == -1;
}

// The columns eight points read on one row, when they lie within eight or
// sixteen texels of each other (a magnified map, or one drawn one to one):
// the texels are loaded along the row from `first` and picked out by lane
// instead of gathered one by one. The window starts early enough to stay
// inside the decoded row (whole tiles across, at least the window's width).
struct ColumnWindow {
    int32_t first = 0;
    int width = 0;  // 8 or 16; 0 when the columns are too far apart
    // Lane i reads column first + i: the texels need no picking out.
    bool inOrder = false;
};

// The window of columns x, when every point reads one column after the
// last and the eight stay inside the decoded row (`inOrder`: marked in
// order, so the texels are loaded as they lie).
template <bool inOrder>
inline ColumnWindow ConsecutiveWindow(const LevelView& level, Ints x) {
    const int32_t first = _mm256_cvtsi256_si32(x);
    if (Consecutive(x) && first + 8 <= static_cast<int32_t>(level.row)) {
        return ColumnWindow{first, 8, inOrder};
    }
    return ColumnWindow{};
}

inline ColumnWindow WindowOf(const LevelView& level, int32_t least, int32_t greatest) {
    const auto row = static_cast<int32_t>(level.row);
    for (const int width : {8, 16}) {
        if (greatest - least < width && row >= width) {
            return ColumnWindow{std::min(least, row - width), width};
        }
    }
    return ColumnWindow{};
}

// The texels at columns x (within `window`) of row y.
inline Ints FetchRow(const LevelView& level, const ColumnWindow& window, int32_t y, Ints x) {
    const Rgba* from = level.texels + static_cast<size_t>(y) * level.row + window.first;
    if (window.inOrder) {
        return _mm256_loadu_si256(reinterpret_cast<const Ints*>(from));
    }
    const Ints lane = _mm256_sub_epi32(x, _mm256_set1_epi32(window.first));
    const Ints low =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const Ints*>(from)), lane);
    if (window.width == 8) {
        return low;
    }
    // vpermd reads the low three bits of each lane: the second eight where
    // the lane is past the first.
    const Ints high = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const Ints*>(from + 8)), lane);
    return SelectInt(_mm256_cmpgt_epi32(lane, _mm256_set1_epi32(7)), high, low);
}

// Whether the level's wraps have a vector form here (every wrap of a level
// up to 2,048 texels across and down).
inline bool VectorWraps(const TextureMap& map, const LevelView& level) {
    (void)map;
    // The remainders are exact for sizes up to 2^11 (twice that for a
    // mirror's period).
    return level.width > 0 && level.width <= 2048 && level.height > 0 && level.height <= 2048;
}

// Everything a span's eight points run through is inlined into its loop,
// so the level's constants are set up once a span.
#define SAMPLER_INLINE inline __attribute__((always_inline))

// The floor of u clamped to ±1e6 (not finite: 0), in floats and whole
// numbers: by rounding down, exact in this range.
SAMPLER_INLINE Ints RoundedFloor(Floats& u, Floats& floored) {
    u = FiniteOrZero(u);
    u = _mm256_min_ps(_mm256_max_ps(u, _mm256_set1_ps(-1.0e6f)), _mm256_set1_ps(1.0e6f));
    floored = _mm256_floor_ps(u);
    return _mm256_cvttps_epi32(floored);
}

// The texel left of (or above) each point along one axis, and the weight
// of the next one in 1/256: by rounding down, or (`former`) by truncation
// corrected (SafeFloor), the same numbers.
template <bool former>
SAMPLER_INLINE Ints LinearAxis(Floats u, Ints& weight) {
    const Floats scale = _mm256_set1_ps(256.0f);
    Ints first;
    Floats floored;
    if constexpr (former) {
        first = SafeFloor(u);
        floored = _mm256_cvtepi32_ps(first);
    } else {
        first = RoundedFloor(u, floored);
    }
    weight = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(u, floored), scale));
    return first;
}

template <bool former>
SAMPLER_INLINE Ints NearestAxis(Floats u) {
    if constexpr (former) {
        return SafeFloor(u);
    } else {
        Floats floored;
        return RoundedFloor(u, floored);
    }
}

// The texels a bilinear filter reads for eight points, and the weights.
struct Quad {
    Ints topLeft, topRight, bottomLeft, bottomRight;
    Ints weightX, weightY;  // in 1/256, 0..255
    bool alongX, alongY;    // some point's weight across (down) is not 0
};

// With `rows` the texels of points close together on a row are loaded
// along it (FetchRow); without, every texel is gathered. `former`: the
// former floors and wraps (SafeFloor, selects), the same texels. `inOrder`:
// the texels of consecutive columns loaded as they lie, not picked out by
// lane (the same texels).
//
// `eightAcross`: the level's decoded rows are eight texels long, so every
// column it has lies in the window of the whole row, found without the
// least and greatest column (an 8 × 8 map or one narrower).
template <bool rows, bool former, bool inOrder>
SAMPLER_INLINE Quad FetchLinear(const TextureMap& map, const LevelView& level, Floats s8, Floats t8,
                                bool eightAcross = false) {
    const Floats width = _mm256_set1_ps(static_cast<float>(level.width));
    const Floats height = _mm256_set1_ps(static_cast<float>(level.height));
    Quad q;
    // The texel left of and above each point, and the weights of the next
    // ones in 1/256.
    const Ints firstX = LinearAxis<former>(
        _mm256_sub_ps(_mm256_mul_ps(s8, width), _mm256_set1_ps(0.5f)), q.weightX);
    const Ints firstY = LinearAxis<former>(
        _mm256_sub_ps(_mm256_mul_ps(t8, height), _mm256_set1_ps(0.5f)), q.weightY);
    const Ints one = _mm256_set1_epi32(1);
    const Ints xa = WrapEight<former>(firstX, level.width, map.wrapS);
    const Ints ya = WrapEight<former>(firstY, level.height, map.wrapT);
    // A lerp by a weight of 0 gives its first input exactly ((a 256 +
    // 128) >> 8 in 16 bits): where every point of the eight lies on its
    // texels' column (or row), the texels right of (or below) them are
    // not fetched. Points sampled at texel centres, as a copy drawn
    // back one to one, read one texel each.
    q.alongX = !_mm256_testz_si256(q.weightX, q.weightX);
    q.alongY = !_mm256_testz_si256(q.weightY, q.weightY);
    const bool alongX = q.alongX, alongY = q.alongY;
    const Ints xb =
        alongX ? WrapEight<former>(_mm256_add_epi32(firstX, one), level.width, map.wrapS) : xa;
    const Ints yb =
        alongY ? WrapEight<former>(_mm256_add_epi32(firstY, one), level.height, map.wrapT) : ya;
    // Points on one row (and one below it) whose columns lie close
    // together read their texels along the rows.
    ColumnWindow window;
    if (rows && Uniform(ya) && (!alongY || Uniform(yb))) {
        if (eightAcross) {
            window = ColumnWindow{0, 8};
        } else if (alongX) {
            window = WindowOf(level, LeastLane(_mm256_min_epi32(xa, xb)),
                              GreatestLane(_mm256_max_epi32(xa, xb)));
        } else {
            window = ConsecutiveWindow<inOrder>(level, xa);
            if (window.width == 0) {
                window = WindowOf(level, LeastLane(xa), GreatestLane(xa));
            }
        }
    }
    if (window.width != 0) {
        const int32_t top = _mm256_cvtsi256_si32(ya);
        const int32_t below = _mm256_cvtsi256_si32(yb);
        q.topLeft = FetchRow(level, window, top, xa);
        q.topRight = alongX ? FetchRow(level, window, top, xb) : q.topLeft;
        q.bottomLeft = alongY ? FetchRow(level, window, below, xa) : q.topLeft;
        q.bottomRight = alongX && alongY ? FetchRow(level, window, below, xb) : q.bottomLeft;
    } else {
        q.topLeft = Fetch(level, xa, ya);
        q.topRight = alongX ? Fetch(level, xb, ya) : q.topLeft;
        q.bottomLeft = alongY ? Fetch(level, xa, yb) : q.topLeft;
        q.bottomRight = alongX && alongY ? Fetch(level, xb, yb) : q.bottomLeft;
    }
    return q;
}

// The texel under each of eight points.
template <bool rows, bool former, bool inOrder>
SAMPLER_INLINE Ints FetchNearest(const TextureMap& map, const LevelView& level, Floats s8,
                                 Floats t8) {
    const Floats width = _mm256_set1_ps(static_cast<float>(level.width));
    const Floats height = _mm256_set1_ps(static_cast<float>(level.height));
    const Ints x =
        WrapEight<former>(NearestAxis<former>(_mm256_mul_ps(s8, width)), level.width, map.wrapS);
    const Ints y =
        WrapEight<former>(NearestAxis<former>(_mm256_mul_ps(t8, height)), level.height, map.wrapT);
    ColumnWindow window;
    if (rows && Uniform(y)) {
        window = ConsecutiveWindow<inOrder>(level, x);
        if (window.width == 0) {
            window = WindowOf(level, LeastLane(x), GreatestLane(x));
        }
    }
    return window.width != 0 ? FetchRow(level, window, _mm256_cvtsi256_si32(y), x)
                             : Fetch(level, x, y);
}

// The former filter: (a (256 - w) + b w + 128) >> 8 by two multiplies, on
// each half of the points widened to 16 bits.
inline Ints LerpWords(Ints a, Ints b, Ints w) {
    const Ints inverse = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const Ints sum = _mm256_add_epi16(_mm256_mullo_epi16(a, inverse), _mm256_mullo_epi16(b, w));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

// Each point's weight in the four 16-bit lanes of its texel: the low half
// holds points 0, 1, 4, 5 and the high half 2, 3, 6, 7 (the 128-bit lanes
// unpack on their own).
inline Ints SpreadWeights(Ints weights, bool high) {
    const Ints pairs =
        high ? _mm256_unpackhi_epi32(weights, weights) : _mm256_unpacklo_epi32(weights, weights);
    return _mm256_or_si256(pairs, _mm256_slli_epi32(pairs, 16));
}

// Eight points filtered on one level (bilinear or nearest) as 16-bit
// components: half[0] holds points 0, 1, 4, 5 and half[1] 2, 3, 6, 7 (the
// 128-bit lanes unpack on their own); the SSE2 version's operation order.
// The former filter, kept to measure and check FilterEight against.
template <bool rows>
SAMPLER_INLINE void FilterEightWords(const TextureMap& map, const LevelView& level, bool linear,
                                     Floats s8, Floats t8, Ints half[2]) {
    const Ints zero = _mm256_setzero_si256();
    if (!linear) {
        const Ints texels = FetchNearest<rows, true, false>(map, level, s8, t8);
        half[0] = _mm256_unpacklo_epi8(texels, zero);
        half[1] = _mm256_unpackhi_epi8(texels, zero);
        return;
    }
    const Quad q = FetchLinear<rows, true, false>(map, level, s8, t8);
    for (int h = 0; h < 2; ++h) {
        auto words = [&](Ints x) {
            return h == 0 ? _mm256_unpacklo_epi8(x, zero) : _mm256_unpackhi_epi8(x, zero);
        };
        Ints top = words(q.topLeft);
        Ints bottom = words(q.bottomLeft);
        if (q.alongX) {
            const Ints wu = SpreadWeights(q.weightX, h == 1);
            top = LerpWords(top, words(q.topRight), wu);
            if (q.alongY) {
                bottom = LerpWords(bottom, words(q.bottomRight), wu);
            }
        }
        half[h] = q.alongY ? LerpWords(top, bottom, SpreadWeights(q.weightY, h == 1)) : top;
    }
}

// Eight points' 16-bit components (FilterEightWords' halves) into planes by
// component at out[c][first..first + 7].
inline void ToPlanesEight(const Ints half[2], uint8_t (*out)[kSpan], int first) {
    Ints texels = _mm256_packus_epi16(half[0], half[1]);
    // Per 128-bit lane r0 g0 b0 a0 r1 ... a3 to r0 r1 r2 r3 g0 ... a3.
    texels = _mm256_unpacklo_epi8(texels, _mm256_srli_si256(texels, 8));
    texels = _mm256_unpacklo_epi8(texels, _mm256_srli_si256(texels, 8));
    alignas(32) uint8_t planes[32];
    _mm256_store_si256(reinterpret_cast<Ints*>(planes), texels);
    for (int c = 0; c < 4; ++c) {
        std::memcpy(out[c] + first, planes + 4 * c, 4);
        std::memcpy(out[c] + first + 4, planes + 16 + 4 * c, 4);
    }
}

// Eight texels' components as 16-bit words, each texel's in its own 32-bit
// lane: `even` its bytes 0 and 2 (r, b), `odd` bytes 1 and 3 (g, a).
struct Words {
    Ints even, odd;
};

SAMPLER_INLINE Words Split(Ints texels) {
    return Words{_mm256_and_si256(texels, _mm256_set1_epi16(0x00FF)), _mm256_srli_epi16(texels, 8)};
}

SAMPLER_INLINE Ints Join(const Words& w) {
    return _mm256_or_si256(w.even, _mm256_slli_epi16(w.odd, 8));
}

// Each point's weight w (0..255) as w 2^7 in both words of its lane.
SAMPLER_INLINE Ints ScaledWeights(Ints weights) {
    return _mm256_or_si256(_mm256_slli_epi32(weights, 7), _mm256_slli_epi32(weights, 23));
}

// (a (256 - w) + b w + 128) >> 8 for components a, b and weights w in
// 0..255, given w 2^7: a 2^8 is whole in 2^8, so that is a + ((b - a) w +
// 128) >> 8, which the rounding multiply gives as ((b - a) w 2^7 + 2^14)
// >> 15 (|b - a| w 2^7 < 2^31, w 2^7 < 2^15).
SAMPLER_INLINE Ints LerpScaled(Ints a, Ints b, Ints scaledWeight) {
    return _mm256_add_epi16(a, _mm256_mulhrs_epi16(_mm256_sub_epi16(b, a), scaledWeight));
}

SAMPLER_INLINE Words LerpScaled(const Words& a, const Words& b, Ints scaledWeight) {
    return Words{LerpScaled(a.even, b.even, scaledWeight), LerpScaled(a.odd, b.odd, scaledWeight)};
}

// Texels whose four components are one (a grey map's): that component in
// both words of each lane, and back.
SAMPLER_INLINE Ints GreyWords(Ints texels) {
    return _mm256_and_si256(texels, _mm256_set1_epi16(0x00FF));
}

SAMPLER_INLINE Ints GreyTexels(Ints words) {
    return _mm256_or_si256(words, _mm256_slli_epi16(words, 8));
}

template <bool grey>
SAMPLER_INLINE Ints FilterQuad(const Quad& q);

// Eight points filtered on one level (bilinear or nearest), their texels
// in order (the SSE2 version's results). `grey`: every texel's four
// components are equal (DecodedSampler::grey), so one word of each lane is
// lerped and spread to the four: the same bytes with half the lerps.
template <bool rows, bool inOrder, bool grey = false>
SAMPLER_INLINE Ints FilterEight(const TextureMap& map, const LevelView& level, bool linear,
                                Floats s8, Floats t8, bool eightAcross = false) {
    if (!linear) {
        return FetchNearest<rows, false, inOrder>(map, level, s8, t8);
    }
    return FilterQuad<grey>(FetchLinear<rows, false, inOrder>(map, level, s8, t8, eightAcross));
}

// A bilinear filter's lerps of the texels and weights of eight points.
template <bool grey>
SAMPLER_INLINE Ints FilterQuad(const Quad& q) {
    if (!q.alongX && !q.alongY) {
        return q.topLeft;
    }
    if constexpr (grey) {
        Ints top = GreyWords(q.topLeft);
        if (q.alongX) {
            const Ints wx = ScaledWeights(q.weightX);
            top = LerpScaled(top, GreyWords(q.topRight), wx);
            if (!q.alongY) {
                return GreyTexels(top);
            }
            const Ints bottom = LerpScaled(GreyWords(q.bottomLeft), GreyWords(q.bottomRight), wx);
            return GreyTexels(LerpScaled(top, bottom, ScaledWeights(q.weightY)));
        }
        return GreyTexels(LerpScaled(top, GreyWords(q.bottomLeft), ScaledWeights(q.weightY)));
    }
    Words top = Split(q.topLeft);
    if (q.alongX) {
        const Ints wx = ScaledWeights(q.weightX);
        top = LerpScaled(top, Split(q.topRight), wx);
        if (!q.alongY) {
            return Join(top);
        }
        const Words bottom = LerpScaled(Split(q.bottomLeft), Split(q.bottomRight), wx);
        return Join(LerpScaled(top, bottom, ScaledWeights(q.weightY)));
    }
    return Join(LerpScaled(top, Split(q.bottomLeft), ScaledWeights(q.weightY)));
}

// Eight texels into planes by component at out[c][first..first + 7].
SAMPLER_INLINE void PlanesOfEight(Ints texels, uint8_t (*out)[kSpan], int first) {
    // Per 128-bit lane r0 g0 b0 a0 r1 ... a3 to r0 r1 r2 r3 g0 ... a3, then
    // each component's four of the low lane beside those of the high.
    const Ints byComponent = _mm256_shuffle_epi8(
        texels, _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12,
                                 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15));
    const Ints planes =
        _mm256_permutevar8x32_epi32(byComponent, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m128i redGreen = _mm256_castsi256_si128(planes);
    const __m128i blueAlpha = _mm256_extracti128_si256(planes, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0] + first), redGreen);
    _mm_storeh_pd(reinterpret_cast<double*>(out[1] + first), _mm_castsi128_pd(redGreen));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2] + first), blueAlpha);
    _mm_storeh_pd(reinterpret_cast<double*>(out[3] + first), _mm_castsi128_pd(blueAlpha));
}

LevelView Level(const DecodedSampler& sampler, uint32_t n) {
    return LevelView{sampler.levelTexels[n], sampler.levelRow[n], sampler.levelWidth[n],
                     sampler.levelHeight[n]};
}

// `words`: the former filter (FilterEightWords, ToPlanesEight); `inOrder`:
// consecutive columns loaded as they lie (FetchLinear); `grey`: one
// component filtered for the four (FilterEight).
template <bool rows, bool words, bool inOrder, bool grey = false>
bool SampleViewAvx2(const TextureMap& map, const LevelView& base, bool linear, const float* s,
                    const float* t, int count, uint8_t (*out)[kSpan]) {
    if (!VectorWraps(map, base)) {
        return false;
    }
    const bool eightAcross = base.row == 8 && !MeasuredWindows();
    for (int first = 0; first < count; first += 8) {
        const Floats s8 = FiniteOrZero(_mm256_loadu_ps(s + first));
        const Floats t8 = FiniteOrZero(_mm256_loadu_ps(t + first));
        if constexpr (words) {
            Ints half[2];
            FilterEightWords<rows>(map, base, linear, s8, t8, half);
            ToPlanesEight(half, out, first);
        } else {
            PlanesOfEight(FilterEight<rows, inOrder, grey>(map, base, linear, s8, t8, eightAcross),
                          out, first);
        }
    }
    return true;
}

// The bytes of columns x0 to x0 + 7 of row y of a tiled level of a byte
// a texel (DecodedSampler::encoded, inside the level): tiles of 8 × 4
// bytes, the row's eight of the tile holding x0 and of the next, from
// x0's place on (in the low half).
SAMPLER_INLINE __m128i EncodedBytes(const DecodedSampler& sampler, int32_t x0, int32_t y) {
    const uint8_t* row = sampler.encoded +
                         static_cast<size_t>(y >> 2) * sampler.encodedTilesAcross * 32 +
                         static_cast<size_t>(y & 3) * 8;
    const int32_t tile = x0 >> 3, k = x0 & 7;
    const uint8_t* next = row + static_cast<size_t>(tile + (k != 0 ? 1 : 0)) * 32;
    const __m128i two =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + tile * 32)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(next)));
    return _mm_shuffle_epi8(
        two, _mm_add_epi8(_mm_set1_epi8(static_cast<char>(k)),
                          _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8, 8, 8, 8, 8)));
}

// The A R pairs and G B pairs of columns x0 to x0 + 7 of row y of a tiled
// RGBA8 level (inside it): tiles of 4 × 4 texels, 32 bytes of A R pairs
// then 32 of G B pairs; the row's pairs of the three tiles from x0's on.
struct Pairs {
    __m128i ar, gb;
};

SAMPLER_INLINE Pairs EncodedPairs(const DecodedSampler& sampler, int32_t x0, int32_t y) {
    const uint8_t* row = sampler.encoded +
                         static_cast<size_t>(y >> 2) * sampler.encodedTilesAcross * 64 +
                         static_cast<size_t>(y & 3) * 8;
    const int32_t tile = x0 >> 2, k = x0 & 3;
    const uint8_t* at = row + static_cast<size_t>(tile) * 64;
    auto load = [](const uint8_t* p) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    };
    if (k == 0) {
        // Two whole tiles' rows (one-to-one eights from a multiple of 8).
        return Pairs{_mm_unpacklo_epi64(load(at), load(at + 64)),
                     _mm_unpacklo_epi64(load(at + 32), load(at + 96))};
    }
    // Bytes 2k to 2k + 15 of the three tiles' 24.
    const __m128i index =
        _mm_add_epi8(_mm_set1_epi8(static_cast<char>(2 * k)),
                     _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i fromFirst = _mm_or_si128(index, _mm_cmpgt_epi8(index, _mm_set1_epi8(15)));
    const __m128i fromThird = _mm_sub_epi8(index, _mm_set1_epi8(16));
    auto pairs = [&](size_t half) {
        const __m128i two = _mm_unpacklo_epi64(load(at + half), load(at + 64 + half));
        return _mm_or_si128(_mm_shuffle_epi8(two, fromFirst),
                            _mm_shuffle_epi8(load(at + 128 + half), fromThird));
    };
    return Pairs{pairs(0), pairs(32)};
}

// Eight texels of a tiled level's bytes where they lie: columns x0 to
// x0 + 7 of row y, inside the level.
SAMPLER_INLINE Ints EncodedRow(const DecodedSampler& sampler, int32_t x0, int32_t y) {
    if (sampler.encodedKind == 1) {
        // Each byte in the four of its texel (lanes 0-3 in the low half,
        // 4-7 in the high).
        return _mm256_shuffle_epi8(
            _mm256_broadcastsi128_si256(EncodedBytes(sampler, x0, y)),
            _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5,
                             6, 6, 6, 6, 7, 7, 7, 7));
    }
    const Pairs p = EncodedPairs(sampler, x0, y);
    // A R G B to R G B A.
    const auto turn = [](__m128i v) {
        return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24));
    };
    return _mm256_setr_m128i(turn(_mm_unpacklo_epi16(p.ar, p.gb)),
                             turn(_mm_unpackhi_epi16(p.ar, p.gb)));
}

// Eight points each on the centre of the texel of its own column, x0 to
// x0 + 7 of row y, inside the level: the texels' components from the
// level's bytes straight into the planes at out[c][first..first + 7].
SAMPLER_INLINE void EncodedPlanes(const DecodedSampler& sampler, int32_t x0, int32_t y,
                                  uint8_t (*out)[kSpan], int first) {
    if (sampler.encodedKind == 1) {
        const __m128i bytes = EncodedBytes(sampler, x0, y);
        for (int c = 0; c < 4; ++c) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out[c] + first), bytes);
        }
        return;
    }
    const Pairs p = EncodedPairs(sampler, x0, y);
    // R then A of the A R pairs, G then B of the G B pairs.
    const __m128i redAlpha =
        _mm_shuffle_epi8(p.ar, _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, 0, 2, 4, 6, 8, 10, 12, 14));
    const __m128i greenBlue =
        _mm_shuffle_epi8(p.gb, _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[0] + first), redAlpha);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[1] + first), greenBlue);
    _mm_storeh_pd(reinterpret_cast<double*>(out[2] + first), _mm_castsi128_pd(greenBlue));
    _mm_storeh_pd(reinterpret_cast<double*>(out[3] + first), _mm_castsi128_pd(redAlpha));
}

// The bilinear texels and weights of eight points as FetchLinear finds
// them on a tiled base level, read from its bytes: false where a texel
// lies outside the level (a wrap would move it) or the texels of a row
// lie more than eight columns apart, or the points read more than one row
// (and the one below).
// `plain`: set (with the quad left unread, the row in `plainRow` and the
// first column in `plainColumn`) where every point lies on the centre of
// the texel of its own column, one after the other, as one to one.
SAMPLER_INLINE bool EncodedQuad(const DecodedSampler& sampler, Floats s8, Floats t8, Quad& q,
                                bool& plain, int32_t& plainColumn, int32_t& plainRow) {
    const Ints firstX = LinearAxis<false>(
        _mm256_sub_ps(_mm256_mul_ps(s8, _mm256_set1_ps(static_cast<float>(sampler.width))),
                      _mm256_set1_ps(0.5f)),
        q.weightX);
    const Ints firstY = LinearAxis<false>(
        _mm256_sub_ps(_mm256_mul_ps(t8, _mm256_set1_ps(static_cast<float>(sampler.height))),
                      _mm256_set1_ps(0.5f)),
        q.weightY);
    if (!Uniform(firstY)) {
        return false;
    }
    q.alongX = !_mm256_testz_si256(q.weightX, q.weightX);
    q.alongY = !_mm256_testz_si256(q.weightY, q.weightY);
    const int32_t top = _mm256_cvtsi256_si32(firstY);
    // Consecutive columns (points one to one) need no search for the
    // least and the greatest.
    const bool consecutive = Consecutive(firstX);
    const int32_t least = consecutive ? _mm256_cvtsi256_si32(firstX) : LeastLane(firstX);
    const int32_t greatest = (consecutive ? least + 7 : GreatestLane(firstX)) + (q.alongX ? 1 : 0);
    if (top < 0 || top + (q.alongY ? 1 : 0) >= sampler.height || least < 0 ||
        greatest >= sampler.width || greatest - least >= 8) {
        return false;
    }
    // Inside the level every wrap leaves a texel where it is.
    const int32_t x0 = std::min(least, sampler.width - 8);
    plain = consecutive && x0 == least && !q.alongX && !q.alongY;
    if (plain) {
        plainColumn = x0;
        plainRow = top;
        return true;
    }
    const Ints lane = _mm256_sub_epi32(firstX, _mm256_set1_epi32(x0));
    const Ints right = _mm256_add_epi32(lane, _mm256_set1_epi32(1));
    const Ints above = EncodedRow(sampler, x0, top);
    q.topLeft = consecutive && x0 == least ? above : _mm256_permutevar8x32_epi32(above, lane);
    q.topRight = q.alongX ? _mm256_permutevar8x32_epi32(above, right) : q.topLeft;
    if (q.alongY) {
        const Ints below = EncodedRow(sampler, x0, top + 1);
        q.bottomLeft =
            consecutive && x0 == least ? below : _mm256_permutevar8x32_epi32(below, lane);
        q.bottomRight = q.alongX ? _mm256_permutevar8x32_epi32(below, right) : q.bottomLeft;
    } else {
        q.bottomLeft = q.bottomRight = q.topLeft;
    }
    return true;
}

// A tiled base level's span read from its bytes where every eight's quad
// lies so (EncodedQuad); from the first that does not, the tiles of the
// rest of the span are decoded and read as DecodeSpanTexels leaves them.
// The last eight's points past `count` read as its last point.
template <bool grey>
bool SampleEncodedAvx2(const DecodedSampler& sampler, const float* s, const float* t, int count,
                       uint8_t (*out)[kSpan]) {
    const TextureMap& map = *sampler.map;
    const LevelView base{sampler.texels, sampler.rowTexels, sampler.width, sampler.height};
    int first = 0;
    for (; first < count; first += 8) {
        Floats s8 = FiniteOrZero(_mm256_loadu_ps(s + first));
        Floats t8 = FiniteOrZero(_mm256_loadu_ps(t + first));
        if (count - first < 8) {
            const Ints last = _mm256_min_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                               _mm256_set1_epi32(count - first - 1));
            s8 = _mm256_permutevar8x32_ps(s8, last);
            t8 = _mm256_permutevar8x32_ps(t8, last);
        }
        Quad q;
        bool plain = false;
        int32_t column = 0, row = 0;
        if (!EncodedQuad(sampler, s8, t8, q, plain, column, row)) {
            break;
        }
        if (plain) {
            EncodedPlanes(sampler, column, row, out, first);
        } else {
            PlanesOfEight(FilterQuad<grey>(q), out, first);
        }
    }
    if (first >= count) {
        return true;
    }
    DecodeSpanTiles(sampler, s + first, t + first, count - first);
    for (; first < count; first += 8) {
        const Floats s8 = FiniteOrZero(_mm256_loadu_ps(s + first));
        const Floats t8 = FiniteOrZero(_mm256_loadu_ps(t + first));
        PlanesOfEight(FilterEight<true, true, grey>(map, base, true, s8, t8), out, first);
    }
    return true;
}

// The base level's own loop (not SampleViewAvx2's: inlined into
// SampleDecodedAvx2 as its only body, a span of one-to-one points runs
// about a nanosecond a point faster than through a shared one).
template <bool rows, bool words, bool inOrder, bool grey = false>
bool SampleBaseAvx2(const DecodedSampler& sampler, const float* s, const float* t, int count,
                    uint8_t (*out)[kSpan]) {
    const TextureMap& map = *sampler.map;
    const LevelView base{sampler.texels, sampler.rowTexels, sampler.width, sampler.height};
    if (!VectorWraps(map, base)) {
        return false;
    }
    const bool linear = map.magFilter == 1;
    const bool eightAcross = base.row == 8 && !MeasuredWindows();
    for (int first = 0; first < count; first += 8) {
        const Floats s8 = FiniteOrZero(_mm256_loadu_ps(s + first));
        const Floats t8 = FiniteOrZero(_mm256_loadu_ps(t + first));
        if constexpr (words) {
            Ints half[2];
            FilterEightWords<rows>(map, base, linear, s8, t8, half);
            ToPlanesEight(half, out, first);
        } else {
            PlanesOfEight(FilterEight<rows, inOrder, grey>(map, base, linear, s8, t8, eightAcross),
                          out, first);
        }
    }
    return true;
}

template <bool words, bool inOrder>
bool SampleLevels(const DecodedSampler& sampler, const float* s, const float* t, uint32_t level,
                  int32_t next, const int32_t* weights, bool linear, uint8_t (*out)[kSpan],
                  int first) {
    const TextureMap& map = *sampler.map;
    if (sampler.levelTexels[level] == nullptr ||
        (next >= 0 && sampler.levelTexels[next] == nullptr)) {
        return false;
    }
    const LevelView one = Level(sampler, level);
    if (!VectorWraps(map, one) || (next >= 0 && !VectorWraps(map, Level(sampler, next)))) {
        return false;
    }
    const Floats s8 = FiniteOrZero(_mm256_loadu_ps(s));
    const Floats t8 = FiniteOrZero(_mm256_loadu_ps(t));
    if constexpr (words) {
        Ints a[2];
        FilterEightWords<true>(map, one, linear, s8, t8, a);
        if (next >= 0) {
            Ints b[2];
            FilterEightWords<true>(map, Level(sampler, static_cast<uint32_t>(next)), linear, s8, t8,
                                   b);
            const Ints w = _mm256_loadu_si256(reinterpret_cast<const Ints*>(weights));
            for (int h = 0; h < 2; ++h) {
                a[h] = LerpWords(a[h], b[h], SpreadWeights(w, h == 1));
            }
        }
        ToPlanesEight(a, out, first);
    } else {
        Ints texels = FilterEight<true, inOrder>(map, one, linear, s8, t8);
        if (next >= 0) {
            // The levels' blend takes weights up to 256 (a lerp by two
            // multiplies) in the same words.
            const Words a = Split(texels);
            const Words b = Split(FilterEight<true, inOrder>(
                map, Level(sampler, static_cast<uint32_t>(next)), linear, s8, t8));
            const Ints w = _mm256_loadu_si256(reinterpret_cast<const Ints*>(weights));
            const Ints spread = _mm256_or_si256(w, _mm256_slli_epi32(w, 16));
            texels =
                Join(Words{LerpWords(a.even, b.even, spread), LerpWords(a.odd, b.odd, spread)});
        }
        PlanesOfEight(texels, out, first);
    }
    return true;
}

#undef SAMPLER_INLINE

}  // namespace

bool SampleDecodedAvx2(const DecodedSampler& sampler, const float* s, const float* t, int count,
                       uint8_t (*out)[kSpan]) {
    if (ReadsEncodedTiles(sampler)) {
        return sampler.grey && !EveryComponentFiltered()
                   ? SampleEncodedAvx2<true>(sampler, s, t, count, out)
                   : SampleEncodedAvx2<false>(sampler, s, t, count, out);
    }
    if (FormerSpanSampling()) {
        return SampleBaseAvx2<true, false, false>(sampler, s, t, count, out);
    }
    if (sampler.grey && !EveryComponentFiltered()) {
        return SampleBaseAvx2<true, false, true, true>(sampler, s, t, count, out);
    }
    return SampleBaseAvx2<true, false, true>(sampler, s, t, count, out);
}

bool SampleLevelSpanAvx2(const DecodedSampler& sampler, uint32_t level, bool linear, const float* s,
                         const float* t, int count, uint8_t (*out)[kSpan]) {
    if (level >= TextureCache::kMaxLevels || sampler.levelTexels[level] == nullptr) {
        return false;
    }
    const LevelView view = Level(sampler, level);
    if (sampler.grey && !EveryComponentFiltered()) {
        return SampleViewAvx2<true, false, true, true>(*sampler.map, view, linear, s, t, count,
                                                       out);
    }
    return SampleViewAvx2<true, false, true>(*sampler.map, view, linear, s, t, count, out);
}

bool SampleDecodedGatheredAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                               int count, uint8_t (*out)[kSpan]) {
    if (ReadsEncodedTiles(sampler)) {
        DecodeSpanTiles(sampler, s, t, count);
    }
    return SampleBaseAvx2<false, false, false>(sampler, s, t, count, out);
}

bool SampleDecodedWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                            int count, uint8_t (*out)[kSpan]) {
    if (ReadsEncodedTiles(sampler)) {
        DecodeSpanTiles(sampler, s, t, count);
    }
    return SampleBaseAvx2<true, true, false>(sampler, s, t, count, out);
}

bool SampleLevelsAvx2(const DecodedSampler& sampler, const float* s, const float* t, uint32_t level,
                      int32_t next, const int32_t* weights, bool linear, uint8_t (*out)[kSpan],
                      int first) {
    if (FormerSpanSampling()) {
        return SampleLevels<false, false>(sampler, s, t, level, next, weights, linear, out, first);
    }
    return SampleLevels<false, true>(sampler, s, t, level, next, weights, linear, out, first);
}

bool SampleLevelsWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                           uint32_t level, int32_t next, const int32_t* weights, bool linear,
                           uint8_t (*out)[kSpan], int first) {
    return SampleLevels<true, false>(sampler, s, t, level, next, weights, linear, out, first);
}

namespace {

// log2 of eight normal positive floats: the exponent plus the logarithm of
// the mantissa m (brought within [1/sqrt 2, sqrt 2]) as 2/ln 2 atanh((m -
// 1)/(m + 1)) to its third term (|(m - 1)/(m + 1)| < 0.172: the terms left
// out are below 2e-6). The test checks kLog2Margin against log2f.
inline Floats Log2Normal(Floats x) {
    const Ints bits = _mm256_castps_si256(x);
    Ints exponent = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
    Floats m = _mm256_castsi256_ps(_mm256_or_si256(
        _mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), _mm256_set1_epi32(0x3F800000)));
    const Floats big = _mm256_cmp_ps(m, _mm256_set1_ps(1.41421356f), _CMP_GT_OQ);
    m = _mm256_blendv_ps(m, _mm256_mul_ps(m, _mm256_set1_ps(0.5f)), big);
    exponent = _mm256_sub_epi32(exponent, _mm256_castps_si256(big));
    const Floats one = _mm256_set1_ps(1.0f);
    const Floats u = _mm256_div_ps(_mm256_sub_ps(m, one), _mm256_add_ps(m, one));
    const Floats u2 = _mm256_mul_ps(u, u);
    Floats series = _mm256_set1_ps(1.0f / 5.0f);
    series = _mm256_add_ps(_mm256_mul_ps(series, u2), _mm256_set1_ps(1.0f / 3.0f));
    series = _mm256_add_ps(_mm256_mul_ps(series, u2), one);
    const Floats mantissa =
        _mm256_mul_ps(_mm256_mul_ps(series, u), _mm256_set1_ps(2.88539008f));  // 2 / ln 2
    return _mm256_add_ps(_mm256_cvtepi32_ps(exponent), mantissa);
}

// The level-of-detail choice after the logarithm, for eight logarithms
// (the point-by-point choice's steps, lane by lane), in two parts: where a
// point stands (`Stand`: magnified or not, and a key that orders the
// choices of minified points) and, from that, its choice (`Choose`).
struct Standing {
    Floats magnified;  // the biased level of detail at or below 0
    Floats clamped;    // the biased level of detail between the map's bounds
    // Minified points with equal keys choose alike: the nearest level, or
    // the level and blend weight as 256 times the level of detail's floor.
    Floats key;
};

inline Standing Stand(const TextureMap& map, Floats lod) {
    const Floats zero = _mm256_setzero_ps();
    Floats biased = _mm256_add_ps(lod, _mm256_set1_ps(map.lodBias));
    if (map.biasClamp && map.lodBias < 0.0f) {
        // std::max(biased, std::min(lod, 0)), operands in its order.
        biased = _mm256_max_ps(_mm256_min_ps(zero, lod), biased);
    }
    Standing p;
    p.magnified = _mm256_cmp_ps(biased, zero, _CMP_LE_OQ);
    if (!map.mipmapped || map.minFilter < 2) {
        p.clamped = p.key = zero;  // every minified point reads level 0
        return p;
    }
    // std::clamp(biased, minLod, maxLod).
    const Floats low = _mm256_set1_ps(map.minLod), high = _mm256_set1_ps(map.maxLod);
    p.clamped =
        _mm256_blendv_ps(_mm256_blendv_ps(biased, high, _mm256_cmp_ps(high, biased, _CMP_LT_OQ)),
                         low, _mm256_cmp_ps(biased, low, _CMP_LT_OQ));
    // From level 0 up (the lanes the choice converts), c - floor(c) is
    // exact, so the level and the weight's truncation of 256 (c - floor(c))
    // are one floor of 256 c.
    p.key = map.minFilter <= 3 ? _mm256_floor_ps(_mm256_add_ps(p.clamped, _mm256_set1_ps(0.5f)))
                               : _mm256_floor_ps(_mm256_mul_ps(p.clamped, _mm256_set1_ps(256.0f)));
    return p;
}

struct EightChoices {
    Ints level, weight;
    Floats linear;  // bilinear texels
    Floats valid;   // the level's conversion in range (from 0, below 2^31)
};

inline EightChoices Choose(const TextureMap& map, const Standing& p) {
    const Floats zero = _mm256_setzero_ps();
    const auto all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    const uint8_t min = map.minFilter;
    const bool minLinear = min == 1 || min == 3 || min == 5;
    EightChoices c;
    c.linear =
        _mm256_blendv_ps(minLinear ? all : zero, map.magFilter == 1 ? all : zero, p.magnified);
    c.level = _mm256_setzero_si256();
    c.weight = _mm256_setzero_si256();
    c.valid = all;
    if (!map.mipmapped || min < 2) {
        return c;
    }
    Floats floored;
    if (min <= 3) {
        floored = p.key;
    } else {
        floored = _mm256_floor_ps(p.clamped);
        c.weight =
            _mm256_andnot_si256(_mm256_castps_si256(p.magnified),
                                _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(p.clamped, floored),
                                                                  _mm256_set1_ps(256.0f))));
    }
    c.level = _mm256_andnot_si256(_mm256_castps_si256(p.magnified), _mm256_cvttps_epi32(floored));
    c.valid = _mm256_or_ps(
        p.magnified,
        _mm256_and_ps(_mm256_cmp_ps(floored, zero, _CMP_GE_OQ),
                      _mm256_cmp_ps(floored, _mm256_set1_ps(2147483648.0f), _CMP_LT_OQ)));
    return c;
}

}  // namespace

void Log2Avx2(const float* in, float* out) {
    _mm256_storeu_ps(out, Log2Normal(_mm256_loadu_ps(in)));
}

void ChooseLevelsAvx2(const TextureMap& map, const LodSpan& span, int count, LodChoices& out) {
    const Floats w = _mm256_set1_ps(static_cast<float>(map.width));
    const Floats h = _mm256_set1_ps(static_cast<float>(map.height));
    const Floats margin = _mm256_set1_ps(kLog2Margin);
    const Floats all = _mm256_castsi256_ps(_mm256_set1_epi32(-1));
    out.linear = 0;
    out.exact = 0;
    // Lanes of the span's points whose level or weight is not the first
    // point's choice alone.
    Ints other = _mm256_setzero_si256();
    Ints firstLevel = _mm256_setzero_si256();
    const Ints lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < count; i += 8) {
        // The scale factor as the four-point form works it out, operation
        // for operation (the greater of two lengths with its operands in
        // that form's order, for lanes that are not numbers).
        const Floats s = _mm256_loadu_ps(span.s + i), t = _mm256_loadu_ps(span.t + i);
        const Floats xs = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(span.sRight + i), s), w);
        const Floats xt = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(span.tRight + i), t), h);
        const Floats ys = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(span.sDown + i), s), w);
        const Floats yt = _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(span.tDown + i), t), h);
        auto length = [](Floats a, Floats b) {
            return _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b)));
        };
        Floats rho;
        if (map.edgeLod) {
            rho = _mm256_max_ps(length(ys, yt), length(xs, xt));
        } else {
            const Floats along = length(_mm256_add_ps(xs, ys), _mm256_add_ps(xt, yt));
            const Floats across = length(_mm256_sub_ps(xs, ys), _mm256_sub_ps(xt, yt));
            rho = _mm256_mul_ps(_mm256_max_ps(across, along), _mm256_set1_ps(0.70710678f));
        }
        _mm256_store_ps(out.rho + i, rho);
        // A scale factor that is not a positive finite number has the level
        // of detail -16; below the normal floats the choice is left out.
        const Floats positive = _mm256_and_ps(
            _mm256_cmp_ps(rho, _mm256_setzero_ps(), _CMP_GT_OQ),
            _mm256_cmp_ps(rho, _mm256_set1_ps(std::numeric_limits<float>::infinity()), _CMP_LT_OQ));
        const Floats normal = _mm256_cmp_ps(rho, _mm256_set1_ps(1.17549435e-38f), _CMP_GE_OQ);
        const Floats log2 = _mm256_blendv_ps(_mm256_set1_ps(-16.0f), Log2Normal(rho), positive);
        const Floats spread = _mm256_and_ps(margin, positive);
        const Standing low = Stand(map, _mm256_sub_ps(log2, spread));
        const Standing high = Stand(map, _mm256_add_ps(log2, spread));
        const EightChoices chosen = Choose(map, low);
        // Exact where both ends stand alike (on one side of the
        // magnification step, with one key) and the level converts; or
        // where the level of detail is -16 itself. Scale factors below the
        // normal floats are left to the point-by-point choice.
        const Floats apart = _mm256_or_ps(
            _mm256_xor_ps(low.magnified, high.magnified),
            _mm256_andnot_ps(low.magnified, _mm256_cmp_ps(low.key, high.key, _CMP_NEQ_UQ)));
        const Floats known = _mm256_or_ps(normal, _mm256_xor_ps(positive, all));
        const Floats exact = _mm256_andnot_ps(apart, _mm256_and_ps(chosen.valid, known));
        _mm256_store_si256(reinterpret_cast<Ints*>(out.level + i), chosen.level);
        _mm256_store_si256(reinterpret_cast<Ints*>(out.weight + i), chosen.weight);
        out.linear |= static_cast<uint32_t>(_mm256_movemask_ps(chosen.linear)) << i;
        out.exact |= static_cast<uint32_t>(_mm256_movemask_ps(exact)) << i;
        if (i == 0) {
            firstLevel = _mm256_permutevar8x32_epi32(chosen.level, _mm256_setzero_si256());
        }
        const Ints inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
        other = _mm256_or_si256(
            other,
            _mm256_and_si256(inside, _mm256_or_si256(_mm256_xor_si256(chosen.level, firstLevel),
                                                     chosen.weight)));
    }
    const uint32_t points = count >= 32 ? ~0u : (1u << count) - 1;
    const uint32_t linear = out.linear & points;
    out.uniform = count > 0 && (out.exact & points) == points && _mm256_testz_si256(other, other) &&
                  (linear == 0 || linear == points);
    out.sharedLevel = out.level[0];
    out.sharedLinear = linear != 0;
}

SpanReach ReachOfSpanAvx2(const float* s, const float* t, int count, float width, float height,
                          bool linear) {
    // The least and greatest of each axis' coordinates, not finite counting
    // as 0; lanes past `count` are neither loaded nor counted (they take
    // the first point's value). The sign of a zero may differ from the
    // point-by-point search's, which changes no texel below.
    const Ints lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const Floats firstS = _mm256_set1_ps(s[0] - s[0] == 0.0f ? s[0] : 0.0f);
    const Floats firstT = _mm256_set1_ps(t[0] - t[0] == 0.0f ? t[0] : 0.0f);
    Floats lowS = firstS, highS = firstS, lowT = firstT, highT = firstT;
    auto add = [&](Floats sv, Floats tv) {
        lowS = _mm256_min_ps(lowS, sv);
        highS = _mm256_max_ps(highS, sv);
        lowT = _mm256_min_ps(lowT, tv);
        highT = _mm256_max_ps(highT, tv);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        add(FiniteOrZero(_mm256_loadu_ps(s + i)), FiniteOrZero(_mm256_loadu_ps(t + i)));
    }
    if (i < count) {
        // The last few by a masked load (which takes the points from the
        // stores just made more slowly than a plain load does).
        const Ints inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(count - i), lanes);
        const Floats mask = _mm256_castsi256_ps(inside);
        add(_mm256_blendv_ps(firstS, FiniteOrZero(_mm256_maskload_ps(s + i, inside)), mask),
            _mm256_blendv_ps(firstT, FiniteOrZero(_mm256_maskload_ps(t + i, inside)), mask));
    }
    // Lanes 0-3 of the four: least and greatest across, least and greatest
    // down, each the same in every lane of its vector after the folds.
    auto fold = [](Floats v, bool least) {
        const Floats swapped = _mm256_permute2f128_ps(v, v, 1);
        v = least ? _mm256_min_ps(v, swapped) : _mm256_max_ps(v, swapped);
        Floats p = _mm256_permute_ps(v, _MM_SHUFFLE(1, 0, 3, 2));
        v = least ? _mm256_min_ps(v, p) : _mm256_max_ps(v, p);
        p = _mm256_permute_ps(v, _MM_SHUFFLE(2, 3, 0, 1));
        return _mm256_castps256_ps128(least ? _mm256_min_ps(v, p) : _mm256_max_ps(v, p));
    };
    const __m128 across = _mm_unpacklo_ps(fold(lowS, true), fold(highS, false));
    const __m128 down = _mm_unpacklo_ps(fold(lowT, true), fold(highT, false));
    const __m128 bounds = _mm_movelh_ps(across, down);
    const __m128 sizes = _mm_setr_ps(width, width, height, height);
    // The filter's own steps on the four bounds: the texel coordinate (less
    // half a texel for the bilinear filter), kept finite and within ±1e6,
    // its floor, and the next texel where its weight is not zero.
    const __m128 product = _mm_mul_ps(bounds, sizes);
    SpanReach reach;
    reach.known =
        _mm_movemask_ps(_mm_cmpeq_ps(_mm_sub_ps(product, product), _mm_setzero_ps())) == 0xF;
    __m128 u = linear ? _mm_sub_ps(product, _mm_set1_ps(0.5f)) : product;
    u = _mm_and_ps(u, _mm_cmpeq_ps(_mm_sub_ps(u, u), _mm_setzero_ps()));
    u = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1.0e6f)), _mm_set1_ps(1.0e6f));
    const __m128 floored = _mm_floor_ps(u);
    __m128i first = _mm_cvttps_epi32(floored);
    if (linear) {
        const __m128i weight =
            _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(u, floored), _mm_set1_ps(256.0f)));
        // Plus one where the weight is not zero, in the greatest points' lanes.
        const __m128i next = _mm_andnot_si128(_mm_cmpeq_epi32(weight, _mm_setzero_si128()),
                                              _mm_setr_epi32(0, 1, 0, 1));
        first = _mm_add_epi32(first, next);
    }
    alignas(16) int32_t texels[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(texels), first);
    reach.lowS = texels[0];
    reach.highS = texels[1];
    reach.lowT = texels[2];
    reach.highT = texels[3];
    return reach;
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
