// The span interpolation (InterpolateSpanAvx2, InterpolateCoordsSpanAvx2)
// and a row's early depth test (EarlyDepthRowAvx2) eight pixels at a time
// in AVX-512 packed doubles, in the scalar code's
// operation order (so the same bytes), for processors with AVX-512 (F, DQ,
// VL and BW), checked at run time. rasterizer_avx2.cpp hands its spans and
// rows here (WideInterpolation, WideDepthRows); only this file is compiled for AVX-512, below the
// target pragmas.

#include <atomic>
#include <cstdint>
#include <cstring>

#include "gx/rasterizer.h"
#include "gx/span_switches.h"

namespace gx {

namespace {

bool Avx512Available() {
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

const bool avx512 = Avx512Available();
std::atomic<bool> avx2Interpolation{false};
std::atomic<bool> avx2DepthRows{false};

}  // namespace

void UseAvx2Interpolation(bool avx2) {
    avx2Interpolation.store(avx2, std::memory_order_relaxed);
}

void UseAvx2DepthRows(bool avx2) {
    avx2DepthRows.store(avx2, std::memory_order_relaxed);
}

bool WideInterpolation() {
    return avx512 && !avx2Interpolation.load(std::memory_order_relaxed);
}

bool WideDepthRows() {
    return avx512 && !avx2DepthRows.load(std::memory_order_relaxed);
}

}  // namespace gx

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512dq,avx512vl,avx512bw"))), \
                             apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512dq,avx512vl,avx512bw")
#include <immintrin.h>
#endif

namespace gx {

namespace {

// b0 a0 + b1 a1 + b2 a2 for eight pixels, summed left to right.
inline __m512d Weigh(__m512d w0, __m512d w1, __m512d w2, const double (*a)[2]) {
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(w0, _mm512_set1_pd(a[0][0])),
                                       _mm512_mul_pd(w1, _mm512_set1_pd(a[1][0]))),
                         _mm512_mul_pd(w2, _mm512_set1_pd(a[2][0])));
}

// q with 0 taken as 1, as Interpolate takes it.
inline __m512d Divisor(__m512d q) {
    const __mmask8 zero = _mm512_cmp_pd_mask(q, _mm512_setzero_pd(), _CMP_EQ_OQ);
    return _mm512_mask_mov_pd(q, zero, _mm512_set1_pd(1.0));
}

// s/q and t/q of eight pixels as floats into sOut and tOut, from r = 1/q,
// checked as rasterizer_avx2.cpp's Quotients checks them: where s r and
// t r rounded 2^-50 either way give the same floats in every lane, those
// are the quotients' floats; otherwise the eight are divided.
inline void Quotients(__m512d s, __m512d t, __m512d q, __m512d r, float* sOut, float* tOut) {
    const __m512d below = _mm512_set1_pd(1.0 - 0x1p-50), above = _mm512_set1_pd(1.0 + 0x1p-50);
    const __m512d sr = _mm512_mul_pd(s, r), tr = _mm512_mul_pd(t, r);
    const __m256 sLow = _mm512_cvtpd_ps(_mm512_mul_pd(sr, below));
    const __m256 tLow = _mm512_cvtpd_ps(_mm512_mul_pd(tr, below));
    const __m256 sHigh = _mm512_cvtpd_ps(_mm512_mul_pd(sr, above));
    const __m256 tHigh = _mm512_cvtpd_ps(_mm512_mul_pd(tr, above));
    const __mmask8 same = static_cast<__mmask8>(_mm256_cmp_ps_mask(sLow, sHigh, _CMP_EQ_OQ) &
                                                _mm256_cmp_ps_mask(tLow, tHigh, _CMP_EQ_OQ));
    if (same == 0xFF) [[likely]] {
        _mm256_storeu_ps(sOut, sLow);
        _mm256_storeu_ps(tOut, tLow);
        return;
    }
    const __m512d divisor = Divisor(q);
    _mm256_storeu_ps(sOut, _mm512_cvtpd_ps(_mm512_div_pd(s, divisor)));
    _mm256_storeu_ps(tOut, _mm512_cvtpd_ps(_mm512_div_pd(t, divisor)));
}

