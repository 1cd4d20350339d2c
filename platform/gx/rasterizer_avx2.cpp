// InterpolateSpan and InterpolateCoordsSpan four pixels at a time in AVX
// packed doubles, in the scalar code's operation order (so the same bytes),
// for processors with AVX2 (rasterizer.cpp calls them only when UseAvx2).
// Only this file is compiled for AVX2, below the target pragmas.

#include <algorithm>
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

namespace gx {

namespace {

// b0 a0 + b1 a1 + b2 a2 for four pixels, summed left to right.
inline __m256d Weigh(__m256d w0, __m256d w1, __m256d w2, const double (*a)[2]) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, _mm256_broadcast_sd(&a[0][0])),
                                       _mm256_mul_pd(w1, _mm256_broadcast_sd(&a[1][0]))),
                         _mm256_mul_pd(w2, _mm256_broadcast_sd(&a[2][0])));
}

// Coordinate g (s/q, t/q) of pixels i to i + 3 into planes (all four slots:
// the planes have kSpan and i is a multiple of four).
inline void CoordsOfFour(const SpanVertices& v, __m256d w0, __m256d w1, __m256d w2, int g, int i,
                         float (*coords)[2][kSpan]) {
    const __m256d s = Weigh(w0, w1, w2, v.texCoord[g][0]);
    const __m256d t = Weigh(w0, w1, w2, v.texCoord[g][1]);
    __m256d q = Weigh(w0, w1, w2, v.texCoord[g][2]);
    const __m256d zeroQ = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
    q = _mm256_blendv_pd(q, _mm256_set1_pd(1.0), zeroQ);
    _mm_storeu_ps(coords[g][0] + i, _mm256_cvtpd_ps(_mm256_div_pd(s, q)));
    _mm_storeu_ps(coords[g][1] + i, _mm256_cvtpd_ps(_mm256_div_pd(t, q)));
}

}  // namespace

void InterpolateSpanAvx2(const SpanVertices& v, const double* const* b, int count, int texCoords,
                         int colours, Fragment* fragments, const SpanPlanes& planes) {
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
    for (int i = 0; i < count; i += 4) {
        const __m256d w0 = _mm256_loadu_pd(b[0] + i);
        const __m256d w1 = _mm256_loadu_pd(b[1] + i);
        const __m256d w2 = _mm256_loadu_pd(b[2] + i);
        const int group = std::min(4, count - i);
        __m256d w = _mm256_setzero_pd();
        if (v.needsW) {
            const __m256d invW = Weigh(w0, w1, w2, v.invW);
            w = _mm256_and_pd(_mm256_div_pd(_mm256_set1_pd(1.0), invW),
                              _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_NEQ_UQ));
        }
        if (planes.depth || planes.fragments) {
            alignas(32) double z[4];
            _mm256_store_pd(z, Weigh(w0, w1, w2, v.z));
            span_lanes::StoreDepths(v, z, i, group, fragments);
        }
        for (int k = 0; k < varyingCount; ++k) {
            const int c = varying[k] / 4, n = varying[k] % 4;
            // All four slots, as the coordinates: the planes have kSpan and
            // i is a multiple of four; a slot past the span gets a valid byte.
            const __m128 narrow =
                _mm256_cvtpd_ps(_mm256_mul_pd(Weigh(w0, w1, w2, v.colour[c][n]), w));
            // Four 32-bit values below 256 to four bytes.
            const __m128i words =
                _mm_packs_epi32(span_lanes::InterpolatedBytes(narrow), _mm_setzero_si128());
            const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(planes.colour[c][n] + i, &bytes, 4);
        }
        if (planes.fragments) {
            for (int c = 0; c < colours; ++c) {
                for (int n = 0; n < 4; ++n) {
                    for (int k = 0; k < group; ++k) {
                        fragments[i + k].colour[c][n] = planes.colour[c][n][i + k];
                    }
                }
            }
        }
        for (int g = 0; g < texCoords; ++g) {
            CoordsOfFour(v, w0, w1, w2, g, i, planes.texCoord);
            if (planes.fragments) {
                span_lanes::CoordsToFragments(planes, g, i, group, fragments);
            }
        }
    }
}

void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double* const* b,
                               const double offset[3], int count, int texCoords,
                               float (*coords)[2][kSpan]) {
    const __m256d o0 = _mm256_set1_pd(offset[0]), o1 = _mm256_set1_pd(offset[1]),
                  o2 = _mm256_set1_pd(offset[2]);
    for (int i = 0; i < count; i += 4) {
        const __m256d w0 = _mm256_add_pd(_mm256_loadu_pd(b[0] + i), o0);
        const __m256d w1 = _mm256_add_pd(_mm256_loadu_pd(b[1] + i), o1);
        const __m256d w2 = _mm256_add_pd(_mm256_loadu_pd(b[2] + i), o2);
        for (int g = 0; g < texCoords; ++g) {
            CoordsOfFour(v, w0, w1, w2, g, i, coords);
        }
    }
}

