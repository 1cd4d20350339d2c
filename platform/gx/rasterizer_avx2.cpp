// InterpolateSpan and InterpolateCoordsSpan four pixels at a time in AVX
// packed doubles, in the scalar code's operation order (so the same bytes),
// for processors with AVX2 (rasterizer.cpp calls them only when UseAvx2).
// Only this file is compiled for AVX2, below the target pragmas.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "gx/rasterizer.h"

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

#include "gx/span_lanes.h"
#include "gx/span_switches.h"

namespace gx {

namespace {

// b0 a0 + b1 a1 + b2 a2 for four pixels, summed left to right.
inline __m256d Weigh(__m256d w0, __m256d w1, __m256d w2, const double (*a)[2]) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, _mm256_broadcast_sd(&a[0][0])),
                                       _mm256_mul_pd(w1, _mm256_broadcast_sd(&a[1][0]))),
                         _mm256_mul_pd(w2, _mm256_broadcast_sd(&a[2][0])));
}

// 1 / q of four pixels (q = 0 taken as 1, as Interpolate takes it).
inline __m256d Reciprocal(__m256d q) {
    const __m256d zeroQ = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
    return _mm256_div_pd(_mm256_set1_pd(1.0), _mm256_blendv_pd(q, _mm256_set1_pd(1.0), zeroQ));
}

// s/q and t/q of four pixels as floats (s in the low half), the double
// quotients rounded as Interpolate rounds them, from r = 1/q (Reciprocal).
// s r is the quotient within 2^-52 of it (two roundings of at most 2^-53),
// so the quotient lies between s r (1 - 2^-50) and s r (1 + 2^-50); where
// both ends round to one float, so does the quotient's double between
// them (both roundings keep order). Elsewhere (a lane near the half-way
// point between two floats, or a NaN) the four pixels are divided.
inline __m256 Quotients(__m256d s, __m256d t, __m256d q, __m256d r) {
    const __m256d below = _mm256_set1_pd(1.0 - 0x1p-50), above = _mm256_set1_pd(1.0 + 0x1p-50);
    const __m256d sr = _mm256_mul_pd(s, r), tr = _mm256_mul_pd(t, r);
    const __m256 low = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(tr, below)),
                                       _mm256_cvtpd_ps(_mm256_mul_pd(sr, below)));
    const __m256 high = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_mul_pd(tr, above)),
                                        _mm256_cvtpd_ps(_mm256_mul_pd(sr, above)));
    if (_mm256_movemask_ps(_mm256_cmp_ps(low, high, _CMP_EQ_OQ)) == 0xFF) [[likely]] {
        return low;
    }
    const __m256d zeroQ = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
    q = _mm256_blendv_pd(q, _mm256_set1_pd(1.0), zeroQ);
    return _mm256_set_m128(_mm256_cvtpd_ps(_mm256_div_pd(t, q)),
                           _mm256_cvtpd_ps(_mm256_div_pd(s, q)));
}

std::atomic<bool> eachCoordinate{false};

// The coordinates equal to the one before them (s, t and q, bit for bit, at
// all three vertices), bit g for coordinate g: the same sums and quotients,
// so the same floats (two of a draw's stages sampling with one texture
// generation, for instance).
inline unsigned RepeatedCoords(const SpanVertices& v, int texCoords) {
    if (eachCoordinate.load(std::memory_order_relaxed)) {
        return 0;
    }
    unsigned repeats = 0;
    for (int g = 1; g < texCoords; ++g) {
        if (!v.sameQ[g]) {
            continue;
        }
        // s and t: three vertices' pairs each, twelve doubles compared as
        // bits.
        const auto* now = reinterpret_cast<const __m256i*>(v.texCoord[g]);
        const auto* before = reinterpret_cast<const __m256i*>(v.texCoord[g - 1]);
        __m256i equal = _mm256_set1_epi64x(-1);
        for (int k = 0; k < 3; ++k) {
            equal = _mm256_and_si256(equal, _mm256_cmpeq_epi64(_mm256_loadu_si256(now + k),
                                                               _mm256_loadu_si256(before + k)));
        }
        if (_mm256_movemask_epi8(equal) == -1) {
            repeats |= 1u << g;
        }
    }
    return repeats;
}

