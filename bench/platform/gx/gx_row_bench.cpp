// The rows of a triangle's interior: the early depth test of a row in AVX2
// (EarlyDepthRowAvx2) against, as the peer, the form it replaced (its
// edge functions converted from integers four at a time, a scalar loop for
// the last pixels), on the rows of a few hundred triangles over a 640 × 480
// depth buffer; and the pixels one raster thread of four counts
// (CountCoverage by band) against the peer walking every row and asking
// each row's band; and the pixels such a thread counts of particle-sized
// anti-aliased triangles against the rows' set-up and mask of before;
// and the early depth rows eight pixels at a time (AVX-512) against four
// (`gx::UseAvx2DepthRows`). `ratio` is ours over the peer's time, in the
// same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench_triangles.h"
#include "gx/raster_workers.h"
#include "gx/rasterizer.h"
#include "gx/span_switches.h"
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

// Times gx::EarlyDepthRowAvx2 against `peer` (run with the same arguments,
// under `before(true)` when given, the way before), each passing every row
// of a scene through the test of range(0) (with the write where range(1))
// over depths of its own (both from the same stored depths: half the
// buffer far, half near), and reports `ratio`, ours over the peer's time,
// once the passing counts and the depths left agree.
template <typename RowTest>
void CompareDepthRows(benchmark::State& state, RowTest&& peer, void (*before)(bool) = nullptr) {
    const Scene scene = MakeScene();
    const uint8_t function = static_cast<uint8_t>(state.range(0));
    const bool update = state.range(1) != 0;
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, theirsTime{};
    std::vector<uint32_t> depth(640 * 480), theirs(640 * 480);
    uint64_t pixels = 0, check = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < depth.size(); ++i) {
            depth[i] = theirs[i] = (i / 640) % 2 == 0 ? 16777215u : 8000000u;
        }
        const auto start = Clock::now();
        pixels += DepthRows(scene, function, update, depth, gx::EarlyDepthRowAvx2);
        const auto middle = Clock::now();
        if (before) {
            before(true);
        }
        check += DepthRows(scene, function, update, theirs, peer);
        if (before) {
            before(false);
        }
        theirsTime += Clock::now() - middle;
        oursTime += middle - start;
    }
    if (pixels != check || depth != theirs) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] = std::chrono::duration<double>(oursTime).count() /
                              std::chrono::duration<double>(theirsTime).count();
    state.SetItemsProcessed(static_cast<int64_t>(pixels));
}

void BM_EarlyDepthRow(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    CompareDepthRows(state, EarlyDepthRowBefore);
}
// Less-equal with the write (a scene's usual test), and every pixel
// passing without a test.
BENCHMARK(BM_EarlyDepthRow)->Args({3, 1})->Args({7, 0})->Unit(benchmark::kMicrosecond);

// The same rows eight pixels at a time in AVX-512 against four at a time in
// AVX2 (`gx::UseAvx2DepthRows`, the way before).
void BM_DepthRowsEightAtATime(benchmark::State& state) {
    if (!gx::WideDepthRows()) {
        state.SkipWithError("no AVX-512");
        return;
    }
    CompareDepthRows(state, gx::EarlyDepthRowAvx2, gx::UseAvx2DepthRows);
}
BENCHMARK(BM_DepthRowsEightAtATime)->Args({3, 1})->Args({7, 0})->Unit(benchmark::kMicrosecond);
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

