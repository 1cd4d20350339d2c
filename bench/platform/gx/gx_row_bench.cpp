// The rows of a triangle's interior: the early depth test of a row in AVX2
// (EarlyDepthRowAvx2) against, as the peer, the form it replaced (its
// edge functions converted from integers four at a time, a scalar loop for
// the last pixels), on the rows of a few hundred triangles over a 640 × 480
// depth buffer; and the pixels one raster thread of four counts
// (CountCoverage by band) against the peer walking every row and asking
// each row's band. `ratio` is ours over the peer's time, in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
#define ENCORE_ROW_BENCH_AVX2 1

namespace {

// The form before: as rasterizer_avx2.cpp had it.
int EarlyDepthRowBefore(const gx::TriangleSetup& t, const int64_t e[3], const int64_t step[3],
                        int first, int last, uint8_t function, bool update, uint32_t* depthRow,
                        int offsetX, int* xs, double (*b)[gx::kMaxRowPixels]) {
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
                        : gx::StoredDepth(w[0] * t.v[0]->z + w[1] * t.v[1]->z + w[2] * t.v[2]->z);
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

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

namespace {

using Scene = gxbench::TriangleScene;

// Triangles of 20-120 pixels across at random depths, some of one depth.
Scene MakeScene() {
    Scene scene;
    uint32_t seed = 3;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr int kTriangles = 400;
    scene.vertices.resize(3 * kTriangles);
    for (int n = 0; n < kTriangles; ++n) {
        const float cx = static_cast<float>(next() % 560u) + 40.0f;
        const float cy = static_cast<float>(next() % 400u) + 40.0f;
        const float size = static_cast<float>(next() % 100u) + 20.0f;
        for (int k = 0; k < 3; ++k) {
            gx::ScreenVertex& v = scene.vertices[static_cast<size_t>(3 * n + k)];
            v.x = cx + size * static_cast<float>(static_cast<int>(next() % 200u) - 100) / 100.0f;
            v.y = cy + size * static_cast<float>(static_cast<int>(next() % 200u) - 100) / 100.0f;
            v.z = static_cast<float>(next() % 16000000u);
        }
        if (n % 4 == 0) {
            gx::ScreenVertex* v = &scene.vertices[static_cast<size_t>(3 * n)];
            v[1].z = v[2].z = v[0].z;
        }
    }
    scene.SetUp();
    return scene;
}

#if defined(ENCORE_ROW_BENCH_AVX2)
// Every row of every triangle through a depth test, `function` 7 without
// the write standing for draws without an early test.
template <typename RowTest>
uint64_t DepthRows(const Scene& scene, uint8_t function, bool update, std::vector<uint32_t>& depth,
                   RowTest&& test) {
    static int xs[gx::kMaxRowPixels];
    static double weights[3][gx::kMaxRowPixels];
    uint64_t passed = 0;
    for (const gx::TriangleSetup& t : scene.setups) {
        gx::ForEachRowSpan(
            t, 0, 1, 0, [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                passed += static_cast<uint64_t>(test(t, e, step, left, right, function, update,
                                                     depth.data() + static_cast<size_t>(y) * 640, 0,
                                                     xs, weights));
            });
    }
    return passed;
}

void BM_EarlyDepthRow(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const Scene scene = MakeScene();
    const uint8_t function = static_cast<uint8_t>(state.range(0));
    const bool update = state.range(1) != 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    std::vector<uint32_t> depth(640 * 480), before(640 * 480);
    uint64_t pixels = 0, check = 0;
    for (auto _ : state) {
        // Both from the same stored depths: half the buffer far, half near.
        for (size_t i = 0; i < depth.size(); ++i) {
            depth[i] = before[i] = (i / 640) % 2 == 0 ? 16777215u : 8000000u;
        }
        const auto start = Clock::now();
        pixels += DepthRows(scene, function, update, depth, gx::EarlyDepthRowAvx2);
        const auto middle = Clock::now();
        check += DepthRows(scene, function, update, before, EarlyDepthRowBefore);
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    if (pixels != check || depth != before) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
}
// Less-equal with the write (a scene's usual test), and every pixel
// passing without a test.
BENCHMARK(BM_EarlyDepthRow)->Args({3, 1})->Args({7, 0})->Unit(benchmark::kMicrosecond);
#endif

// The peer: every row walked, each asked for its band.
uint64_t CountEveryRow(const gx::TriangleSetup& t, int bandShift, int bandCount, int band) {
    uint64_t count = 0;
    gx::SpanWalker walker(t);
    for (int y = t.y0; y <= t.y1; ++y, walker.Next()) {
        int left = 0, right = 0;
        if (gx::CountingBand(y, bandShift, bandCount) == band && walker.Span(left, right)) {
            count += static_cast<uint64_t>(right - left + 1);
        }
    }
    return count;
}

void BM_CountBand(benchmark::State& state) {
    const Scene scene = MakeScene();
    constexpr int kShift = 3, kThreads = 4;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint64_t pixels = 0, check = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const gx::TriangleSetup& t : scene.setups) {
            for (int band = 0; band < kThreads; ++band) {
                pixels += gx::CountCoverage(t, kShift, kThreads, band);
            }
        }
        const auto middle = Clock::now();
        for (const gx::TriangleSetup& t : scene.setups) {
            for (int band = 0; band < kThreads; ++band) {
                check += CountEveryRow(t, kShift, kThreads, band);
            }
        }
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    if (pixels != check) {
        state.SkipWithError("the two counts differ");
        return;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
}
BENCHMARK(BM_CountBand)->Unit(benchmark::kMicrosecond);

}  // namespace