std::atomic<bool> dividedUnitQ{false};
std::atomic<bool> checkedUnitSums{false};

// The coordinates whose q is 1 at all three vertices (UnitQ), or none when
// they are divided as the others.
inline unsigned UnitQCoords(const SpanVertices& v) {
    return dividedUnitQ.load(std::memory_order_relaxed) ? 0u : v.unitQ;
}

// Whether CoordsOfFour converts a group's coordinates with q 1 straight
// where its weights sum to exactly 1: only for four or more such
// coordinates worked out (`repeats` aside). Whether a group's sum is exact
// changes from group to group with no pattern the branch predictor finds,
// so the branch's misses cost about what one or two coordinates' checks
// save (in the karaoke round, measured per span: 5.1 cycles a pixel for
// 4.3 with one such coordinate, 7.0 for 6.8 with two, 12.0 for 13.2 with
// the glitter's six).
inline bool ExactSums(unsigned unitQ, unsigned repeats, unsigned wanted, int texCoords) {
    const unsigned worked = unitQ & ~repeats & wanted & ((1u << texCoords) - 1u);
    return !checkedUnitSums.load(std::memory_order_relaxed) && __builtin_popcount(worked) >= 4;
}

// The texture coordinates (s/q, t/q) of pixels i to i + 3 into planes (all
// four slots: the planes have kSpan and i is a multiple of four). A
// coordinate with the previous one's q (sameQ) takes its reciprocal; one
// in `repeats` (RepeatedCoords) the previous one's quotients. One in
// `unitQ` (q 1 at every vertex) has the weights' sum for its q, summed as
// the q's weighted sum is (w0 1 + w1 1 + w2 1), and that sum lies within a
// few units of 1: where it is within 2^-30 of 1 in all four lanes, 2 - q
// is its reciprocal within 2^-53 (the error of the division's rounding;
// the rest, (q - 1)^2, is below 2^-60), so Quotients takes it for 1/q and
// no division is made. Where the sum is exactly 1 in all four lanes (the
// weights' roundings often cancel: about three groups in five of the
// karaoke round's), q is 1 and s/q is s, so its float is s's with no
// quotient to check, with `kExactSums` (ExactSums: the spans that take it
// have a loop of their own, the others the one before).
//
// Only the coordinates in `wanted` are worked out and stored (the others'
// planes are left as they were); a coordinate after one left out works
// out its q (its sameQ's equal bits give the same reciprocal) and
// quotients (a repeat's) itself.
template <bool kExactSums>
inline void CoordsOfFour(const SpanVertices& v, __m256d w0, __m256d w1, __m256d w2, int texCoords,
                         unsigned repeats, unsigned unitQ, unsigned wanted, int i,
                         float (*coords)[2][kSpan]) {
    __m256d q = _mm256_setzero_pd(), r = _mm256_setzero_pd();
    __m256 st = _mm256_setzero_ps();
    __m256d sum = _mm256_setzero_pd(), unitR = _mm256_setzero_pd();
    bool nearOne = false, exactOne = false;
    if (unitQ != 0) {
        sum = _mm256_add_pd(_mm256_add_pd(w0, w1), w2);
        exactOne = kExactSums &&
                   _mm256_movemask_pd(_mm256_cmp_pd(sum, _mm256_set1_pd(1.0), _CMP_EQ_OQ)) == 0xF;
        const __m256d off =
            _mm256_andnot_pd(_mm256_set1_pd(-0.0), _mm256_sub_pd(sum, _mm256_set1_pd(1.0)));
        // False for a lane that is not a number.
        nearOne =
            _mm256_movemask_pd(_mm256_cmp_pd(off, _mm256_set1_pd(0x1p-30), _CMP_LT_OQ)) == 0xF;
        unitR = _mm256_sub_pd(_mm256_set1_pd(2.0), sum);
    }
    // Whether the coordinate before was worked out (its q and r, or its
    // quotients, stand for a coordinate sharing them).
    bool before = false;
    for (int g = 0; g < texCoords; ++g) {
        if ((wanted & (1u << g)) == 0) {
            before = false;
            continue;
        }
        if ((repeats & (1u << g)) == 0 || !before) {
            const __m256d s = Weigh(w0, w1, w2, v.texCoord[g][0]);
            const __m256d t = Weigh(w0, w1, w2, v.texCoord[g][1]);
            if (kExactSums && exactOne && (unitQ & (1u << g)) != 0) {
                // A coordinate sharing its q (sameQ) has q 1 too, so it
                // comes here as well: q and r are left for no one.
                st = _mm256_set_m128(_mm256_cvtpd_ps(t), _mm256_cvtpd_ps(s));
            } else {
                if (!v.sameQ[g] || !before) {
                    if ((unitQ & (1u << g)) == 0) {
                        q = Weigh(w0, w1, w2, v.texCoord[g][2]);
                        r = Reciprocal(q);
                    } else if (nearOne) {
                        q = sum;
                        r = unitR;
                    } else {
                        q = sum;
                        r = Reciprocal(q);
                    }
                }
                st = Quotients(s, t, q, r);
            }
        }
        _mm_storeu_ps(coords[g][0] + i, _mm256_castps256_ps128(st));
        _mm_storeu_ps(coords[g][1] + i, _mm256_extractf128_ps(st, 1));
        before = true;
    }
}