// Four threads' band counts of every triangle, `ours` and then `theirs`
// timed apart; the ratio of the two, and an error when they differ.
template <typename Ours, typename Theirs>
void TimeBandCounts(benchmark::State& state, const std::vector<gx::TriangleSetup>& setups,
                    Ours countOurs, Theirs countTheirs) {
    constexpr int kThreads = 4;
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint64_t pixels = 0, check = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const gx::TriangleSetup& t : setups) {
            for (int band = 0; band < kThreads; ++band) {
                pixels += countOurs(t, kThreads, band);
            }
        }
        const auto middle = Clock::now();
        for (const gx::TriangleSetup& t : setups) {
            for (int band = 0; band < kThreads; ++band) {
                check += countTheirs(t, kThreads, band);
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

void BM_CountBand(benchmark::State& state) {
    const Scene scene = MakeScene();
    constexpr int kShift = 3;
    TimeBandCounts(
        state, scene.setups,
        [](const gx::TriangleSetup& t, int threads, int band) {
            return gx::CountCoverage(t, kShift, threads, band);
        },
        [](const gx::TriangleSetup& t, int threads, int band) {
            return CountEveryRow(t, kShift, threads, band);
        });
}
BENCHMARK(BM_CountBand)->Unit(benchmark::kMicrosecond);

// The anti-aliased rows' set-up and mask as they were before (a member
// read back for every extreme, a branch per sample and edge), counting the
// pixels of a thread's bands as CountSampledCoverage does.
class SampledRowsBefore {
public:
    SampledRowsBefore(const gx::TriangleSetup& t, const uint8_t (*pattern)[3][2]) : t_(t) {
        for (int i = 0; i < 3; ++i) {
            bias_[i] = t.edges[i].bias;
            const int64_t slope = -t.edges[i].dy * 48;
            inverseSlope_[i] = slope != 0 ? 1.0 / static_cast<double>(slope) : 0.0;
        }
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 3; ++i) {
                mostOutlying_[row][i] = INT64_MIN;
                leastOutlying_[row][i] = INT64_MAX;
            }
            for (int column = 0; column < 2; ++column) {
                for (int s = 0; s < 3; ++s) {
                    const uint8_t* point = pattern[column + 2 * row][s];
                    for (int i = 0; i < 3; ++i) {
                        const gx::RasterEdge& edge = t.edges[i];
                        const int64_t offset = edge.dx * (4 * int64_t{point[1]} - 24) -
                                               edge.dy * (4 * int64_t{point[0]} - 24);
                        offset_[row][column][s][i] = offset;
                        mostOutlying_[row][i] = std::max(mostOutlying_[row][i], offset);
                        leastOutlying_[row][i] = std::min(leastOutlying_[row][i], offset);
                    }
                }
            }
        }
    }
    uint64_t Count(int y, int first, int last) const {
        int lo = 0, hi = -1, insideLo = 0, insideHi = -1;
        if (!Bounds(y, first, last, lo, hi, insideLo, insideHi)) {
            return 0;
        }
        uint64_t count = 0;
        const int64_t(*offset)[3][3] = offset_[y & 1];
        auto tested = [&](int from, int to) {
            int64_t centre[3], step[3];
            const int64_t py = int64_t{y} * 16 + 8, px = int64_t{from} * 16 + 8;
            for (int i = 0; i < 3; ++i) {
                centre[i] = t_.edges[i].at(px, py);
                step[i] = -t_.edges[i].dy * 16;
            }
            for (int x = from; x <= to; ++x) {
                count += Mask(offset[x & 1], centre) != 0 ? 1 : 0;
                for (int i = 0; i < 3; ++i) {
                    centre[i] += step[i];
                }
            }
        };
        if (insideLo > insideHi) {
            tested(lo, hi);
            return count;
        }
        tested(lo, insideLo - 1);
        tested(insideHi + 1, hi);
        return count + static_cast<uint64_t>(insideHi - insideLo + 1);
    }

private:
    static int64_t FirstAtLeast(int64_t need, int64_t slope, double inverse, int64_t lo,
                                int64_t hi) {
        const double estimate = static_cast<double>(need) * inverse;
        int64_t x = estimate <= static_cast<double>(lo)   ? lo
                    : estimate >= static_cast<double>(hi) ? hi + 1
                                                          : static_cast<int64_t>(estimate);
        while (x > lo && slope * (x - 1) >= need) {
            --x;
        }
        while (x <= hi && slope * x < need) {
            ++x;
        }
        return x;
    }
    static int64_t LastAtLeast(int64_t need, int64_t slope, double inverse, int64_t lo,
                               int64_t hi) {
        const double estimate = static_cast<double>(need) * inverse;
        int64_t x = estimate >= static_cast<double>(hi)   ? hi
                    : estimate <= static_cast<double>(lo) ? lo - 1
                                                          : static_cast<int64_t>(estimate);
        while (x < hi && slope * (x + 1) >= need) {
            ++x;
        }
        while (x >= lo && slope * x < need) {
            --x;
        }
        return x;
    }
    bool Bounds(int y, int first, int last, int& lo, int& hi, int& insideLo, int& insideHi) const {
        int64_t low = std::max(first, t_.x0), high = std::min(last, t_.x1);
        int64_t insideLow = low, insideHigh = high;
        const int64_t py = int64_t{y} * 16 + 8;
        for (int i = 0; i < 3; ++i) {
            const gx::RasterEdge& edge = t_.edges[i];
            const int64_t base = 3 * edge.at(8, py);
            const int64_t slope = -edge.dy * 48;
            auto bound = [&](int64_t offset, int64_t& l, int64_t& h) {
                const int64_t need = edge.bias - offset - base;
                if (slope > 0) {
                    l = FirstAtLeast(need, slope, inverseSlope_[i], l, h);
                } else if (slope < 0) {
                    h = LastAtLeast(need, slope, inverseSlope_[i], l, h);
                } else if (need > 0) {
                    h = l - 1;
                }
            };
            bound(mostOutlying_[y & 1][i], low, high);
            if (low > high) {
                return false;
            }
            bound(leastOutlying_[y & 1][i], insideLow, insideHigh);
        }
        lo = static_cast<int>(low);
        hi = static_cast<int>(high);
        insideLo = static_cast<int>(std::max(insideLow, low));
        insideHi = static_cast<int>(std::min(insideHigh, high));
        return true;
    }
    uint32_t Mask(const int64_t (*offset)[3], const int64_t centre[3]) const {
        uint32_t mask = 0;
        for (int s = 0; s < 3; ++s) {
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                inside = inside && 3 * centre[i] + offset[s][i] >= bias_[i];
            }
            mask |= inside ? 1u << s : 0u;
        }
        return mask;
    }

    const gx::TriangleSetup& t_;
    int64_t bias_[3] = {};
    double inverseSlope_[3] = {};
    int64_t offset_[2][2][3][3] = {};
    int64_t mostOutlying_[2][3] = {};
    int64_t leastOutlying_[2][3] = {};
};

