#pragma once

// A benchmark that runs our code and a named peer on the same work, one after
// the other in every iteration, and reports how fast ours is beside it:
// the counter "vs_<peer>" is the peer's time over ours (2 means twice as
// fast, 0.5 half as fast). Each side runs `repeats` times per timing so that
// short operations are not drowned by the clock.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace benchpeer {

template <typename Ours, typename Peer>
void CompareWithPeer(benchmark::State& state, const std::string& peerName, int repeats, Ours ours,
                     Peer peer) {
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{};
    Clock::duration peerTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (int repeat = 0; repeat < repeats; ++repeat) {
            ours();
        }
        const auto middle = Clock::now();
        for (int repeat = 0; repeat < repeats; ++repeat) {
            peer();
        }
        const auto end = Clock::now();
        oursTime += middle - start;
        peerTime += end - middle;
    }
    const double oursSeconds = std::chrono::duration<double>(oursTime).count();
    const double peerSeconds = std::chrono::duration<double>(peerTime).count();
    state.counters["vs_" + peerName] = oursSeconds > 0 ? peerSeconds / oursSeconds : 0.0;
    state.counters["ours_ns"] =
        benchmark::Counter(oursSeconds * 1e9 / static_cast<double>(state.iterations() * repeats));
}

}  // namespace benchpeer