// InterpolatedByte of eight floats, as span_lanes::InterpolatedBytes.
inline __m256i InterpolatedBytesEight(__m256 v) {
    const __m256 positive = _mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ);  // false for NaN
    const __m256i top = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(255.0f), _CMP_GE_OQ));
    __m256i rounded = _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
    rounded = _mm256_and_si256(rounded, _mm256_castps_si256(positive));
    return _mm256_or_si256(_mm256_andnot_si256(top, rounded),
                           _mm256_and_si256(top, _mm256_set1_epi32(255)));
}

// A colour component of four pixels before its rounding to bytes.
inline __m128 ColourOfFour(const SpanVertices& v, __m256d w0, __m256d w1, __m256d w2, __m256d w,
                           int component) {
    return _mm256_cvtpd_ps(
        _mm256_mul_pd(Weigh(w0, w1, w2, v.colour[component / 4][component % 4]), w));
}

// StoredDepth of four weighted depths.
inline __m128i StoredDepths(__m256d z) {
    const __m256d clamped =
        _mm256_min_pd(_mm256_max_pd(z, _mm256_setzero_pd()), _mm256_set1_pd(16777215.0));
    return _mm256_cvttpd_epi32(clamped);
}

}  // namespace

void UseEachCoordinateAvx2(bool each) {
    eachCoordinate.store(each, std::memory_order_relaxed);
}

void UseDividedUnitQAvx2(bool divided) {
    dividedUnitQ.store(divided, std::memory_order_relaxed);
}

void UseCheckedUnitSumsAvx2(bool checked) {
    checkedUnitSums.store(checked, std::memory_order_relaxed);
}

namespace {

// Whether a span goes to the AVX-512 forms: where the processor has them and
// no way before was asked for.
inline bool EightAtATime() {
    return WideInterpolation() && !eachCoordinate.load(std::memory_order_relaxed) &&
           !dividedUnitQ.load(std::memory_order_relaxed) &&
           !checkedUnitSums.load(std::memory_order_relaxed);
}

}  // namespace

