// InterpolateSpan and InterpolateCoordsSpan four pixels at a time in AVX
// packed doubles, in the scalar code's operation order (so the same bytes),
// for processors with AVX2 (rasterizer.cpp calls them only when UseAvx2).
// Only this file is compiled for AVX2, below the target pragma.

#include <algorithm>
#include <cstdint>

#include "gx/rasterizer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>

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
// the planes have eight and i is 0 or 4).
inline void CoordsOfFour(const SpanVertices& v, __m256d w0, __m256d w1, __m256d w2, int g, int i,
                         float (*coords)[2][8]) {
    const __m256d s = Weigh(w0, w1, w2, v.texCoord[g][0]);
    const __m256d t = Weigh(w0, w1, w2, v.texCoord[g][1]);
    __m256d q = Weigh(w0, w1, w2, v.texCoord[g][2]);
    const __m256d zeroQ = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
    q = _mm256_blendv_pd(q, _mm256_set1_pd(1.0), zeroQ);
    _mm_storeu_ps(coords[g][0] + i, _mm256_cvtpd_ps(_mm256_div_pd(s, q)));
    _mm_storeu_ps(coords[g][1] + i, _mm256_cvtpd_ps(_mm256_div_pd(t, q)));
}

}  // namespace

void InterpolateSpanAvx2(const SpanVertices& v, const double (*b)[8], int count, int texCoords,
                         int colours, Fragment* fragments, const SpanPlanes& planes) {
    for (int i = 0; i < count; i += 4) {
        const __m256d w0 = _mm256_loadu_pd(b[0] + i);
        const __m256d w1 = _mm256_loadu_pd(b[1] + i);
        const __m256d w2 = _mm256_loadu_pd(b[2] + i);
        const int group = std::min(4, count - i);
        const __m256d invW = Weigh(w0, w1, w2, v.invW);
        const __m256d w = _mm256_and_pd(_mm256_div_pd(_mm256_set1_pd(1.0), invW),
                                        _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_NEQ_UQ));
        if (planes.depth || planes.fragments) {
            alignas(32) double z[4];
            _mm256_store_pd(z, Weigh(w0, w1, w2, v.z));
            span_lanes::StoreDepths(z, i, group, fragments);
        }
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                const __m128 narrow =
                    _mm256_cvtpd_ps(_mm256_mul_pd(Weigh(w0, w1, w2, v.colour[c][n]), w));
                // Four 32-bit values below 256 to four bytes.
                const __m128i words =
                    _mm_packs_epi32(span_lanes::InterpolatedBytes(narrow), _mm_setzero_si128());
                const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
                uint8_t* plane = planes.colour[c][n] + i;
                for (int k = 0; k < group; ++k) {
                    plane[k] = static_cast<uint8_t>(static_cast<uint32_t>(bytes) >> (8 * k));
                }
                if (planes.fragments) {
                    for (int k = 0; k < group; ++k) {
                        fragments[i + k].colour[c][n] = plane[k];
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

void InterpolateCoordsSpanAvx2(const SpanVertices& v, const double (*b)[8], const double offset[3],
                               int count, int texCoords, float (*coords)[2][8]) {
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

}  // namespace gx

#pragma GCC pop_options
#endif
