#pragma once

// The calling thread's processor time for the raster benches: on a shared
// machine the wall clock would count the time other work took the core.

#include <benchmark/benchmark.h>
#include <time.h>

namespace gxbench {

inline double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs `ours()` and then `theirs()` every iteration and returns ours over
// theirs in the thread's processor time.
template <typename Ours, typename Theirs>
double ProcessorTimeRatio(benchmark::State& state, Ours&& ours, Theirs&& theirs) {
    double oursTime = 0.0, theirsTime = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        ours();
        const double middle = ThreadSeconds();
        theirs();
        theirsTime += ThreadSeconds() - middle;
        oursTime += middle - start;
    }
    return oursTime / theirsTime;
}

}  // namespace gxbench