// The texture coordinates of pixels i to i + 7 into planes (all eight
// slots: the planes have kSpan and i is a multiple of eight), as
// rasterizer_avx2.cpp's CoordsOfFour works them out with its exact sums
// checked: a coordinate with the previous one's q takes its reciprocal,
// one in `repeats` the previous one's planes, one in `unitQ` the weights'
// sum for q and 2 - q for 1/q where that sum is within 2^-30 of 1 in
// every lane. Only the coordinates in `wanted` are stored.
inline void CoordsOfEight(const SpanVertices& v, __m512d w0, __m512d w1, __m512d w2, int texCoords,
                          unsigned repeats, unsigned unitQ, unsigned wanted, int i,
                          float (*coords)[2][kSpan]) {
    __m512d q = _mm512_setzero_pd(), r = _mm512_setzero_pd();
    __m512d sum = _mm512_setzero_pd(), unitR = _mm512_setzero_pd();
    bool nearOne = false;
    if (unitQ != 0) {
        sum = _mm512_add_pd(_mm512_add_pd(w0, w1), w2);
        const __m512d off = _mm512_abs_pd(_mm512_sub_pd(sum, _mm512_set1_pd(1.0)));
        // False for a lane that is not a number.
        nearOne = _mm512_cmp_pd_mask(off, _mm512_set1_pd(0x1p-30), _CMP_LT_OQ) == 0xFF;
        unitR = _mm512_sub_pd(_mm512_set1_pd(2.0), sum);
    }
    bool before = false;
    int last = 0;  // the coordinate worked out last, for a repeat
    for (int g = 0; g < texCoords; ++g) {
        if ((wanted & (1u << g)) == 0) {
            before = false;
            continue;
        }
        if ((repeats & (1u << g)) != 0 && before) {
            std::memcpy(coords[g][0] + i, coords[last][0] + i, 8 * sizeof(float));
            std::memcpy(coords[g][1] + i, coords[last][1] + i, 8 * sizeof(float));
            continue;
        }
        const __m512d s = Weigh(w0, w1, w2, v.texCoord[g][0]);
        const __m512d t = Weigh(w0, w1, w2, v.texCoord[g][1]);
        if (!v.sameQ[g] || !before) {
            if ((unitQ & (1u << g)) == 0) {
                q = Weigh(w0, w1, w2, v.texCoord[g][2]);
                r = _mm512_div_pd(_mm512_set1_pd(1.0), Divisor(q));
            } else {
                q = sum;
                r = nearOne ? unitR : _mm512_div_pd(_mm512_set1_pd(1.0), Divisor(q));
            }
        }
        Quotients(s, t, q, r, coords[g][0] + i, coords[g][1] + i);
        before = true;
        last = g;
    }
}

// InterpolatedByte of eight floats to eight bytes.
inline __m128i InterpolatedBytes(__m256 v) {
    const __mmask8 positive = _mm256_cmp_ps_mask(v, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __mmask8 top = _mm256_cmp_ps_mask(v, _mm256_set1_ps(255.0f), _CMP_GE_OQ);
    __m256i rounded = _mm256_maskz_cvttps_epi32(positive, _mm256_add_ps(v, _mm256_set1_ps(0.5f)));
    rounded = _mm256_mask_mov_epi32(rounded, top, _mm256_set1_epi32(255));
    return _mm256_cvtepi32_epi8(rounded);
}

}  // namespace

