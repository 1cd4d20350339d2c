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

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>

#include "gx/raster_workers.h"

namespace {

constexpr int kJobs = 60000;
constexpr int kPerPrimitive = 6;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void Fill(gx::RasterJob& job, int n) {
    for (int k = 0; k < 3; ++k) {
        job.v[k].x = static_cast<float>(n % 640);
        job.v[k].y = static_cast<float>(k);
    }
    job.draw = nullptr;
    job.efb = nullptr;
    job.task = nullptr;
    job.top = 1;  // no rows: every thread passes it by
    job.bottom = 0;
    job.count = false;
}

double Run(gx::RasterWorkers& workers, bool peer) {
    const double start = ThreadSeconds();
    for (int n = 0; n < kJobs; ++n) {
        if (peer) {
            gx::RasterJob job;
            Fill(job, n);
            workers.Submit(job);
        } else {
            Fill(workers.NextJob(), n);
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
