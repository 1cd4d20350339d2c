// The producer handing triangles to the raster threads: jobs filled in the
// ring in place and published a primitive at a time (NextJob, Queue,
// Publish: six triangles a primitive, as the loaded game frame's drawn
// primitives have on average) against its peer, the former way, a job
// built on the producer's stack and published on its own (Submit: a copy
// and a full fence a job). The jobs' triangles lie in rows no thread
// shades (each thread passes them by), so the producer's time is what is
// measured: the processor time of the producer's thread for 60,000 jobs on
// 1-4 threads. The `ratio` counter is the batched way's time over the
// peer's.
//
// BM_PublishPackedVertices fills particles' jobs (one colour channel and
// one texture coordinate set packed with each vertex, as the renderer
// packs what the draw reads) against its peer, the same jobs carrying every
// vertex whole (both colours, all eight coordinate sets: the bytes a job
// carried before), batched as above; `ratio` is the packed jobs' time over
// the whole vertices'.
//
// BM_PublishQuadJobs fills particles' quads a job each (both triangles'
// set-ups, the four vertices packed once) against its peer, each triangle
// a job of its own as before; `ratio` is the quad jobs' time over the
// triangle jobs'.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_clock.h"
#include "gx/raster_workers.h"

namespace {

constexpr int kJobs = 60000;
constexpr int kPerPrimitive = 6;

using gxbench::ThreadSeconds;

const gx::DrawState& DrawReading(int colours, int texCoords) {
    static gx::DrawState draws[2];
    gx::DrawState& d = draws[colours == 1 ? 0 : 1];
    d.colours = colours;
    d.texCoords = texCoords;
    return d;
}

// A particle's job as the renderer fills it (one colour channel and one
// texture coordinate set packed with each vertex), or with `whole`
// vertices.
void Fill(gx::RasterJob& job, int n, bool whole = false) {
    const gx::DrawState& draw = whole ? DrawReading(2, 8) : DrawReading(1, 1);
    gx::ScreenVertex v[3];
    for (int k = 0; k < 3; ++k) {
        v[k].x = static_cast<float>(n % 640);
        v[k].y = static_cast<float>(k);
    }
    gx::TriangleSetup setup;
    setup.v[0] = &v[0];
    setup.v[1] = &v[1];
    setup.v[2] = &v[2];
    setup.y0 = 1;  // no rows: every thread passes it by
    setup.y1 = 0;
    job.SetTriangle(v[0], v[1], v[2], draw, setup);
    job.efb = nullptr;
    job.count = false;
    job.hasSetup = true;
}

// A particle quad's job: its second triangle's set-up and fourth vertex
// after the first's (no rows either).
void FillQuad(gx::RasterJob& job, int n) {
    Fill(job, n);
    gx::ScreenVertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k].x = static_cast<float>(n % 640);
        v[k].y = static_cast<float>(k);
    }
    gx::TriangleSetup setup;
    setup.v[0] = &v[0];
    setup.v[1] = &v[2];
    setup.v[2] = &v[3];
    setup.y0 = 1;
    setup.y1 = 0;
    job.AddSecond(v[3], setup);
}

double Run(gx::RasterWorkers& workers, bool peer, bool whole = false) {
    const double start = ThreadSeconds();
    for (int n = 0; n < kJobs; ++n) {
        if (peer) {
            gx::RasterJob job;
            Fill(job, n);
            workers.Submit(job);
        } else {
            Fill(workers.NextJob(), n, whole);
            workers.Queue();
            if (n % kPerPrimitive == kPerPrimitive - 1) {
                workers.Publish();
            }
        }
    }
    workers.Finish();
    return ThreadSeconds() - start;
}

void BM_PublishJobs(benchmark::State& state) {
    gx::RasterWorkers workers(static_cast<int>(state.range(0)));
    const bool peer = state.range(1) == 0;
    double own = 0.0, other = 0.0;
    for (auto _ : state) {
        own += Run(workers, peer);
        if (!peer) {
            state.PauseTiming();
            other += Run(workers, true);
            state.ResumeTiming();
        }
    }
    state.counters["producer_ns_per_job"] =
        own * 1e9 / static_cast<double>(state.iterations() * kJobs);
    if (!peer && other > 0.0) {
        state.counters["ratio"] = own / other;
    }
}
// Threads 1, 2 and 4; 0 the peer (a job at a time), 1 batched.
BENCHMARK(BM_PublishJobs)
    ->ArgNames({"threads", "batched"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

void BM_PublishPackedVertices(benchmark::State& state) {
    gx::RasterWorkers workers(static_cast<int>(state.range(0)));
    double packed = 0.0, whole = 0.0;
    for (auto _ : state) {
        packed += Run(workers, false);
        state.PauseTiming();
        whole += Run(workers, false, true);
        state.ResumeTiming();
    }
    state.counters["producer_ns_per_job"] =
        packed * 1e9 / static_cast<double>(state.iterations() * kJobs);
    state.counters["whole_ns_per_job"] =
        whole * 1e9 / static_cast<double>(state.iterations() * kJobs);
    if (whole > 0.0) {
        state.counters["ratio"] = packed / whole;
    }
}
BENCHMARK(BM_PublishPackedVertices)
    ->ArgNames({"threads"})
    ->Args({1})
    ->Args({2})
    ->Args({4})
    ->Unit(benchmark::kMicrosecond);

// kJobs triangles as quads, a job a quad (or, `triangles`, a job a
// triangle), published a primitive of three quads at a time.
double RunQuads(gx::RasterWorkers& workers, bool triangles) {
    const double start = ThreadSeconds();
    for (int n = 0; n < kJobs / 2; ++n) {
        if (triangles) {
            Fill(workers.NextJob(), n);
            workers.Queue();
            Fill(workers.NextJob(), n);
            workers.Queue();
        } else {
            FillQuad(workers.NextJob(), n);
            workers.Queue();
        }
        if (n % (kPerPrimitive / 2) == kPerPrimitive / 2 - 1) {
            workers.Publish();
        }
    }
    workers.Finish();
    return ThreadSeconds() - start;
}

void BM_PublishQuadJobs(benchmark::State& state) {
    gx::RasterWorkers workers(static_cast<int>(state.range(0)));
    double quads = 0.0, triangles = 0.0;
    for (auto _ : state) {
        quads += RunQuads(workers, false);
        state.PauseTiming();
        triangles += RunQuads(workers, true);
        state.ResumeTiming();
    }
    const double count = static_cast<double>(state.iterations()) * (kJobs / 2);
    state.counters["producer_ns_per_quad"] = quads * 1e9 / count;
    state.counters["triangle_jobs_ns_per_quad"] = triangles * 1e9 / count;
    if (triangles > 0.0) {
        state.counters["ratio"] = quads / triangles;
    }
}
BENCHMARK(BM_PublishQuadJobs)
    ->ArgNames({"threads"})
    ->Args({1})
    ->Args({2})
    ->Args({4})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
