// Small-block churn through the general heap and a pool, and consolidation of
// heaps holding many fast-bin chunks (done before every update, so it must
// stay far below a millisecond).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/GeneralAllocatorBase.h"
#include "peer_ratio.h"

namespace {

using Memory::tGeneralAllocatorBase;

struct Region {
    explicit Region(uint32_t length) : storage(new char[length + 32]), length(length) {
        auto address = reinterpret_cast<uintptr_t>(storage.get());
        data = storage.get() + ((32 - (address & 31)) & 31);
    }
    std::unique_ptr<char[]> storage;
    char* data;
    uint32_t length;
};

uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void BM_HeapSmallBlockChurn(benchmark::State& state) {
    Region region(24u << 20);
    tGeneralAllocatorBase heap;
    heap.setRegion(region.data, region.length);
    heap.init();
    std::vector<char*> live(1024, nullptr);
    uint32_t random = 12345;
    for (auto _ : state) {
        uint32_t slot = nextRandom(random) % live.size();
        heap.internalFree(live[slot]);
        live[slot] = heap.internalAlloc(nextRandom(random) % 240, false);
        benchmark::DoNotOptimize(live[slot]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HeapSmallBlockChurn);

// The same churn beside glibc's malloc and free: one fixed sequence of
// (slot, size) steps, run through both.
void BM_HeapChurnVsGlibc(benchmark::State& state) {
    struct Step {
        uint32_t slot;
        uint32_t size;
    };
    std::vector<Step> steps(4096);
    uint32_t random = 12345;
    for (Step& step : steps) {
        step.slot = nextRandom(random) % 1024;
        step.size = nextRandom(random) % 240;
    }
    Region region(24u << 20);
    tGeneralAllocatorBase heap;
    heap.setRegion(region.data, region.length);
    heap.init();
    std::vector<char*> ours(1024, nullptr);
    std::vector<void*> theirs(1024, nullptr);
    benchpeer::CompareWithPeer(
        state, "glibc", 1,
        [&] {
            for (const Step& step : steps) {
                heap.internalFree(ours[step.slot]);
                ours[step.slot] = heap.internalAlloc(step.size, false);
                benchmark::DoNotOptimize(ours[step.slot]);
            }
        },
        [&] {
            for (const Step& step : steps) {
                std::free(theirs[step.slot]);
                theirs[step.slot] = std::malloc(step.size);
                benchmark::DoNotOptimize(theirs[step.slot]);
            }
        });
    for (void* block : theirs) {
        std::free(block);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(steps.size()));
}
BENCHMARK(BM_HeapChurnVsGlibc);

void BM_PoolChurn(benchmark::State& state) {
    Region region(64 * 4000);
    Memory::tFSAI pool(64, 4000);
    pool.layOut(region.data);
    std::vector<char*> live(1024, nullptr);
    uint32_t random = 777;
    for (auto _ : state) {
        uint32_t slot = nextRandom(random) % live.size();
        if (live[slot] != nullptr) {
            pool.push(live[slot]);
        }
        live[slot] = pool.pop();
        benchmark::DoNotOptimize(live[slot]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PoolChurn);

// Both general heaps (24 and 64 MiB) with the given number of fast-bin
// chunks each, interleaved with blocks that stay in use so that only some of
// them can merge.
void BM_MallocConsolidate(benchmark::State& state) {
    const auto fastChunks = static_cast<int>(state.range(0));
    Region mem1(24u << 20);
    Region mem2(64u << 20);
    tGeneralAllocatorBase heaps[2];
    heaps[0].setRegion(mem1.data, mem1.length);
    heaps[1].setRegion(mem2.data, mem2.length);
    std::vector<char*> blocks(static_cast<size_t>(fastChunks) * 2);
    uint32_t random = 4242;
    for (auto _ : state) {
        state.PauseTiming();
        for (tGeneralAllocatorBase& heap : heaps) {
            heap.init();
            for (char*& block : blocks) {
                block = heap.internalAlloc(nextRandom(random) % 56, false);
            }
            for (size_t i = 0; i < blocks.size(); ++i) {
                // Free runs of neighbours as well as isolated blocks.
                if (i % 3 != 2) {
                    heap.internalFree(blocks[i]);
                }
            }
        }
        state.ResumeTiming();
        heaps[0].mallocConsolidate();
        heaps[1].mallocConsolidate();
    }
}
BENCHMARK(BM_MallocConsolidate)->Arg(500)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
