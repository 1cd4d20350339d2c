#include <benchmark/benchmark.h>

#include <vector>

#include <cstring>

#include "core/system/mem_util.h"
#include "peer_ratio.h"

namespace {

void BM_MemCopy(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    const auto misalignment = static_cast<size_t>(state.range(1));
    std::vector<uint8_t> source(size + 64, 0x5A);
    std::vector<uint8_t> destination(size + 64);
    for (auto _ : state) {
        MEM_copy(destination.data() + misalignment, source.data(), size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemCopy)->Args({4096, 0})->Args({4096, 2})->Args({4096, 1})->Args({65536, 0});

void BM_MemFill(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> destination(size + 64);
    for (auto _ : state) {
        MEM_fill(destination.data() + 3, 0xDEADBEEF, size);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemFill)->Arg(4096)->Arg(65536);

// MEM_copy and MEM_fill beside the C library's memcpy and memset on the same
// buffers: sizes from a few cache lines to 64 KiB, aligned and not.
void BM_MemCopyVsMemcpy(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    const auto misalignment = static_cast<size_t>(state.range(1));
    std::vector<uint8_t> source(size + 64, 0x5A);
    std::vector<uint8_t> destination(size + 64);
    uint8_t* to = destination.data() + misalignment;
    benchpeer::CompareWithPeer(
        state, "memcpy", 64,
        [&] {
            MEM_copy(to, source.data(), size);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memcpy(to, source.data(), static_cast<size_t>(size));
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * size * 64);
}
BENCHMARK(BM_MemCopyVsMemcpy)
    ->Args({256, 0})
    ->Args({4096, 0})
    ->Args({4096, 1})
    ->Args({4096, 2})
    ->Args({65536, 0});

void BM_MemFillVsMemset(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> destination(size + 64);
    uint8_t* to = destination.data() + 3;
    // A pattern of four equal bytes is what memset can do as well.
    const auto pattern = static_cast<uint32_t>(state.range(1));
    benchpeer::CompareWithPeer(
        state, "memset", 64,
        [&] {
            MEM_fill(to, pattern, size);
            benchmark::ClobberMemory();
        },
        [&] {
            std::memset(to, static_cast<uint8_t>(pattern), static_cast<size_t>(size));
            benchmark::ClobberMemory();
        });
    state.SetBytesProcessed(state.iterations() * size * 64);
}
BENCHMARK(BM_MemFillVsMemset)
    ->Args({256, 0})
    ->Args({4096, 0})
    ->Args({65536, 0})
    ->Args({4096, 0xDEADBEEF})
    ->Args({65536, 0xDEADBEEF});

void BM_MemCrc16(benchmark::State& state) {
    const auto size = static_cast<int32_t>(state.range(0));
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 31);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(MEM_crc16(data.data(), size, 0));
    }
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_MemCrc16)->Arg(4096);

}  // namespace
