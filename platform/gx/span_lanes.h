#pragma once

// Pieces the SSE2 span interpolation (rasterizer.cpp) and the AVX2 one
// (rasterizer_avx2.cpp) share. They are static: each file compiles its own
// copy for its own instruction set.

#include <algorithm>
#include <cstdint>

#include "gx/rasterizer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx::span_lanes {

// The depths z[k] of pixels first + k, k < count, as Interpolate stores
// them (a flat triangle's own depth), to the planes' depths and fragments.
static inline void StoreDepths(const SpanVertices& v, const double* z, int first, int count,
                               const SpanPlanes& planes, Fragment* fragments) {
    for (int k = 0; k < count; ++k) {
        const uint32_t depth = v.flatDepth ? v.depth : StoredDepth(z[k]);
        if (planes.depth) {
            planes.depth[first + k] = depth;
        }
        if (planes.fragments) {
            fragments[first + k].z = depth;
        }
    }
}

// Coordinate g of fragments first + k, k < count, from the planes.
static inline void CoordsToFragments(const SpanPlanes& planes, int g, int first, int count,
                                     Fragment* fragments) {
    for (int k = first; k < first + count; ++k) {
        fragments[k].texCoord[g][0] = planes.texCoord[g][0][k];
        fragments[k].texCoord[g][1] = planes.texCoord[g][1][k];
    }
}

#if defined(__SSE2__)
// InterpolatedByte of four floats.
static inline __m128i InterpolatedBytes(__m128 v) {
    const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());  // false for NaN
    const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(255.0f)));
    __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    rounded = _mm_and_si128(rounded, _mm_castps_si128(positive));
    return _mm_or_si128(_mm_andnot_si128(top, rounded), _mm_and_si128(top, _mm_set1_epi32(255)));
}
#endif

}  // namespace gx::span_lanes