uint64_t CountSampledBefore(const gx::TriangleSetup& t, const uint8_t (*pattern)[3][2],
                            int bandShift, int bandCount, int band) {
    uint64_t count = 0;
    const SampledRowsBefore rows(t, pattern);
    const int height = 1 << bandShift;
    int y = t.y0;
    while (y <= t.y1) {
        const int end = std::min(t.y1, ((y >> bandShift) + 1) * height - 1);
        if (gx::CountingBand(y, bandShift, bandCount) == band) {
            for (int row = y; row <= end; ++row) {
                count += rows.Count(row, t.x0, t.x1);
            }
        }
        y = end + 1;
    }
    return count;
}

// The mode's sample pattern, each pixel of a 2 x 2 quad with its own turn
// of the three points.
struct SamplePattern {
    uint8_t at[4][3][2] = {};
    SamplePattern() {
        const uint8_t kPoints[3][2] = {{3, 2}, {9, 6}, {3, 10}};
        for (int p = 0; p < 4; ++p) {
            for (int s = 0; s < 3; ++s) {
                at[p][s][0] = kPoints[(s + p) % 3][0];
                at[p][s][1] = kPoints[(s + p) % 3][1];
            }
        }
    }
};

// The set-ups of 3,000 particle-sized anti-aliased quads' halves (5-12
// pixels across): turned at random, or upright on the screen as the
// particle frame's camera-facing quads are (a level, an upright and a
// slanting edge each).
std::vector<gx::TriangleSetup> ParticleSetUps(bool turned) {
    uint32_t seed = 5;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    constexpr int kQuads = 3000;
    // Kept alive for the set-ups' vertex pointers.
    static std::vector<gx::ScreenVertex> vertices[2];
    std::vector<gx::ScreenVertex>& placed = vertices[turned ? 1 : 0];
    placed.assign(6 * kQuads, gx::ScreenVertex{});
    for (int n = 0; n < kQuads; ++n) {
        const float cx = static_cast<float>(next() % 600u) + 20.0f;
        const float cy = static_cast<float>(next() % 440u) + 20.0f;
        const float half = (static_cast<float>(next() % 700u) / 100.0f + 5.0f) / 2.0f;
        const float angle = turned ? static_cast<float>(next() % 628u) / 100.0f : 0.0f;
        const float ux = half * std::cos(angle), uy = half * std::sin(angle);
        const float sx[4] = {-1, 1, 1, -1}, sy[4] = {-1, -1, 1, 1};
        gx::ScreenVertex corner[4];
        for (int k = 0; k < 4; ++k) {
            corner[k].x = cx + sx[k] * ux - sy[k] * uy;
            corner[k].y = cy + sx[k] * uy + sy[k] * ux;
        }
        gx::ScreenVertex* v = &placed[static_cast<size_t>(6 * n)];
        v[0] = corner[0], v[1] = corner[1], v[2] = corner[2];
        v[3] = corner[0], v[4] = corner[2], v[5] = corner[3];
    }
    const gx::RasterBounds bounds{0, 0, 639, 479};
    std::vector<gx::TriangleSetup> setups;
    for (size_t n = 0; n + 2 < placed.size(); n += 3) {
        gx::TriangleSetup t;
        if (gx::SetUpTriangle(placed[n], placed[n + 1], placed[n + 2], bounds, t, true)) {
            setups.push_back(t);
        }
    }
    return setups;
}