void InterpolateSpanAvx512(const SpanVertices& v, const double* const* b, int count, int texCoords,
                           int colours, Fragment* fragments, const SpanPlanes& planes,
                           unsigned repeats, unsigned unitQ) {
    uint8_t varying[8];
    int varyingCount = 0;
    for (int c = 0; c < colours; ++c) {
        for (int n = 0; n < 4; ++n) {
            if (v.flatColour[c][n] >= 0) {
                std::memset(planes.colour[c][n], v.flatColour[c][n], kSpan);
            } else {
                varying[varyingCount++] = static_cast<uint8_t>(c * 4 + n);
            }
        }
    }
    const double* const b0 = b[0];
    const double* const b1 = b[1];
    const double* const b2 = b[2];
    uint8_t(*const colourPlanes)[4][kSpan] = planes.colour;
    float(*const coordPlanes)[2][kSpan] = planes.texCoord;
    uint32_t* const depths = planes.depth;
    const bool toFragments = planes.fragments;
    const bool needsW = v.needsW;
    const bool flatDepth = v.flatDepth;
    const __m256i flatDepths = _mm256_set1_epi32(static_cast<int32_t>(v.depth));
    const unsigned every = (1u << texCoords) - 1u;
    for (int i = 0; i < count; i += 8) {
        const __m512d w0 = _mm512_loadu_pd(b0 + i);
        const __m512d w1 = _mm512_loadu_pd(b1 + i);
        const __m512d w2 = _mm512_loadu_pd(b2 + i);
        __m512d w = _mm512_setzero_pd();
        if (needsW) {
            const __m512d invW = Weigh(w0, w1, w2, v.invW);
            w = _mm512_maskz_mov_pd(_mm512_cmp_pd_mask(invW, _mm512_setzero_pd(), _CMP_NEQ_UQ),
                                    _mm512_div_pd(_mm512_set1_pd(1.0), invW));
        }
        if (depths || toFragments) {
            __m256i z = flatDepths;
            if (!flatDepth) {
                const __m512d clamped =
                    _mm512_min_pd(_mm512_max_pd(Weigh(w0, w1, w2, v.z), _mm512_setzero_pd()),
                                  _mm512_set1_pd(16777215.0));
                z = _mm512_cvttpd_epi32(clamped);
            }
            if (depths) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(depths + i), z);
            }
            if (toFragments) {
                alignas(32) uint32_t lanes[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), z);
                for (int k = 0; k < 8 && i + k < count; ++k) {
                    fragments[i + k].z = lanes[k];
                }
            }
        }
        for (int k = 0; k < varyingCount; ++k) {
            const int c = varying[k] / 4, n = varying[k] % 4;
            const __m256 narrow =
                _mm512_cvtpd_ps(_mm512_mul_pd(Weigh(w0, w1, w2, v.colour[c][n]), w));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(colourPlanes[c][n] + i),
                             InterpolatedBytes(narrow));
        }
        CoordsOfEight(v, w0, w1, w2, texCoords, repeats, unitQ, every, i, coordPlanes);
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

void InterpolateCoordsSpanAvx512(const SpanVertices& v, const double* const* b,
                                 const double offset[3], int count, int texCoords, unsigned wanted,
                                 float (*coords)[2][kSpan], unsigned repeats, unsigned unitQ) {
    const __m512d o0 = _mm512_set1_pd(offset[0]), o1 = _mm512_set1_pd(offset[1]),
                  o2 = _mm512_set1_pd(offset[2]);
    for (int i = 0; i < count; i += 8) {
        const __m512d w0 = _mm512_add_pd(_mm512_loadu_pd(b[0] + i), o0);
        const __m512d w1 = _mm512_add_pd(_mm512_loadu_pd(b[1] + i), o1);
        const __m512d w2 = _mm512_add_pd(_mm512_loadu_pd(b[2] + i), o2);
        CoordsOfEight(v, w0, w1, w2, texCoords, repeats, unitQ, wanted, i, coords);
    }
}