void InterpolateSpanAvx2(const SpanVertices& v, const double* const* b, int count, int texCoords,
                         int colours, Fragment* fragments, const SpanPlanes& planes) {
    if (EightAtATime()) {
        InterpolateSpanAvx512(v, b, count, texCoords, colours, fragments, planes,
                              RepeatedCoords(v, texCoords), UnitQCoords(v));
        return;
    }
    // A flat component is one byte over the whole span (and the slots past
    // it); the others are interpolated four pixels at a time.
    uint8_t varying[8];
    int varyingCount = 0;
    for (int c = 0; c < colours; ++c) {
        for (int n = 0; n < 4; ++n) {
            if (v.flatColour[c][n] >= 0) {
                // The whole plane: a fixed size is one store.
                std::memset(planes.colour[c][n], v.flatColour[c][n], kSpan);
            } else {
                varying[varyingCount++] = static_cast<uint8_t>(c * 4 + n);
            }
        }
    }
    // Held apart from `planes` and `b`, whose stores the compiler could
    // not tell from them.
    const double* const b0 = b[0];
    const double* const b1 = b[1];
    const double* const b2 = b[2];
    uint8_t(*const colourPlanes)[4][kSpan] = planes.colour;
    float(*const coordPlanes)[2][kSpan] = planes.texCoord;
    uint32_t* const depths = planes.depth;
    const bool toFragments = planes.fragments;
    const bool needsW = v.needsW;
    const bool flatDepth = v.flatDepth;
    const __m128i flatDepths = _mm_set1_epi32(static_cast<int32_t>(v.depth));
    const unsigned repeats = RepeatedCoords(v, texCoords);
    const unsigned unitQ = UnitQCoords(v);
    const unsigned every = (1u << texCoords) - 1u;
    const bool exactSums = ExactSums(unitQ, repeats, every, texCoords);
    for (int i = 0; i < count; i += 4) {
        const __m256d w0 = _mm256_loadu_pd(b0 + i);
        const __m256d w1 = _mm256_loadu_pd(b1 + i);
        const __m256d w2 = _mm256_loadu_pd(b2 + i);
        __m256d w = _mm256_setzero_pd();
        if (needsW) {
            const __m256d invW = Weigh(w0, w1, w2, v.invW);
            w = _mm256_and_pd(_mm256_div_pd(_mm256_set1_pd(1.0), invW),
                              _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_NEQ_UQ));
        }
        if (depths || toFragments) {
            const __m128i z = flatDepth ? flatDepths : StoredDepths(Weigh(w0, w1, w2, v.z));
            if (depths) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(depths + i), z);
            }
            if (toFragments) {
                alignas(16) uint32_t lanes[4];
                _mm_store_si128(reinterpret_cast<__m128i*>(lanes), z);
                for (int k = 0; k < std::min(4, count - i); ++k) {
                    fragments[i + k].z = lanes[k];
                }
            }
        }
        // Two components at a time, their bytes rounded as eight floats.
        // All four slots, as the coordinates: the planes have kSpan and i
        // is a multiple of four; a slot past the span gets a valid byte.
        int k = 0;
        for (; k + 2 <= varyingCount; k += 2) {
            const int first = varying[k], second = varying[k + 1];
            const __m256 narrow = _mm256_set_m128(ColourOfFour(v, w0, w1, w2, w, second),
                                                  ColourOfFour(v, w0, w1, w2, w, first));
            // Eight 32-bit values below 256 to bytes: each half's four
            // first in its half.
            const __m256i words =
                _mm256_packs_epi32(InterpolatedBytesEight(narrow), _mm256_setzero_si256());
            const __m256i bytes = _mm256_packus_epi16(words, words);
            const int32_t low = _mm_cvtsi128_si32(_mm256_castsi256_si128(bytes));
            const int32_t high = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
            std::memcpy(colourPlanes[first / 4][first % 4] + i, &low, 4);
            std::memcpy(colourPlanes[second / 4][second % 4] + i, &high, 4);
        }
        if (k < varyingCount) {
            const int c = varying[k] / 4, n = varying[k] % 4;
            const __m128 narrow = ColourOfFour(v, w0, w1, w2, w, varying[k]);
            // Four 32-bit values below 256 to four bytes.
            const __m128i words =
                _mm_packs_epi32(span_lanes::InterpolatedBytes(narrow), _mm_setzero_si128());
            const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(colourPlanes[c][n] + i, &bytes, 4);
        }
        if (exactSums) {
            CoordsOfFour<true>(v, w0, w1, w2, texCoords, repeats, unitQ, every, i, coordPlanes);
        } else {
            CoordsOfFour<false>(v, w0, w1, w2, texCoords, repeats, unitQ, every, i, coordPlanes);
        }
    }
    if (toFragments) {
        for (int i = 0; i < count; ++i) {
            for (int c = 0; c < colours; ++c) {
                for (int n = 0; n < 4; ++n) {
                    fragments[i].colour[c][n] = colourPlanes[c][n][i];
                }
            }
            for (int g = 0; g < texCoords; ++g) {
                fragments[i].texCoord[g][0] = coordPlanes[g][0][i];
                fragments[i].texCoord[g][1] = coordPlanes[g][1][i];
            }
        }
    }
}