int EarlyDepthRowAvx2(const TriangleSetup& t, const int64_t e[3], const int64_t step[3], int first,
                      int last, uint8_t function, bool update, uint32_t* depthRow, int offsetX,
                      int* xs, double (*b)[kMaxRowPixels]) {
    // Doubles from 64-bit integers below 2^51 in magnitude, exactly: the
    // integer added to the bits of 1.5 × 2^52 lands in its mantissa. The
    // edge functions are linear along the row, so the ends bound them.
    constexpr int64_t kLimit = int64_t{1} << 50;
    const int64_t span = last - first;
    for (int k = 0; k < 3; ++k) {
        const int64_t end = e[k] + step[k] * span;
        if (e[k] <= -kLimit || e[k] >= kLimit || end <= -kLimit || end >= kLimit) {
            return -1;
        }
    }
    const __m256i magicBits = _mm256_set1_epi64x(0x4338000000000000);
    const __m256d magic = _mm256_set1_pd(6755399441055744.0);  // 1.5 × 2^52
    const __m256d invArea = _mm256_set1_pd(t.invArea);
    __m256i edge[3], edgeStep[3];
    __m256d z[3];
    for (int k = 0; k < 3; ++k) {
        edge[k] = _mm256_setr_epi64x(e[k], e[k] + step[k], e[k] + 2 * step[k], e[k] + 3 * step[k]);
        edgeStep[k] = _mm256_set1_epi64x(step[k] * 4);
        z[k] = _mm256_set1_pd(static_cast<double>(t.v[k]->z));
    }
    const __m128i flatDepth = _mm_set1_epi32(static_cast<int32_t>(t.depth));
    // The function's bits pass a relation: 1 less, 2 equal, 4 greater.
    const __m128i passLess = _mm_set1_epi32((function & 1) ? -1 : 0);
    const __m128i passEqual = _mm_set1_epi32((function & 2) ? -1 : 0);
    const __m128i passGreater = _mm_set1_epi32((function & 4) ? -1 : 0);
    int passed = 0;
    int x = first;
    for (; x + 4 <= last + 1; x += 4) {
        __m256d w[3];
        for (int k = 0; k < 3; ++k) {
            const __m256d value =
                _mm256_sub_pd(_mm256_castsi256_pd(_mm256_add_epi64(edge[k], magicBits)), magic);
            w[k] = _mm256_mul_pd(value, invArea);
            edge[k] = _mm256_add_epi64(edge[k], edgeStep[k]);
        }
        __m128i depth = flatDepth;
        if (!t.flatDepth) {
            const __m256d zs =
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w[0], z[0]), _mm256_mul_pd(w[1], z[1])),
                              _mm256_mul_pd(w[2], z[2]));
            const __m256d clamped =
                _mm256_min_pd(_mm256_max_pd(zs, _mm256_setzero_pd()), _mm256_set1_pd(16777215.0));
            depth = _mm256_cvttpd_epi32(clamped);
        }
        uint32_t* row = depthRow + (x - offsetX);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
        const __m128i pass =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_cmplt_epi32(depth, old), passLess),
                                      _mm_and_si128(_mm_cmpeq_epi32(depth, old), passEqual)),
                         _mm_and_si128(_mm_cmpgt_epi32(depth, old), passGreater));
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(pass));
        if (mask == 0) {
            continue;
        }
        if (update) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row),
                             _mm_or_si128(_mm_and_si128(pass, depth), _mm_andnot_si128(pass, old)));
        }
        if (mask == 0xF) {
            // All four pass (the usual case): their weights and places as
            // they stand.
            for (int k = 0; k < 3; ++k) {
                _mm256_storeu_pd(b[k] + passed, w[k]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(xs + passed),
                             _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
            passed += 4;
            continue;
        }
        alignas(32) double lanes[3][4];
        for (int k = 0; k < 3; ++k) {
            _mm256_store_pd(lanes[k], w[k]);
        }
        for (int lane = 0; lane < 4; ++lane) {
            if (mask & (1 << lane)) {
                xs[passed] = x + lane;
                for (int k = 0; k < 3; ++k) {
                    b[k][passed] = lanes[k][lane];
                }
                ++passed;
            }
        }
    }
    // The last pixels one at a time, as the scalar loop.
    alignas(32) int64_t rest[3][4];
    for (int k = 0; k < 3; ++k) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(rest[k]), edge[k]);
    }
    for (int lane = 0; x <= last; ++x, ++lane) {
        double w[3];
        for (int k = 0; k < 3; ++k) {
            w[k] = static_cast<double>(rest[k][lane]) * t.invArea;
        }
        const uint32_t depth =
            t.flatDepth ? t.depth
                        : StoredDepth(w[0] * t.v[0]->z + w[1] * t.v[1]->z + w[2] * t.v[2]->z);
        uint32_t& old = depthRow[x - offsetX];
        const uint32_t relation = depth < old ? 1u : depth == old ? 2u : 4u;
        if ((function & relation) == 0) {
            continue;
        }
        if (update) {
            old = depth;
        }
        xs[passed] = x;
        for (int k = 0; k < 3; ++k) {
            b[k][passed] = w[k];
        }
        ++passed;
    }
    return passed;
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
