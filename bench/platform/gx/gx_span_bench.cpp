// The span interpolation of the shader's lanes (InterpolateSpan in AVX2)
// against, as the peer, the form it replaced (InterpolateSpanBefore below:
// the depths stored fragment by fragment, each coordinate's s/q and t/q
// two divisions of their own), on spans of real rows of a few dozen
// triangles with perspective colours and coordinates. Both fill the same
// planes from the same weights; the run stops with an error when a byte
// differs. `ratio` is ours over the peer's processor time, in the same run.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench_triangles.h"
#include "gx/rasterizer.h"
#include "gx/vector_level.h"

#if defined(__x86_64__) && defined(__GNUC__)
#if defined(__clang__)
#include <immintrin.h>
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#include <immintrin.h>
#endif
#define ENCORE_SPAN_BENCH_AVX2 1

namespace {

// The form before, as rasterizer_avx2.cpp had it (its depths to the
// fragments, which the shader then read back).
inline __m256d WeighBefore(__m256d w0, __m256d w1, __m256d w2, const double (*a)[2]) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(w0, _mm256_broadcast_sd(&a[0][0])),
                                       _mm256_mul_pd(w1, _mm256_broadcast_sd(&a[1][0]))),
                         _mm256_mul_pd(w2, _mm256_broadcast_sd(&a[2][0])));
}

inline void CoordsOfFourBefore(const gx::SpanVertices& v, __m256d w0, __m256d w1, __m256d w2, int g,
                               int i, float (*coords)[2][gx::kSpan]) {
    const __m256d s = WeighBefore(w0, w1, w2, v.texCoord[g][0]);
    const __m256d t = WeighBefore(w0, w1, w2, v.texCoord[g][1]);
    __m256d q = WeighBefore(w0, w1, w2, v.texCoord[g][2]);
    const __m256d zeroQ = _mm256_cmp_pd(q, _mm256_setzero_pd(), _CMP_EQ_OQ);
    q = _mm256_blendv_pd(q, _mm256_set1_pd(1.0), zeroQ);
    _mm_storeu_ps(coords[g][0] + i, _mm256_cvtpd_ps(_mm256_div_pd(s, q)));
    _mm_storeu_ps(coords[g][1] + i, _mm256_cvtpd_ps(_mm256_div_pd(t, q)));
}

inline __m128i InterpolatedBytesBefore(__m128 v) {
    const __m128 positive = _mm_cmpgt_ps(v, _mm_setzero_ps());
    const __m128i top = _mm_castps_si128(_mm_cmpge_ps(v, _mm_set1_ps(255.0f)));
    __m128i rounded = _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(0.5f)));
    rounded = _mm_and_si128(rounded, _mm_castps_si128(positive));
    return _mm_or_si128(_mm_andnot_si128(top, rounded), _mm_and_si128(top, _mm_set1_epi32(255)));
}