void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double* const* b,
                               const double offset[3], int count, int texCoords,
                               float (*coords)[2][kSpan]) {
    InterpolateCoordsSpanAvx2(v, b, offset, count, texCoords, (1u << texCoords) - 1u, coords);
}

void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double* const* b,
                               const double offset[3], int count, int texCoords, unsigned wanted,
                               float (*coords)[2][kSpan]) {
    const unsigned repeats = RepeatedCoords(v, texCoords);
    const unsigned unitQ = UnitQCoords(v);
    if (EightAtATime()) {
        InterpolateCoordsSpanAvx512(v, b, offset, count, texCoords, wanted, coords, repeats, unitQ);
        return;
    }
    const __m256d o0 = _mm256_set1_pd(offset[0]), o1 = _mm256_set1_pd(offset[1]),
                  o2 = _mm256_set1_pd(offset[2]);
    const bool exactSums = ExactSums(unitQ, repeats, wanted, texCoords);
    for (int i = 0; i < count; i += 4) {
        const __m256d w0 = _mm256_add_pd(_mm256_loadu_pd(b[0] + i), o0);
        const __m256d w1 = _mm256_add_pd(_mm256_loadu_pd(b[1] + i), o1);
        const __m256d w2 = _mm256_add_pd(_mm256_loadu_pd(b[2] + i), o2);
        if (exactSums) {
            CoordsOfFour<true>(v, w0, w1, w2, texCoords, repeats, unitQ, wanted, i, coords);
        } else {
            CoordsOfFour<false>(v, w0, w1, w2, texCoords, repeats, unitQ, wanted, i, coords);
        }
    }
}

namespace {

// For each mask of passing lanes, the lanes in order at the front (the
// rest repeat the last): the 32-bit halves of four doubles, and the lanes'
// own numbers for their columns.
struct PackTable {
    alignas(32) int32_t halves[16][8];
    alignas(16) int32_t lanes[16][4];
    constexpr PackTable() : halves(), lanes() {
        for (int mask = 0; mask < 16; ++mask) {
            int n = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if (mask & (1 << lane)) {
                    lanes[mask][n++] = lane;
                }
            }
            for (int k = n; k < 4; ++k) {
                lanes[mask][k] = n > 0 ? lanes[mask][n - 1] : 0;
            }
            for (int k = 0; k < 4; ++k) {
                halves[mask][2 * k] = 2 * lanes[mask][k];
                halves[mask][2 * k + 1] = 2 * lanes[mask][k] + 1;
            }
        }
    }
};
constexpr PackTable kPack;

