// Small particles in the anti-aliased format (BM_SmallAntiAliasedParticles):
// the short rows of a triangle gathered into one span against each row in
// spans of its own (`gx::UseSampledSpansByRow`, the way before).
//
// The span interpolation of the shader's lanes (InterpolateSpan in AVX2)
// against, as the peer, the form it replaced (InterpolateSpanBefore below:
// the depths stored fragment by fragment, each coordinate's s/q and t/q
// two divisions of their own), on spans of real rows of a few dozen
// triangles with perspective colours and coordinates. Both fill the same
// planes from the same weights; the run stops with an error when a byte
// differs. `ratio` is ours over the peer's processor time, in the same run.
//
// BM_RepeatedCoordinates: a coordinate equal to the one before taking its
// quotients against working them out again (`gx::UseEachCoordinateAvx2`).
// BM_UnitQCoordinates: coordinates whose q is 1 at every vertex, q the
// weights' sum and 2 - q its reciprocal, against weighing q and dividing
// (`gx::UseDividedUnitQAvx2`). BM_UnitSumCoordinates: on those, a group of
// four whose weights sum to exactly 1 converting s and t straight against
// checking their quotients (`gx::UseCheckedUnitSumsAvx2`).
// BM_EightAtATime: spans eight pixels at a time in AVX-512 against four in
// AVX2 (`gx::UseAvx2Interpolation`).
// BM_TapPasses: six-tap passes through the whole pipe, each of those two and
// a lane's alpha verdict looked up where every alpha passes
// (`gx::UseEveryAlphaVerdict`) against its way before.
// BM_TevPassSpan: a one-stage program passing an input on, its rows
// interleaved against the combiners (`gx::UseGeneralTevPasses`).
// BM_TevLerpSpan: the AVX2 lerps as one 32-bit multiply against 16-bit
// halves (`gx::UseSixteenBitTevLerps`). BM_TevInputRows: a stage's input
// components converted as its combiners read them, against all four
// (`gx::UseEveryTevInputRow`).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench_clock.h"
#include "bench_triangles.h"
#include "gx/pixel_shader.h"
#include "gx/raster_workers.h"
#include "gx/rasterizer.h"
#include "gx/span_switches.h"
#include "gx/tev.h"
#include "gx/vector_level.h"
#include "host/gx.h"
#include "rvl/gx.h"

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