void InterpolateSpanBefore(const gx::SpanVertices& v, const double* const* b, int count,
                           int texCoords, int colours, gx::Fragment* fragments,
                           uint8_t (*colourPlanes)[4][gx::kSpan],
                           float (*coordPlanes)[2][gx::kSpan]) {
    uint8_t varying[8];
    int varyingCount = 0;
    for (int c = 0; c < colours; ++c) {
        for (int n = 0; n < 4; ++n) {
            if (v.flatColour[c][n] >= 0) {
                std::memset(colourPlanes[c][n], v.flatColour[c][n], gx::kSpan);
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
            const __m256d invW = WeighBefore(w0, w1, w2, v.invW);
            w = _mm256_and_pd(_mm256_div_pd(_mm256_set1_pd(1.0), invW),
                              _mm256_cmp_pd(invW, _mm256_setzero_pd(), _CMP_NEQ_UQ));
        }
        alignas(32) double z[4];
        _mm256_store_pd(z, WeighBefore(w0, w1, w2, v.z));
        for (int k = 0; k < group; ++k) {
            fragments[i + k].z = v.flatDepth ? v.depth : gx::StoredDepth(z[k]);
        }
        for (int k = 0; k < varyingCount; ++k) {
            const int c = varying[k] / 4, n = varying[k] % 4;
            const __m128 narrow =
                _mm256_cvtpd_ps(_mm256_mul_pd(WeighBefore(w0, w1, w2, v.colour[c][n]), w));
            const __m128i words =
                _mm_packs_epi32(InterpolatedBytesBefore(narrow), _mm_setzero_si128());
            const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(colourPlanes[c][n] + i, &bytes, 4);
        }
        for (int g = 0; g < texCoords; ++g) {
            CoordsOfFourBefore(v, w0, w1, w2, g, i, coordPlanes);
        }
    }
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

// Triangles of 20-80 pixels across in perspective (each vertex its own
// invW), colours premultiplied by invW, `flat` of them with channel 0's
// alpha one value, and up to two coordinates: the second shares the first's
// q where `sharedQ`.
using Scene = gxbench::TriangleScene;

Scene MakeScene(bool sharedQ) {
    Scene scene;
    uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto unit = [&]() { return static_cast<float>(next() % 100000u) / 100000.0f; };
    constexpr int kTriangles = 24;
    scene.vertices.resize(3 * kTriangles);
    for (int n = 0; n < kTriangles; ++n) {
        const float cx = static_cast<float>(next() % 560u) + 40.0f;
        const float cy = static_cast<float>(next() % 400u) + 40.0f;
        const float size = static_cast<float>(next() % 60u) + 20.0f;
        for (int k = 0; k < 3; ++k) {
            gx::ScreenVertex& v = scene.vertices[static_cast<size_t>(3 * n + k)];
            v.x = cx + size * (2.0f * unit() - 1.0f);
            v.y = cy + size * (2.0f * unit() - 1.0f);
            v.z = static_cast<float>(next() % 16000000u);
            v.invW = 0.05f + unit();
            for (int c = 0; c < 2; ++c) {
                for (int i = 0; i < 4; ++i) {
                    v.colour[c][i] = 255.0f * unit() * v.invW;
                }
            }
            for (int g = 0; g < 2; ++g) {
                v.texCoord[g][0] = 4.0f * unit() * v.invW;
                v.texCoord[g][1] = 4.0f * unit() * v.invW;
                v.texCoord[g][2] = v.invW;
            }
            if (!sharedQ) {
                v.texCoord[1][2] = v.invW * (0.5f + unit());
            }
            v.colour[0][3] = 200.0f * v.invW;
        }
    }
    scene.SetUp();
    return scene;
}

#if defined(ENCORE_SPAN_BENCH_AVX2)
// A span to interpolate: its triangle and its pixels' weights.
struct Span {
    int triangle = 0;
    int count = 0;
    alignas(32) double weights[3][gx::kSpan] = {};
};

std::vector<Span> SceneSpans(const Scene& scene) {
    std::vector<Span> spans;
    for (size_t n = 0; n < scene.setups.size(); ++n) {
        const gx::TriangleSetup& t = scene.setups[n];
        gx::ForEachRowSpan(
            t, 0, 1, 0, [&](int, int left, int right, int64_t* e, const int64_t* step) {
                for (int x = left; x <= right; x += gx::kSpan) {
                    Span span;
                    span.triangle = static_cast<int>(n);
                    span.count = std::min(gx::kSpan, right - x + 1);
                    for (int k = 0; k < gx::SpanGroups(span.count); ++k) {
                        for (int i = 0; i < 3; ++i) {
                            span.weights[i][k] =
                                static_cast<double>(e[i] + step[i] * (x - left + k)) * t.invArea;
                        }
                    }
                    spans.push_back(span);
                }
            });
    }
    return spans;
}

// What one span leaves: its planes and depths.
struct Output {
    uint8_t colour[2][4][gx::kSpan];
    float coords[8][2][gx::kSpan];
    uint32_t depth[gx::kSpan];
};

// The thread's processor time, so that the ratio holds on a loaded
// machine (a thread taken off its core is not timed).
struct ThreadClock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<ThreadClock>;
    static time_point now() {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return time_point(duration(int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec));
    }
};

// Interpolates every span with `interpolate(span, vertices, out)`, into
// outputs[k] for span k or all into outputs[0] (as the shader's lanes,
// which stay in the cache).
template <typename Interpolate>
void EverySpan(const std::vector<Span>& spans, const std::vector<gx::SpanVertices>& vertices,
               std::vector<Output>& outputs, bool each, Interpolate&& interpolate) {
    for (size_t k = 0; k < spans.size(); ++k) {
        interpolate(spans[k], vertices[static_cast<size_t>(spans[k].triangle)],
                    outputs[each ? k : 0]);
    }
}

// colours, coordinates, shared q.
void BM_InterpolateSpan(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int colours = static_cast<int>(state.range(0));
    const int coords = static_cast<int>(state.range(1));
    const Scene scene = MakeScene(state.range(2) != 0);
    const std::vector<Span> spans = SceneSpans(scene);
    std::vector<gx::SpanVertices> vertices(scene.setups.size());
    for (size_t n = 0; n < scene.setups.size(); ++n) {
        gx::PrepareSpanVertices(scene.setups[n], coords, colours, vertices[n]);
    }
    std::vector<gx::Fragment> fragments(gx::kSpan);
    auto ours = [&](const Span& span, const gx::SpanVertices& v, Output& out) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        gx::InterpolateSpan(scene.setups[static_cast<size_t>(span.triangle)], v, rows, span.count,
                            coords, colours, nullptr,
                            gx::SpanPlanes{out.colour, out.coords, false, out.depth});
    };
    auto theirs = [&](const Span& span, const gx::SpanVertices& v, Output& out) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        InterpolateSpanBefore(v, rows, span.count, coords, colours, fragments.data(), out.colour,
                              out.coords);
        for (int i = 0; i < span.count; ++i) {
            out.depth[i] = fragments[static_cast<size_t>(i)].z;
        }
    };
    // First every span's planes kept and compared, pixel by pixel (the
    // slots past a span's end are free).
    std::vector<Output> oursOut(spans.size()), theirsOut(spans.size());
    for (std::vector<Output>* out : {&oursOut, &theirsOut}) {
        std::memset(out->data(), 0, out->size() * sizeof(Output));
    }
    EverySpan(spans, vertices, oursOut, true, ours);
    EverySpan(spans, vertices, theirsOut, true, theirs);
    for (size_t k = 0; k < spans.size(); ++k) {
        const size_t count = static_cast<size_t>(spans[k].count);
        const Output& a = oursOut[k];
        const Output& b = theirsOut[k];
        bool same = std::memcmp(a.depth, b.depth, sizeof(uint32_t) * count) == 0;
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                same = same && std::memcmp(a.colour[c][n], b.colour[c][n], count) == 0;
            }
        }
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                same =
                    same && std::memcmp(a.coords[g][n], b.coords[g][n], sizeof(float) * count) == 0;
            }
        }
        if (!same) {
            state.SkipWithError("the two forms differ");
            return;
        }
    }
    using Clock = ThreadClock;
    Clock::duration oursTime{}, theirsTime{};
    uint64_t pixels = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        EverySpan(spans, vertices, oursOut, false, ours);
        const auto middle = Clock::now();
        EverySpan(spans, vertices, theirsOut, false, theirs);
        theirsTime += Clock::now() - middle;
        oursTime += middle - start;
        benchmark::DoNotOptimize(oursOut.data());
        benchmark::DoNotOptimize(theirsOut.data());
        for (const Span& span : spans) {
            pixels += static_cast<uint64_t>(span.count);
        }
    }
    state.counters["ratio"] = std::chrono::duration<double>(oursTime).count() /
                              std::chrono::duration<double>(theirsTime).count();
    state.counters["spans"] = static_cast<double>(spans.size());
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
}
// A textured draw with one colour and one coordinate, two of each (with
// their own q and with one shared), and colour alone.
BENCHMARK(BM_InterpolateSpan)
    ->Args({1, 1, 1})
    ->Args({2, 2, 0})
    ->Args({2, 2, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