// The depth relation of four pixels: all lanes set where `function` passes
// depth against old (1 less, 2 equal, 4 greater).
struct DepthTest {
    __m128i less, equal, greater;
    explicit DepthTest(uint8_t function)
        : less(_mm_set1_epi32((function & 1) ? -1 : 0)),
          equal(_mm_set1_epi32((function & 2) ? -1 : 0)),
          greater(_mm_set1_epi32((function & 4) ? -1 : 0)) {}
    __m128i operator()(__m128i depth, __m128i old) const {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(depth, old), less),
                                         _mm_and_si128(_mm_cmpeq_epi32(depth, old), equal)),
                            _mm_and_si128(_mm_cmpgt_epi32(depth, old), greater));
    }
};

// The row's pixels four at a time. The edge functions step as doubles: they
// are integers below 2^50 in magnitude along the row (the ends bound them),
// so every sum is exact and each double is the integer the scalar loop
// converts. With `kDepth` each group's depths are tested (and written with
// `kUpdate`); without, every pixel passes and no depth is read.
template <bool kDepth, bool kUpdate>
int EarlyDepthRowGroups(const TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                        int first, int last, uint8_t function, uint32_t* depthRow, int offsetX,
                        int* xs, double (*b)[kMaxRowPixels]) {
    const __m256d invArea = _mm256_set1_pd(t.invArea);
    // Each lane exact: e + n step for n < 4 is an integer the row reaches,
    // or lies past the row's end, where its lane is not used. Named one by one (not an
    // array) so that they stay in registers.
    auto lanes = [&](int k) {
        return _mm256_setr_pd(static_cast<double>(e[k]), static_cast<double>(e[k] + step[k]),
                              static_cast<double>(e[k] + 2 * step[k]),
                              static_cast<double>(e[k] + 3 * step[k]));
    };
    auto fourSteps = [&](int k) { return _mm256_set1_pd(4.0 * static_cast<double>(step[k])); };
    __m256d edge0 = lanes(0), edge1 = lanes(1), edge2 = lanes(2);
    const __m256d step0 = fourSteps(0), step1 = fourSteps(1), step2 = fourSteps(2);
    const __m256d z0 = _mm256_set1_pd(static_cast<double>(t.v[0]->z));
    const __m256d z1 = _mm256_set1_pd(static_cast<double>(t.v[1]->z));
    const __m256d z2 = _mm256_set1_pd(static_cast<double>(t.v[2]->z));
    const DepthTest test(function);
    const bool flat = t.flatDepth;
    const __m128i flatDepth = _mm_set1_epi32(static_cast<int32_t>(t.depth));
    const __m256d top = _mm256_set1_pd(16777215.0);
    const __m128i laneNumbers = _mm_setr_epi32(0, 1, 2, 3);
    int passed = 0;
    int x = first;
    // A group's depths and which of its `valid` lanes pass: the stored
    // depths under `valid` only are read and written.
    auto depthGroup = [&](__m256d w0, __m256d w1, __m256d w2, __m128i valid, bool whole) {
        __m128i depth = flatDepth;
        if (!flat) {
            const __m256d zs = _mm256_add_pd(
                _mm256_add_pd(_mm256_mul_pd(w0, z0), _mm256_mul_pd(w1, z1)), _mm256_mul_pd(w2, z2));
            depth = _mm256_cvttpd_epi32(_mm256_min_pd(_mm256_max_pd(zs, _mm256_setzero_pd()), top));
        }
        int* row = reinterpret_cast<int*>(depthRow + (x - offsetX));
        const __m128i old = whole ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(row))
                                  : _mm_maskload_epi32(row, valid);
        const __m128i pass = _mm_and_si128(test(depth, old), valid);
        if constexpr (kUpdate) {
            if (whole) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                                 _mm_blendv_epi8(old, depth, pass));
            } else {
                _mm_maskstore_epi32(row, pass, depth);
            }
        }
        return _mm_movemask_ps(_mm_castsi128_ps(pass));
    };
    const __m128i all = _mm_set1_epi32(-1);
    for (; x + 4 <= last + 1; x += 4) {
        const __m256d w0 = _mm256_mul_pd(edge0, invArea);
        const __m256d w1 = _mm256_mul_pd(edge1, invArea);
        const __m256d w2 = _mm256_mul_pd(edge2, invArea);
        edge0 = _mm256_add_pd(edge0, step0);
        edge1 = _mm256_add_pd(edge1, step1);
        edge2 = _mm256_add_pd(edge2, step2);
        int mask = 0xF;
        if constexpr (kDepth) {
            mask = depthGroup(w0, w1, w2, all, true);
            if (mask == 0) {
                continue;
            }
        }
        if (mask == 0xF) {
            // All four pass (the usual case): their weights and places as
            // they stand.
            _mm256_storeu_pd(b[0] + passed, w0);
            _mm256_storeu_pd(b[1] + passed, w1);
            _mm256_storeu_pd(b[2] + passed, w2);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + passed),
                             _mm_add_epi32(_mm_set1_epi32(x), laneNumbers));
            passed += 4;
            continue;
        }
        // The passing lanes packed to the front and all four slots stored:
        // the arrays hold the row, and `passed` + 4 never passes x + 4.
        const __m256i halves =
            _mm256_load_si256(reinterpret_cast<const __m256i*>(kPack.halves[mask]));
        auto packed = [&](__m256d w) {
            return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(w), halves));
        };
        _mm256_storeu_pd(b[0] + passed, packed(w0));
        _mm256_storeu_pd(b[1] + passed, packed(w1));
        _mm256_storeu_pd(b[2] + passed, packed(w2));
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.lanes[mask]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + passed),
                         _mm_add_epi32(_mm_set1_epi32(x), lanes));
        passed += __builtin_popcount(static_cast<unsigned>(mask));
    }
    if (x <= last) {
        // The last one to three pixels: the same arithmetic under a mask,
        // their lanes written one by one (four slots could pass the row).
        const int count = last + 1 - x;
        const __m256d w0 = _mm256_mul_pd(edge0, invArea);
        const __m256d w1 = _mm256_mul_pd(edge1, invArea);
        const __m256d w2 = _mm256_mul_pd(edge2, invArea);
        int mask = (1 << count) - 1;
        if constexpr (kDepth) {
            mask =
                depthGroup(w0, w1, w2, _mm_cmpgt_epi32(_mm_set1_epi32(count), laneNumbers), false);
        }
        alignas(32) double weights[3][4];
        _mm256_store_pd(weights[0], w0);
        _mm256_store_pd(weights[1], w1);
        _mm256_store_pd(weights[2], w2);
        for (int lane = 0; lane < count; ++lane) {
            if (mask & (1 << lane)) {
                xs[passed] = x + lane;
                for (int k = 0; k < 3; ++k) {
                    b[k][passed] = weights[k][lane];
                }
                ++passed;
            }
        }
    }
    return passed;
}

}  // namespace

