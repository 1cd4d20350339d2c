// BM_UnitQCoordinates: the span interpolation of coordinates whose q is 1
// at every vertex (the karaoke close-up's orthographic passes: a
// full-screen pass of three coordinates, the second equal to the first,
// and the glitter's tiles of six taps), their q the weights' sum and 2 - q
// its reciprocal, against weighing q and dividing as for any other
// coordinate (`gx::UseDividedUnitQAvx2`, the way before), in the same
// binary. Every plane is compared first; `ratio` is ours over the peer's
// processor time of the calling thread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench_triangles.h"
#include "gx/rasterizer.h"
#include "gx/vector_level.h"

namespace {

// The calling thread's processor time, so that the ratio holds on a
// loaded machine.
double ThreadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + 1.0e-9 * static_cast<double>(ts.tv_nsec);
}

struct Span {
    int triangle = 0;
    int count = 0;
    alignas(32) double weights[3][gx::kSpan] = {};
};

struct Output {
    uint8_t colour[2][4][gx::kSpan];
    float coords[8][2][gx::kSpan];
};

// Orthographic triangles (1/w 1, q 1): a 640 x 448 screen in two halves
// with three coordinates (the second the first, the third a sixteenth of
// it), or tiles of 27 x 87 pixels with six taps a column apart.
gxbench::TriangleScene MakeScene(bool taps) {
    gxbench::TriangleScene scene;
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

std::vector<Span> SceneSpans(const gxbench::TriangleScene& scene) {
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

// Every span interpolated into outputs[k] (each) or outputs[0] (as the
// shader's lanes, which stay in the cache).
void EverySpan(const gxbench::TriangleScene& scene, const std::vector<Span>& spans,
               const std::vector<gx::SpanVertices>& vertices, int coords,
               std::vector<Output>& outputs, bool each) {
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span& span = spans[k];
        Output& out = outputs[each ? k : 0];
        const double* rows[3] = {span.weights[0], span.weights[1], span.weights[2]};
        gx::InterpolateSpan(scene.setups[static_cast<size_t>(span.triangle)],
                            vertices[static_cast<size_t>(span.triangle)], rows, span.count, coords,
                            0, nullptr, gx::SpanPlanes{out.colour, out.coords, false, nullptr});
    }
}

// Argument: 0 the full-screen pass (three coordinates), 1 the taps (six).
void BM_UnitQCoordinates(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bool taps = state.range(0) != 0;
    const int coords = taps ? 6 : 3;
    const gxbench::TriangleScene scene = MakeScene(taps);
    const std::vector<Span> spans = SceneSpans(scene);
    std::vector<gx::SpanVertices> vertices(scene.setups.size());
    for (size_t n = 0; n < scene.setups.size(); ++n) {
        gx::PrepareSpanVertices(scene.setups[n], coords, 0, vertices[n]);
    }
    std::vector<Output> ours(spans.size()), theirs(spans.size());
    std::memset(ours.data(), 0, ours.size() * sizeof(Output));
    std::memset(theirs.data(), 0, theirs.size() * sizeof(Output));
    EverySpan(scene, spans, vertices, coords, ours, true);
    gx::UseDividedUnitQAvx2(true);
    EverySpan(scene, spans, vertices, coords, theirs, true);
    gx::UseDividedUnitQAvx2(false);
    for (size_t k = 0; k < spans.size(); ++k) {
        for (int g = 0; g < coords; ++g) {
            for (int n = 0; n < 2; ++n) {
                if (std::memcmp(ours[k].coords[g][n], theirs[k].coords[g][n],
                                sizeof(float) * static_cast<size_t>(spans[k].count)) != 0) {
                    state.SkipWithError("the two forms differ");
                    return;
                }
            }
        }
    }
    double oursTime = 0.0, theirsTime = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        EverySpan(scene, spans, vertices, coords, ours, false);
        benchmark::DoNotOptimize(ours.data());
        const double middle = ThreadSeconds();
        gx::UseDividedUnitQAvx2(true);
        EverySpan(scene, spans, vertices, coords, theirs, false);
        gx::UseDividedUnitQAvx2(false);
        benchmark::DoNotOptimize(theirs.data());
        theirsTime += ThreadSeconds() - middle;
        oursTime += middle - start;
    }
    state.counters["ratio"] = oursTime / theirsTime;
    state.counters["spans"] = static_cast<double>(spans.size());
}
BENCHMARK(BM_UnitQCoordinates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