// The pixels one raster thread of four counts of particle-sized
// anti-aliased triangles (the halves of quads 5-12 pixels across, turned
// at random): the rows' set-up and mask now against those of before.
void BM_SampledCountAgainstBefore(benchmark::State& state) {
    const SamplePattern pattern;
    const std::vector<gx::TriangleSetup> setups = ParticleSetUps(true);
    constexpr int kShift = 3;
    TimeBandCounts(
        state, setups,
        [&](const gx::TriangleSetup& t, int threads, int band) {
            return gx::CountSampledCoverage(t, pattern.at, kShift, threads, band);
        },
        [&](const gx::TriangleSetup& t, int threads, int band) {
            return CountSampledBefore(t, pattern.at, kShift, threads, band);
        });
}
BENCHMARK(BM_SampledCountAgainstBefore)->Unit(benchmark::kMicrosecond);

// The rows of particle-sized anti-aliased triangles as four raster threads
// walk them to shade (each its bands of eight rows: SampledRows made for
// the triangle, then Row for each of its rows, every pixel's mask and
// centre edge functions taken), the bounds stepped from row to row
// against each row's worked out on its own (UseRowBoundsOnTheirOwn), on
// quads upright on the screen (argument 0) and turned at random (1).
void BM_ParticleRowsAgainstOwnBounds(benchmark::State& state) {
    const SamplePattern pattern;
    const std::vector<gx::TriangleSetup> setups = ParticleSetUps(state.range(0) != 0);
    constexpr int kThreads = 4;
    constexpr int kShift = 3;
    const auto walk = [&](bool every) {
        gx::UseRowBoundsOnTheirOwn(every);
        uint64_t sum = 0;
        for (const gx::TriangleSetup& t : setups) {
            for (int band = 0; band < kThreads; ++band) {
                // A thread none of whose bands the box meets passes it by.
                if (!gx::BandMeetsRows(t.y0, t.y1, kShift, kThreads, band)) {
                    continue;
                }
                const gx::SampledRows rows(t, pattern.at);
                for (int y = t.y0; y <= t.y1; ++y) {
                    if (gx::CountingBand(y, kShift, kThreads) != band) {
                        continue;
                    }
                    rows.Row(y, 0, 639, [&](int x, uint32_t mask, const int64_t* centre) {
                        sum += static_cast<uint64_t>(x) * 8 + mask +
                               static_cast<uint64_t>(centre[0] ^ centre[1] ^ centre[2]);
                    });
                }
            }
        }
        return sum;
    };
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint64_t check = 0, checkBefore = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        check += walk(false);
        const auto middle = Clock::now();
        checkBefore += walk(true);
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    gx::UseRowBoundsOnTheirOwn(false);
    if (check != checkBefore) {
        state.SkipWithError("the two walks differ");
        return;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.counters["triangles"] = static_cast<double>(setups.size());
}
BENCHMARK(BM_ParticleRowsAgainstOwnBounds)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