int EarlyDepthRowAvx2(const TriangleSetup& t, const int64_t e[3], const int64_t step[3], int first,
                      int last, uint8_t function, bool update, uint32_t* depthRow, int offsetX,
                      int* xs, double (*b)[kMaxRowPixels]) {
    // The edge functions are linear along the row, so the ends bound them.
    constexpr int64_t kLimit = int64_t{1} << 50;
    const int64_t span = last - first;
    for (int k = 0; k < 3; ++k) {
        const int64_t end = e[k] + step[k] * span;
        if (e[k] <= -kLimit || e[k] >= kLimit || end <= -kLimit || end >= kLimit) {
            return -1;
        }
    }
    if (function == 0) {
        return 0;  // the function that never passes: nothing read or written
    }
    if (WideDepthRows()) {
        return EarlyDepthRowAvx512(t, e, step, first, last, function, update, depthRow, offsetX, xs,
                                   b);
    }
    // The function that always passes writes the depths only with `update`;
    // without, no depth need be computed.
    if (function == 7 && !update) {
        return EarlyDepthRowGroups<false, false>(t, e, step, first, last, function, depthRow,
                                                 offsetX, xs, b);
    }
    return update ? EarlyDepthRowGroups<true, true>(t, e, step, first, last, function, depthRow,
                                                    offsetX, xs, b)
                  : EarlyDepthRowGroups<true, false>(t, e, step, first, last, function, depthRow,
                                                     offsetX, xs, b);
}