Scene MakeScene(bool sharedQ, bool repeated = false) {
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
            if (repeated) {
                std::copy(v.texCoord[0], v.texCoord[0] + 3, v.texCoord[1]);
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

using gxbench::ProcessorTimeRatio;

// Every triangle's span vertices for `coords` coordinates and `colours`.
std::vector<gx::SpanVertices> SpanVerticesOf(const Scene& scene, int coords, int colours) {
    std::vector<gx::SpanVertices> vertices(scene.setups.size());
    for (size_t n = 0; n < scene.setups.size(); ++n) {
        gx::PrepareSpanVertices(scene.setups[n], coords, colours, vertices[n]);
    }
    return vertices;
}

// Zeroed outputs, one for each span.
std::vector<Output> ZeroedOutputs(size_t spans) {
    std::vector<Output> out(spans);
    std::memset(out.data(), 0, out.size() * sizeof(Output));
    return out;
}

// Whether every span's depths, first `colours` colour channels and first
// `coords` coordinate planes are the same in `a` and `b` (slots past a
// span's end left out).
bool SameSpanOutputs(const std::vector<Span>& spans, const std::vector<Output>& a,
                     const std::vector<Output>& b, int colours, int coords) {
    for (size_t k = 0; k < spans.size(); ++k) {
        const auto count = static_cast<size_t>(spans[k].count);
        if (std::memcmp(a[k].depth, b[k].depth, sizeof(uint32_t) * count) != 0) {
            return false;
        }
        for (int c = 0; c < colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                if (std::memcmp(a[k].colour[c][n], b[k].colour[c][n], count) != 0) {
                    return false;
                }
            }
        }
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                if (std::memcmp(a[k].coords[g][n], b[k].coords[g][n], sizeof(float) * count) != 0) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Interpolates every span with `interpolate` as it is and with `peer(true)`
// (the way before), compares the first `coords` coordinate planes (false,
// the benchmark skipped, where they differ), then sets `ratio` to ours over
// the peer's processor time.
template <typename Interpolate>
bool CoordinatesAgainstPeer(benchmark::State& state, const std::vector<Span>& spans,
                            const std::vector<gx::SpanVertices>& vertices, int coords,
                            Interpolate& interpolate, void (*peer)(bool)) {
    std::vector<Output> oursOut = ZeroedOutputs(spans.size());
    std::vector<Output> theirsOut = ZeroedOutputs(spans.size());
    EverySpan(spans, vertices, oursOut, true, interpolate);
    peer(true);
    EverySpan(spans, vertices, theirsOut, true, interpolate);
    peer(false);
    for (size_t k = 0; k < spans.size(); ++k) {
        const size_t count = static_cast<size_t>(spans[k].count);
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                if (std::memcmp(oursOut[k].coords[g][n], theirsOut[k].coords[g][n],
                                sizeof(float) * count) != 0) {
                    state.SkipWithError("the two forms differ");
                    return false;
                }
            }
        }
    }
    state.counters["ratio"] = ProcessorTimeRatio(
        state,
        [&] {
            EverySpan(spans, vertices, oursOut, false, interpolate);
            benchmark::DoNotOptimize(oursOut.data());
        },
        [&] {
            peer(true);
            EverySpan(spans, vertices, theirsOut, false, interpolate);
            peer(false);
            benchmark::DoNotOptimize(theirsOut.data());
        });
    return true;
}

uint64_t PixelsOf(const std::vector<Span>& spans) {
    uint64_t pixels = 0;
    for (const Span& span : spans) {
        pixels += static_cast<uint64_t>(span.count);
    }
    return pixels;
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
    const std::vector<gx::SpanVertices> vertices = SpanVerticesOf(scene, coords, colours);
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
    std::vector<Output> oursOut = ZeroedOutputs(spans.size());
    std::vector<Output> theirsOut = ZeroedOutputs(spans.size());
    EverySpan(spans, vertices, oursOut, true, ours);
    EverySpan(spans, vertices, theirsOut, true, theirs);
    if (!SameSpanOutputs(spans, oursOut, theirsOut, colours, coords)) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] = ProcessorTimeRatio(
        state,
        [&] {
            EverySpan(spans, vertices, oursOut, false, ours);
            benchmark::DoNotOptimize(oursOut.data());
        },
        [&] {
            EverySpan(spans, vertices, theirsOut, false, theirs);
            benchmark::DoNotOptimize(theirsOut.data());
        });
    state.counters["spans"] = static_cast<double>(spans.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PixelsOf(spans)));
}
// A textured draw with one colour and one coordinate, two of each (with
// their own q and with one shared), and colour alone.
BENCHMARK(BM_InterpolateSpan)
    ->Args({1, 1, 1})
    ->Args({2, 2, 0})
    ->Args({2, 2, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMicrosecond);

// Coordinates equal to the one before (coordinate 1 is 0 at every vertex;
// colours, coordinates): their quotients taken against worked out again
// (`gx::UseEachCoordinateAvx2`, the way before). Every plane is compared
// first; `ratio` is ours over the peer's processor time.
void BM_RepeatedCoordinates(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const int colours = static_cast<int>(state.range(0));
    const int coords = static_cast<int>(state.range(1));
    const Scene scene = MakeScene(true, true);
    const std::vector<Span> spans = SceneSpans(scene);
    const std::vector<gx::SpanVertices> vertices = SpanVerticesOf(scene, coords, colours);
    auto interpolate = [&](const Span& span, const gx::SpanVertices& v, Output& out) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        gx::InterpolateSpan(scene.setups[static_cast<size_t>(span.triangle)], v, rows, span.count,
                            coords, colours, nullptr,
                            gx::SpanPlanes{out.colour, out.coords, false, out.depth});
    };
    if (!CoordinatesAgainstPeer(state, spans, vertices, coords, interpolate,
                                gx::UseEachCoordinateAvx2)) {
        return;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PixelsOf(spans)));
}
// Two coordinates (the second the first) and three (the third its own),
// without colours and with one.
BENCHMARK(BM_RepeatedCoordinates)
    ->Args({0, 2})
    ->Args({0, 3})
    ->Args({1, 2})
    ->Unit(benchmark::kMicrosecond);