namespace {

// The row's pixels eight at a time, as rasterizer_avx2.cpp's
// EarlyDepthRowGroups takes them four at a time: the edge functions step
// as doubles (exact below 2^50, which the caller checked at the row's
// ends; a lane past the row's end is not used), each group's depths
// compared by `kPredicate` (an _MM_CMPINT_ predicate, signed, as the AVX2
// form's compares) and written under the passing lanes with `kUpdate`;
// without `kDepth` every pixel passes and no depth is read. The passing
// lanes' weights and columns are packed to the front of each group's eight
// slots (the arrays hold the row: a whole group's eight slots never pass
// its last pixel; the last group's are written up to its passing lanes).
template <bool kDepth, int kPredicate, bool kUpdate>
int EarlyDepthRowEights(const TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                        int first, int last, uint32_t* depthRow, int offsetX, int* xs,
                        double (*b)[kMaxRowPixels]) {
    const __m512d invArea = _mm512_set1_pd(t.invArea);
    auto lanes = [&](int k) {
        alignas(64) double start[8];
        for (int n = 0; n < 8; ++n) {
            start[n] = static_cast<double>(e[k] + n * step[k]);
        }
        return _mm512_load_pd(start);
    };
    __m512d edge0 = lanes(0), edge1 = lanes(1), edge2 = lanes(2);
    const __m512d step0 = _mm512_set1_pd(8.0 * static_cast<double>(step[0]));
    const __m512d step1 = _mm512_set1_pd(8.0 * static_cast<double>(step[1]));
    const __m512d step2 = _mm512_set1_pd(8.0 * static_cast<double>(step[2]));
    const __m512d z0 = _mm512_set1_pd(static_cast<double>(t.v[0]->z));
    const __m512d z1 = _mm512_set1_pd(static_cast<double>(t.v[1]->z));
    const __m512d z2 = _mm512_set1_pd(static_cast<double>(t.v[2]->z));
    const bool flat = t.flatDepth;
    const __m256i flatDepth = _mm256_set1_epi32(static_cast<int32_t>(t.depth));
    const __m256i laneNumbers = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    int passed = 0;
    int x = first;
    // Which of the `valid` lanes pass (the stored depths under them only
    // are read and written).
    auto depthGroup = [&](__m512d w0, __m512d w1, __m512d w2, __mmask8 valid) -> __mmask8 {
        __m256i depth = flatDepth;
        if (!flat) {
            const __m512d zs = _mm512_add_pd(
                _mm512_add_pd(_mm512_mul_pd(w0, z0), _mm512_mul_pd(w1, z1)), _mm512_mul_pd(w2, z2));
            depth = _mm512_cvttpd_epi32(
                _mm512_min_pd(_mm512_max_pd(zs, _mm512_setzero_pd()), _mm512_set1_pd(16777215.0)));
        }
        int* row = reinterpret_cast<int*>(depthRow + (x - offsetX));
        const __m256i old = valid == 0xFF
                                ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row))
                                : _mm256_maskz_loadu_epi32(valid, row);
        const __mmask8 pass = _mm256_mask_cmp_epi32_mask(valid, depth, old, kPredicate);
        if constexpr (kUpdate) {
            _mm256_mask_storeu_epi32(row, pass, depth);
        }
        return pass;
    };
    for (; x + 8 <= last + 1; x += 8) {
        const __m512d w0 = _mm512_mul_pd(edge0, invArea);
        const __m512d w1 = _mm512_mul_pd(edge1, invArea);
        const __m512d w2 = _mm512_mul_pd(edge2, invArea);
        edge0 = _mm512_add_pd(edge0, step0);
        edge1 = _mm512_add_pd(edge1, step1);
        edge2 = _mm512_add_pd(edge2, step2);
        __mmask8 mask = 0xFF;
        if constexpr (kDepth) {
            mask = depthGroup(w0, w1, w2, 0xFF);
            if (mask == 0) {
                continue;
            }
        }
        const __m256i columns = _mm256_add_epi32(_mm256_set1_epi32(x), laneNumbers);
        if (mask == 0xFF) {
            _mm512_storeu_pd(b[0] + passed, w0);
            _mm512_storeu_pd(b[1] + passed, w1);
            _mm512_storeu_pd(b[2] + passed, w2);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + passed), columns);
            passed += 8;
            continue;
        }
        _mm512_storeu_pd(b[0] + passed, _mm512_maskz_compress_pd(mask, w0));
        _mm512_storeu_pd(b[1] + passed, _mm512_maskz_compress_pd(mask, w1));
        _mm512_storeu_pd(b[2] + passed, _mm512_maskz_compress_pd(mask, w2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + passed),
                            _mm256_maskz_compress_epi32(mask, columns));
        passed += __builtin_popcount(mask);
    }
    if (x <= last) {
        const int count = last + 1 - x;
        const __m512d w0 = _mm512_mul_pd(edge0, invArea);
        const __m512d w1 = _mm512_mul_pd(edge1, invArea);
        const __m512d w2 = _mm512_mul_pd(edge2, invArea);
        __mmask8 mask = static_cast<__mmask8>((1u << count) - 1u);
        if constexpr (kDepth) {
            mask = depthGroup(w0, w1, w2, mask);
        }
        const int n = __builtin_popcount(mask);
        const auto front = static_cast<__mmask8>((1u << n) - 1u);
        _mm512_mask_storeu_pd(b[0] + passed, front, _mm512_maskz_compress_pd(mask, w0));
        _mm512_mask_storeu_pd(b[1] + passed, front, _mm512_maskz_compress_pd(mask, w1));
        _mm512_mask_storeu_pd(b[2] + passed, front, _mm512_maskz_compress_pd(mask, w2));
        _mm256_mask_storeu_epi32(
            xs + passed, front,
            _mm256_maskz_compress_epi32(mask, _mm256_add_epi32(_mm256_set1_epi32(x), laneNumbers)));
        passed += n;
    }
    return passed;
}