bool SampleDepthsAvx2(const TriangleSetup& t, const int64_t (*offset)[3][3],
                      const int64_t (*centre)[kMaxRowPixels], const int* xs, int count,
                      uint32_t (*depth)[kMaxRowPixels]) {
    if (count <= 0) {
        return true;
    }
    // Exact in doubles (as EarlyDepthRowAvx2's weights): the centre's edge
    // functions are linear along the row, so its first and last pixels
    // bound them, and below 2^48 three of them plus an offset below 2^48
    // stay below 2^51, where every integer is a double.
    constexpr int64_t kLimit = int64_t{1} << 48;
    auto within = [](int64_t v) { return v > -kLimit && v < kLimit; };
    bool exact = true;
    for (int i = 0; i < 3; ++i) {
        exact = exact && within(centre[i][0]) && within(centre[i][count - 1]);
        for (int column = 0; column < 2; ++column) {
            for (int s = 0; s < 3; ++s) {
                exact = exact && within(offset[column][s][i]);
            }
        }
    }
    if (!exact) {
        return false;
    }
    const __m256i magicBits = _mm256_set1_epi64x(0x4338000000000000);
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);  // 1.5 × 2^52
    const __m256d invArea = _mm256_set1_pd(t.invArea);
    const __m256d three = _mm256_set1_pd(3.0);
    __m256d z[3], even[3][3], odd[3][3];
    for (int i = 0; i < 3; ++i) {
        z[i] = _mm256_set1_pd(static_cast<double>(t.v[i]->z));
        for (int s = 0; s < 3; ++s) {
            even[s][i] = _mm256_set1_pd(static_cast<double>(offset[0][s][i]));
            odd[s][i] = _mm256_set1_pd(static_cast<double>(offset[1][s][i]));
        }
    }
    // The arrays hold kMaxRowPixels, a multiple of four: the last group's
    // slots past `count` are read and written but not used.
    static_assert(kMaxRowPixels % 4 == 0, "groups of four stay inside the row");
    for (int k = 0; k < count; k += 4) {
        const __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i*>(xs + k));
        const __m256d oddColumn = _mm256_castsi256_pd(_mm256_cvtepi32_epi64(
            _mm_cmpeq_epi32(_mm_and_si128(columns, _mm_set1_epi32(1)), _mm_set1_epi32(1))));
        __m256d tripled[3];
        for (int i = 0; i < 3; ++i) {
            const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(centre[i] + k));
            const __m256d value =
                _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(c, magicBits)), magic);
            tripled[i] = _mm256_mul_pd(value, three);
        }
        for (int s = 0; s < 3; ++s) {
            __m256d sum = _mm256_setzero_pd();
            for (int i = 0; i < 3; ++i) {
                // The edge function, exactly the integer's double.
                const __m256d e =
                    _mm256_add_pd(tripled[i], _mm256_blendv_pd(even[s][i], odd[s][i], oddColumn));
                sum = _mm256_add_pd(
                    sum, _mm256_mul_pd(_mm256_div_pd(_mm256_mul_pd(e, invArea), three), z[i]));
            }
            const __m256d clamped =
                _mm256_min_pd(_mm256_max_pd(sum, _mm256_setzero_pd()), _mm256_set1_pd(16777215.0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth[s] + k),
                             _mm256_cvttpd_epi32(clamped));
        }
    }
    return true;
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