// The neighbours' coordinates for a level of detail (one pixel right and
// one down) where only the third of three coordinates sharing q takes one
// (the karaoke round's mipmapped draw): that coordinate alone against all
// three, the way before (`gx::UseEveryLodCoordinate` has the shader make
// that call). The third coordinate's planes are compared first; `ratio` is
// ours over the peer's processor time.
void BM_LodCoordinates(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    constexpr int kCoords = 3;
    const Scene scene = MakeScene(true);
    const std::vector<Span> spans = SceneSpans(scene);
    const std::vector<gx::SpanVertices> vertices = SpanVerticesOf(scene, kCoords, 0);
    auto neighbours = [&](unsigned wanted, const Span& span, const gx::SpanVertices& v,
                          Output& right, Output& down) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        const gx::TriangleSetup& t = scene.setups[static_cast<size_t>(span.triangle)];
        gx::InterpolateCoordsSpanAvx2(v, rows, t.stepX, span.count, kCoords, wanted, right.coords);
        gx::InterpolateCoordsSpanAvx2(v, rows, t.stepY, span.count, kCoords, wanted, down.coords);
    };
    constexpr unsigned kThird = 4u, kAll = 7u;
    std::vector<Output> ours = ZeroedOutputs(2 * spans.size());
    std::vector<Output> theirs = ZeroedOutputs(2 * spans.size());
    for (size_t k = 0; k < spans.size(); ++k) {
        const gx::SpanVertices& v = vertices[static_cast<size_t>(spans[k].triangle)];
        neighbours(kThird, spans[k], v, ours[2 * k], ours[2 * k + 1]);
        neighbours(kAll, spans[k], v, theirs[2 * k], theirs[2 * k + 1]);
        for (size_t side = 2 * k; side < 2 * k + 2; ++side) {
            if (std::memcmp(ours[side].coords[2], theirs[side].coords[2],
                            sizeof ours[side].coords[2]) != 0) {
                state.SkipWithError("the two forms differ");
                return;
            }
        }
    }
    auto every = [&](unsigned wanted, std::vector<Output>& out) {
        for (const Span& span : spans) {
            neighbours(wanted, span, vertices[static_cast<size_t>(span.triangle)], out[0], out[1]);
        }
        benchmark::DoNotOptimize(out.data());
    };
    state.counters["ratio"] = ProcessorTimeRatio(
        state, [&] { every(kThird, ours); }, [&] { every(kAll, theirs); });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PixelsOf(spans)));
}
BENCHMARK(BM_LodCoordinates)->Unit(benchmark::kMicrosecond);

// Orthographic triangles (1/w 1, q 1), as the karaoke close-up's passes: a
// 640 x 448 screen in two halves with three coordinates (the second the
// first, the third a sixteenth of it), or the glitter's tiles of 27 x 87
// pixels with six taps a column apart.
Scene UnitQScene(bool taps) {
    Scene scene;
    auto vertex = [](float x, float y, float s, float t) {
        gx::ScreenVertex v;
        v.x = x;
        v.y = y;
        v.invW = 1.0f;
        for (int g = 0; g < 8; ++g) {
            v.texCoord[g][0] = s;
            v.texCoord[g][1] = t;
            v.texCoord[g][2] = 1.0f;
        }
        v.texCoord[2][0] = s / 16.0f;
        v.texCoord[2][1] = t / 16.0f;
        return v;
    };
    auto quad = [&](float x0, float y0, float x1, float y1, float s0, float t0, float s1,
                    float t1) {
        const gx::ScreenVertex a = vertex(x0, y0, s0, t0), b = vertex(x1, y0, s1, t0),
                               c = vertex(x1, y1, s1, t1), d = vertex(x0, y1, s0, t1);
        for (const gx::ScreenVertex& v : {a, b, c, a, c, d}) {
            scene.vertices.push_back(v);
        }
    };
    if (!taps) {
        quad(0.0f, 0.0f, 640.0f, 448.0f, 0.0f, 0.0f, 1.0f, 1.0f);
    } else {
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 23; ++column) {
                const float x = 27.0f * static_cast<float>(column);
                const float y = 87.0f * static_cast<float>(row);
                quad(x, y, x + 27.0f, y + 87.0f, x / 320.0f, y / 224.0f, (x + 27.0f) / 320.0f,
                     (y + 87.0f) / 224.0f);
            }
        }
        // Each tap a column further right than the one before.
        for (gx::ScreenVertex& v : scene.vertices) {
            for (int g = 0; g < 6; ++g) {
                v.texCoord[g][0] = v.texCoord[0][0] + static_cast<float>(g) * 0.003125f;
            }
        }
    }
    scene.SetUp();
    return scene;
}