// The integer compares' predicate that is always true.
constexpr int kAlwaysTrue = 7;

template <int kPredicate>
int EarlyDepthRowEightsTested(const TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                              int first, int last, bool update, uint32_t* depthRow, int offsetX,
                              int* xs, double (*b)[kMaxRowPixels]) {
    return update ? EarlyDepthRowEights<true, kPredicate, true>(t, e, step, first, last, depthRow,
                                                                offsetX, xs, b)
                  : EarlyDepthRowEights<true, kPredicate, false>(t, e, step, first, last, depthRow,
                                                                 offsetX, xs, b);
}

}  // namespace

int EarlyDepthRowAvx512(const TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                        int first, int last, uint8_t function, bool update, uint32_t* depthRow,
                        int offsetX, int* xs, double (*b)[kMaxRowPixels]) {
    switch (function) {
        case 1:
            return EarlyDepthRowEightsTested<_MM_CMPINT_LT>(t, e, step, first, last, update,
                                                            depthRow, offsetX, xs, b);
        case 2:
            return EarlyDepthRowEightsTested<_MM_CMPINT_EQ>(t, e, step, first, last, update,
                                                            depthRow, offsetX, xs, b);
        case 3:
            return EarlyDepthRowEightsTested<_MM_CMPINT_LE>(t, e, step, first, last, update,
                                                            depthRow, offsetX, xs, b);
        case 4:
            return EarlyDepthRowEightsTested<_MM_CMPINT_NLE>(t, e, step, first, last, update,
                                                             depthRow, offsetX, xs, b);
        case 5:
            return EarlyDepthRowEightsTested<_MM_CMPINT_NE>(t, e, step, first, last, update,
                                                            depthRow, offsetX, xs, b);
        case 6:
            return EarlyDepthRowEightsTested<_MM_CMPINT_NLT>(t, e, step, first, last, update,
                                                             depthRow, offsetX, xs, b);
        default:
            // The function that always passes: without `update` no depth is
            // read or worked out.
            return update ? EarlyDepthRowEights<true, kAlwaysTrue, true>(t, e, step, first, last,
                                                                         depthRow, offsetX, xs, b)
                          : EarlyDepthRowEights<false, kAlwaysTrue, false>(
                                t, e, step, first, last, depthRow, offsetX, xs, b);
    }
}

}  // namespace gx

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else

namespace gx {

void InterpolateSpanAvx512(const SpanVertices&, const double* const*, int, int, int, Fragment*,
                           const SpanPlanes&, unsigned, unsigned) {}
void InterpolateCoordsSpanAvx512(const SpanVertices&, const double* const*, const double[3], int,
                                 int, unsigned, float (*)[2][kSpan], unsigned, unsigned) {}
int EarlyDepthRowAvx512(const TriangleSetup&, const int64_t[3], const int64_t[3], int, int, uint8_t,
                        bool, uint32_t*, int, int*, double (*)[kMaxRowPixels]) {
    return -1;
}

}  // namespace gx

#endif