// Argument: 0 the full-screen pass (three coordinates), 1 the taps (six);
// the peer with `peer(true)`. Every plane is compared first; `ratio` is
// ours over the peer's processor time.
void UnitQAgainstPeer(benchmark::State& state, void (*peer)(bool)) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bool taps = state.range(0) != 0;
    const int coords = taps ? 6 : 3;
    const Scene scene = UnitQScene(taps);
    const std::vector<Span> spans = SceneSpans(scene);
    const std::vector<gx::SpanVertices> vertices = SpanVerticesOf(scene, coords, 0);
    auto interpolate = [&](const Span& span, const gx::SpanVertices& v, Output& out) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        gx::InterpolateSpan(scene.setups[static_cast<size_t>(span.triangle)], v, rows, span.count,
                            coords, 0, nullptr,
                            gx::SpanPlanes{out.colour, out.coords, false, nullptr});
    };
    if (!CoordinatesAgainstPeer(state, spans, vertices, coords, interpolate, peer)) {
        return;
    }
    state.counters["spans"] = static_cast<double>(spans.size());
}
void BM_UnitQCoordinates(benchmark::State& state) {
    UnitQAgainstPeer(state, gx::UseDividedUnitQAvx2);
}
BENCHMARK(BM_UnitQCoordinates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same spans, a group whose weights sum to exactly 1 converting s and
// t straight to floats against checking their quotients as any other
// group's (`gx::UseCheckedUnitSumsAvx2`, the way before): the taps' six
// coordinates; the full-screen pass works out two, below the four from
// which the straight conversion is taken, so its ratio is 1 within the
// noise.
void BM_UnitSumCoordinates(benchmark::State& state) {
    UnitQAgainstPeer(state, gx::UseCheckedUnitSumsAvx2);
}
BENCHMARK(BM_UnitSumCoordinates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Spans eight pixels at a time in AVX-512 against four at a time in AVX2
// (`gx::UseAvx2Interpolation`, the way before): 0 the full-screen pass
// (three coordinates, q 1), 1 the taps (six, q 1), 2 perspective triangles
// with a colour, two coordinates of their own q and depths, 3 with two
// coordinates sharing q and depths. Every plane is compared first; `ratio`
// is ours over the peer's processor time.
void BM_EightAtATime(benchmark::State& state) {
    if (!gx::WideInterpolation()) {
        state.SkipWithError("no AVX-512");
        return;
    }
    if (state.range(0) < 2) {
        UnitQAgainstPeer(state, gx::UseAvx2Interpolation);
        return;
    }
    const int colours = state.range(0) == 2 ? 1 : 0;
    constexpr int kCoords = 2;
    const Scene scene = MakeScene(state.range(0) == 3);
    const std::vector<Span> spans = SceneSpans(scene);
    const std::vector<gx::SpanVertices> vertices = SpanVerticesOf(scene, kCoords, colours);
    auto interpolate = [&](const Span& span, const gx::SpanVertices& v, Output& out) {
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        gx::InterpolateSpan(scene.setups[static_cast<size_t>(span.triangle)], v, rows, span.count,
                            kCoords, colours, nullptr,
                            gx::SpanPlanes{out.colour, out.coords, false, out.depth});
    };
    std::vector<Output> ours = ZeroedOutputs(spans.size());
    std::vector<Output> theirs = ZeroedOutputs(spans.size());
    EverySpan(spans, vertices, ours, true, interpolate);
    gx::UseAvx2Interpolation(true);
    EverySpan(spans, vertices, theirs, true, interpolate);
    gx::UseAvx2Interpolation(false);
    if (!SameSpanOutputs(spans, ours, theirs, colours, kCoords)) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] = ProcessorTimeRatio(
        state,
        [&] {
            EverySpan(spans, vertices, ours, false, interpolate);
            benchmark::DoNotOptimize(ours.data());
        },
        [&] {
            gx::UseAvx2Interpolation(true);
            EverySpan(spans, vertices, theirs, false, interpolate);
            gx::UseAvx2Interpolation(false);
            benchmark::DoNotOptimize(theirs.data());
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PixelsOf(spans)));
}
BENCHMARK(BM_EightAtATime)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
#endif

// Small particles as the game's emitters draw them, in the anti-aliased
// format: 6,000 quads of about 6 x 7 pixels (two triangles of some 20
// pixels over 7 rows each), one colour each, textured from a 16 x 16
// RGBA8 map, kept by an alpha test (alpha above 5) and a depth test after
// texturing (less or equal, no write) and blended by source alpha over
// what is there, over a frame of one depth, on one raster thread. Each
// frame's rows are gathered several to a span, then (`peer_ms`) each row
// is shaded in spans of its own; `ratio` is the first over the second.
void BM_SmallAntiAliasedParticles(benchmark::State& state) {
    gx::SetRasterThreads(1);
    std::vector<uint8_t> fifo(4u << 20);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, 448.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCullMode(GX_CULL_NONE);
    GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    GXSetCopyFilter(TRUE, GXNtsc480IntAa.sample_pattern, TRUE, GXNtsc480IntAa.vfilter);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxDesc(GX_VA_CLR0, GX_DIRECT);
    GXSetVtxDesc(GX_VA_TEX0, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_CLR0, GX_CLR_RGBA, GX_RGBA8, 0);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_TEX0, GX_TEX_ST, GX_F32, 0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                  GX_AF_NONE);
    GXSetNumTexGens(1);
    GXSetTexCoordGen(GX_TEXCOORD0, GX_TG_MTX2x4, GX_TG_TEX0, GX_IDENTITY);
    // A soft round spot: alpha falling from the middle.
    std::vector<uint8_t> texels(16 * 16 * 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const int d = (2 * x - 15) * (2 * x - 15) + (2 * y - 15) * (2 * y - 15);
            const auto alpha = static_cast<uint8_t>(std::max(0, 255 - d * 255 / 450));
            // RGBA8's tiles of 4 x 4: alpha and red, then green and blue.
            const int tile = (y / 4) * 4 + x / 4;
            const int at = tile * 64 + ((y % 4) * 4 + x % 4) * 2;
            texels[static_cast<size_t>(at)] = alpha;
            texels[static_cast<size_t>(at + 1)] = 255;
            texels[static_cast<size_t>(at + 32)] = static_cast<uint8_t>(200 + x);
            texels[static_cast<size_t>(at + 33)] = static_cast<uint8_t>(100 + 8 * y);
        }
    }
    GXTexObj texture;
    GXInitTexObj(&texture, texels.data(), 16, 16, GX_TF_RGBA8, GX_CLAMP, GX_CLAMP, FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXSetNumTevStages(1);
    GXSetTevOrder(GX_TEVSTAGE0, GX_TEXCOORD0, GX_TEXMAP0, GX_COLOR0A0);
    GXSetTevColorIn(GX_TEVSTAGE0, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO);
    GXSetTevAlphaIn(GX_TEVSTAGE0, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO);
    GXSetTevColorOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    GXSetTevAlphaOp(GX_TEVSTAGE0, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    // The frame under them: one quad at one depth.
    GXSetZMode(TRUE, GX_ALWAYS, TRUE);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXBegin(GX_QUADS, GX_VTXFMT0, 4);
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 448}, {0, 448}};
    for (const auto& c : corners) {
        GXPosition3f32(c[0], c[1], -0.5f);
        GXColor1u32(0x304060FFu);
        GXTexCoord2f32(0.5f, 0.5f);
    }
    GXFlush();
    host::gx::ReadEfbColour(0, 0);  // waits for the pixels
    GXSetZMode(TRUE, GX_LEQUAL, FALSE);
    GXSetZCompLoc(FALSE);
    GXSetAlphaCompare(GX_GREATER, 5, GX_AOP_OR, GX_NEVER, 0);
    GXSetBlendMode(GX_BM_BLEND, GX_BL_SRCALPHA, GX_BL_ONE, GX_LO_CLEAR);
    const auto frame = [] {
        const auto start = std::chrono::steady_clock::now();
        uint32_t seed = 5;
        auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        constexpr int kBatch = 100;
        for (int batch = 0; batch < 60; ++batch) {
            GXBegin(GX_QUADS, GX_VTXFMT0, 4 * kBatch);
            for (int n = 0; n < kBatch; ++n) {
                const float x = static_cast<float>(next() % 6200u) / 10.0f;
                const float y = static_cast<float>(next() % 4300u) / 10.0f;
                const float z = -0.2f - static_cast<float>(next() % 600u) / 1000.0f;
                const uint32_t colour = 0xFFC04000u | (next() % 200u + 40u);
                const float quad[4][2] = {{0, 0}, {6.3f, 0}, {6.3f, 7.1f}, {0, 7.1f}};
                for (const auto& c : quad) {
                    GXPosition3f32(x + c[0], y + c[1], z);
                    GXColor1u32(colour);
                    GXTexCoord2f32(c[0] / 6.3f, c[1] / 7.1f);
                }
            }
            GXEnd();
        }
        GXFlush();
        host::gx::ReadEfbColour(0, 0);  // waits for the pixels
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    double own = 0.0, peer = 0.0;
    for (auto _ : state) {
        own += frame();
        gx::UseSampledSpansByRow(true);
        peer += frame();
        gx::UseSampledSpansByRow(false);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = own / n;
    state.counters["peer_ms"] = peer / n;
    state.counters["ratio"] = peer > 0.0 ? own / peer : 0.0;
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_SmallAntiAliasedParticles)->Unit(benchmark::kMillisecond);

// Glitter-like passes through the whole pipe on one raster thread: quads
// of 320 x 224 pixels in the aliased format, orthographic, each pixel
// sampling a 64 x 64 I8 map bilinearly at six coordinates (q 1) a texel
// apart and summing the taps through six TEV stages, no alpha test, depth
// or blend. Each frame draws eight such quads at steps of an eighth of a
// pixel and waits for the pixels; the peer draws the same frame with
// `peer(true)` (argument 0: the quotients checked where the weights sum
// to 1, `gx::UseCheckedUnitSumsAvx2`; 1: every lane's alpha verdict looked
// up, `gx::UseEveryAlphaVerdict`; 2: both). The frames' pixels are
// compared first; `ratio` is ours over the peer's wall time.
void BM_TapPasses(benchmark::State& state) {
    void (*const peers[3])(bool) = {gx::UseCheckedUnitSumsAvx2, gx::UseEveryAlphaVerdict,
                                    [](bool before) {
                                        gx::UseCheckedUnitSumsAvx2(before);
                                        gx::UseEveryAlphaVerdict(before);
                                    }};
    void (*const peer)(bool) = peers[state.range(0)];
    constexpr int kTaps = 6;
    gx::SetRasterThreads(1);
    std::vector<uint8_t> fifo(4u << 20);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    Mtx44 ortho;
    C_MTXOrtho(ortho, 0.0f, 448.0f, 0.0f, 640.0f, 0.0f, 1.0f);
    GXSetProjection(ortho, GX_ORTHOGRAPHIC);
    GXSetCullMode(GX_CULL_NONE);
    GXSetZMode(FALSE, GX_ALWAYS, FALSE);
    GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
    GXSetBlendMode(GX_BM_NONE, GX_BL_ONE, GX_BL_ZERO, GX_LO_CLEAR);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    GXSetVtxAttrFmt(GX_VTXFMT0, GX_VA_POS, GX_POS_XYZ, GX_F32, 0);
    GXSetNumChans(0);
    GXSetNumTexGens(kTaps);
    GXSetNumTevStages(kTaps);
    std::vector<uint8_t> texels(64 * 64);
    for (size_t k = 0; k < texels.size(); ++k) {
        texels[k] = static_cast<uint8_t>(k * 37u + (k >> 6) * 11u);  // tiled or not, varied
    }
    GXTexObj texture;
    GXInitTexObj(&texture, texels.data(), 64, 64, GX_TF_I8, GX_REPEAT, GX_REPEAT, FALSE);
    GXInitTexObjLOD(&texture, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE, GX_ANISO_1);
    GXLoadTexObj(&texture, GX_TEXMAP0);
    GXSetTevKColor(GX_KCOLOR0, GXColor{40, 40, 40, 40});
    for (int n = 0; n < kTaps; ++n) {
        const auto attribute = static_cast<GXAttr>(GX_VA_TEX0 + n);
        GXSetVtxDesc(attribute, GX_DIRECT);
        GXSetVtxAttrFmt(GX_VTXFMT0, attribute, GX_TEX_ST, GX_F32, 0);
        const auto coord = static_cast<GXTexCoordID>(GX_TEXCOORD0 + n);
        GXSetTexCoordGen(coord, GX_TG_MTX2x4, static_cast<GXTexGenSrc>(GX_TG_TEX0 + n),
                         GX_IDENTITY);
        const auto stage = static_cast<GXTevStageID>(GX_TEVSTAGE0 + n);
        GXSetTevOrder(stage, coord, GX_TEXMAP0, GX_COLOR_NULL);
        GXSetTevKColorSel(stage, GX_TEV_KCSEL_K0);
        GXSetTevKAlphaSel(stage, GX_TEV_KASEL_K0_A);
        GXSetTevColorIn(stage, GX_CC_ZERO, GX_CC_TEXC, GX_CC_KONST,
                        n == 0 ? GX_CC_ZERO : GX_CC_CPREV);
        GXSetTevAlphaIn(stage, GX_CA_ZERO, GX_CA_TEXA, GX_CA_KONST,
                        n == 0 ? GX_CA_ZERO : GX_CA_APREV);
        GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
        GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, TRUE, GX_TEVPREV);
    }
    const auto frame = [] {
        const auto start = std::chrono::steady_clock::now();
        for (int pass = 0; pass < 8; ++pass) {
            const float x = 40.0f + static_cast<float>(pass) * 32.125f;
            const float y = 20.0f + static_cast<float>(pass) * 24.125f;
            const float xs[4] = {x, x + 320.0f, x + 320.0f, x};
            const float ys[4] = {y, y, y + 224.0f, y + 224.0f};
            const float us[4] = {0.0f, 5.0f, 5.0f, 0.0f};
            const float vs[4] = {0.0f, 0.0f, 3.5f, 3.5f};
            GXBegin(GX_QUADS, GX_VTXFMT0, 4);
            for (int v = 0; v < 4; ++v) {
                GXPosition3f32(xs[v], ys[v], -0.5f);
                for (int tap = kTaps; tap >= 1; --tap) {
                    GXTexCoord2f32(us[v] + static_cast<float>(tap) / 64.0f, vs[v]);
                }
            }
            GXEnd();
        }
        GXFlush();
        host::gx::ReadEfbColour(0, 0);  // waits for the pixels
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count();
    };
    // What a frame leaves, on a grid of pixels.
    const auto pixels = [] {
        std::vector<uint32_t> grid;
        for (int y = 0; y < 448; y += 3) {
            for (int x = 0; x < 640; x += 5) {
                const GXColor c = host::gx::ReadEfbColour(x, y);
                grid.push_back(uint32_t{c.r} | uint32_t{c.g} << 8 | uint32_t{c.b} << 16 |
                               uint32_t{c.a} << 24);
            }
        }
        return grid;
    };
    frame();
    const std::vector<uint32_t> ours = pixels();
    peer(true);
    frame();
    peer(false);
    if (pixels() != ours) {
        state.SkipWithError("the two forms differ");
        gx::SetRasterThreads(0);
        return;
    }
    double own = 0.0, before = 0.0;
    for (auto _ : state) {
        own += frame();
        peer(true);
        before += frame();
        peer(false);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = own / n;
    state.counters["peer_ms"] = before / n;
    state.counters["ratio"] = before > 0.0 ? own / before : 0.0;
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_TapPasses)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

#if defined(ENCORE_SPAN_BENCH_AVX2)
// A one-stage TEV program passing the rasterised colour on (a flat-coloured
// draw's; with `texture`, the texture's) over spans of 32 pixels: the
// interleaved input rows against the combiners run over the span
// (`gx::UseGeneralTevPasses`, the way before). The pixels are compared
// first; `ratio` is ours over the peer's processor time.
void BM_TevPassSpan(benchmark::State& state) {
    const bool texture = state.range(0) != 0;
    gx::GpuState gpu;
    gx::ResetGpuState(gpu);
    gpu.numTevStages = 1;
    gx::TevStageConfig& stage = gpu.stages[0];
    stage.colour.a = stage.colour.b = stage.colour.c = GX_CC_ZERO;
    stage.colour.d = texture ? GX_CC_TEXC : GX_CC_RASC;
    stage.alpha.a = stage.alpha.b = stage.alpha.c = GX_CA_ZERO;
    stage.alpha.d = texture ? GX_CA_TEXA : GX_CA_RASA;
    stage.colour.bias = stage.alpha.bias = 0;
    stage.colour.scale = stage.alpha.scale = 0;
    stage.colour.clamp = stage.alpha.clamp = true;
    stage.colour.dest = stage.alpha.dest = 0;
    static gx::TevProgram ours, theirs;
    gx::CompileTev(gpu, ours);
    gx::UseGeneralTevPasses(true);
    gx::CompileTev(gpu, theirs);
    gx::UseGeneralTevPasses(false);
    if (!ours.passSpan || theirs.passSpan) {
        state.SkipWithError("the program does not take the pass");
        return;
    }
    constexpr int kSpans = 64;
    static uint8_t rows[kSpans][4][gx::kSpan];
    uint32_t seed = 3;
    for (auto& span : rows) {
        for (auto& row : span) {
            for (uint8_t& v : row) {
                seed = seed * 1664525u + 1013904223u;
                v = static_cast<uint8_t>(seed >> 24);
            }
        }
    }
    static gx::TevSpanTable oursTable, theirsTable;
    oursTable.program = theirsTable.program = nullptr;
    static gx::Rgba oursOut[kSpans][gx::kSpan], theirsOut[kSpans][gx::kSpan];
    auto run = [&](const gx::TevProgram& program, gx::TevSpanTable& table,
                   gx::Rgba(*out)[gx::kSpan]) {
        for (int k = 0; k < kSpans; ++k) {
            gx::TevSpanInputs inputs;
            (texture ? inputs.texture[0] : inputs.rasterised[0]) = rows[k];
            gx::RunTevSpan(program, inputs, gx::kSpan, out[k], table);
        }
    };
    run(ours, oursTable, oursOut);
    run(theirs, theirsTable, theirsOut);
    if (std::memcmp(oursOut, theirsOut, sizeof oursOut) != 0) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] = ProcessorTimeRatio(
        state,
        [&] {
            run(ours, oursTable, oursOut);
            benchmark::DoNotOptimize(oursOut);
        },
        [&] {
            run(theirs, theirsTable, theirsOut);
            benchmark::DoNotOptimize(theirsOut);
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpans * gx::kSpan);
}
BENCHMARK(BM_TevPassSpan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A TEV program over spans of 32 pixels compiled as it is and, as the
// peer, with `peer(true)` (a way before): with `chain`, texture times
// colour times a konst colour (a product chain, every stage in registers);
// without, three stages of lerps with a, products and a doubling
// (combiner by combiner). The pixels are compared first; `ratio` is ours
// over the peer's processor time.
void TevSpanAgainstPeer(benchmark::State& state, bool chain, void (*peer)(bool)) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    gx::GpuState gpu;
    gx::ResetGpuState(gpu);
    auto set = [](gx::TevStageConfig::Combiner& k, uint8_t a, uint8_t b, uint8_t c, uint8_t d,
                  uint8_t scale) {
        k.a = a;
        k.b = b;
        k.c = c;
        k.d = d;
        k.bias = 0;
        k.scale = scale;
        k.subtract = false;
        k.clamp = true;
        k.dest = 0;
    };
    gx::TevStageConfig* stage = gpu.stages;
    if (chain) {
        gpu.numTevStages = 2;
        set(stage[0].colour, GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO, 0);
        set(stage[0].alpha, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO, 0);
        set(stage[1].colour, GX_CC_ZERO, GX_CC_KONST, GX_CC_CPREV, GX_CC_ZERO, 0);
        set(stage[1].alpha, GX_CA_ZERO, GX_CA_KONST, GX_CA_APREV, GX_CA_ZERO, 0);
    } else {
        gpu.numTevStages = 3;
        set(stage[0].colour, GX_CC_TEXC, GX_CC_C0, GX_CC_RASA, GX_CC_ZERO, 0);
        set(stage[0].alpha, GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO, 0);
        set(stage[1].colour, GX_CC_ZERO, GX_CC_CPREV, GX_CC_TEXC, GX_CC_ZERO, 1);
        set(stage[1].alpha, GX_CA_ZERO, GX_CA_APREV, GX_CA_TEXA, GX_CA_ZERO, 0);
        set(stage[2].colour, GX_CC_CPREV, GX_CC_ONE, GX_CC_TEXA, GX_CC_ZERO, 0);
        set(stage[2].alpha, GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_APREV, 0);
    }
    gpu.tevRegister[1][0] = 200;
    gpu.tevRegister[1][1] = 120;
    gpu.tevRegister[1][2] = 40;
    gpu.konst[0] = gx::Rgba{230, 180, 90, 200};
    stage[1].konstColourSelect = 0x0C;
    stage[1].konstAlphaSelect = 0x1C;
    static gx::TevProgram ours, theirs;
    gx::CompileTev(gpu, ours);
    peer(true);
    gx::CompileTev(gpu, theirs);
    peer(false);
    if ((ours.fusedSpan != nullptr) != chain) {
        state.SkipWithError("the program does not take the path meant");
        return;
    }
    constexpr int kSpans = 64;
    static uint8_t rows[kSpans][4][4][gx::kSpan];  // span, texture 0-2 and colour
    uint32_t seed = 9;
    for (auto& span : rows) {
        for (auto& input : span) {
            for (auto& row : input) {
                for (uint8_t& v : row) {
                    seed = seed * 1664525u + 1013904223u;
                    v = static_cast<uint8_t>(seed >> 24);
                }
            }
        }
    }
    static gx::TevSpanTable oursTable, theirsTable;
    oursTable.program = theirsTable.program = nullptr;
    static gx::Rgba oursOut[kSpans][gx::kSpan], theirsOut[kSpans][gx::kSpan];
    // The peer's switch is on while its program runs too (the lerps' is
    // read as the span runs).
    auto run = [&](const gx::TevProgram& program, gx::TevSpanTable& table,
                   gx::Rgba(*out)[gx::kSpan], bool before) {
        peer(before);
        for (int k = 0; k < kSpans; ++k) {
            gx::TevSpanInputs inputs;
            for (int n = 0; n < program.stages; ++n) {
                inputs.texture[n] = rows[k][n];
                inputs.rasterised[n] = rows[k][3];
            }
            gx::RunTevSpan(program, inputs, gx::kSpan, out[k], table);
        }
        peer(false);
    };
    run(ours, oursTable, oursOut, false);
    run(theirs, theirsTable, theirsOut, true);
    if (std::memcmp(oursOut, theirsOut, sizeof oursOut) != 0) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] = ProcessorTimeRatio(
        state,
        [&] {
            run(ours, oursTable, oursOut, false);
            benchmark::DoNotOptimize(oursOut);
        },
        [&] {
            run(theirs, theirsTable, theirsOut, true);
            benchmark::DoNotOptimize(theirsOut);
        });
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kSpans * gx::kSpan);
}

// The AVX2 lerps as one 32-bit multiply against their 16-bit halves
// (`gx::UseSixteenBitTevLerps`): 0 the lerps, 1 the product chain.
void BM_TevLerpSpan(benchmark::State& state) {
    TevSpanAgainstPeer(state, state.range(0) != 0, gx::UseSixteenBitTevLerps);
}
BENCHMARK(BM_TevLerpSpan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The three stages of lerps above converting only the input components
// their combiners read (the colour's alpha alone) against all four
// (`gx::UseEveryTevInputRow`, the way before).
void BM_TevInputRows(benchmark::State& state) {
    TevSpanAgainstPeer(state, false, gx::UseEveryTevInputRow);
}
BENCHMARK(BM_TevInputRows)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
