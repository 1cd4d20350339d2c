#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/machine.h"
#include "rvl/mem.h"

namespace {

constexpr uint32_t kArenaSize = 1 << 20;

class ExpHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        arena_.assign(kArenaSize + 64, 0);
        // An arena whose start is not aligned, as arena bounds need not be.
        heap_ = MEMCreateExpHeapEx(arena_.data() + 4, kArenaSize, 0);
        ASSERT_NE(heap_, MEM_HEAP_INVALID_HANDLE);
        initial_ = MEMGetAllocatableSizeForExpHeapEx(heap_, 4);
    }

    bool InArena(const void* pointer, uint32_t size) const {
        const auto* byte = static_cast<const uint8_t*>(pointer);
        return byte >= arena_.data() + 4 && byte + size <= arena_.data() + 4 + kArenaSize;
    }

    std::vector<uint8_t> arena_;
    MEMHeapHandle heap_ = MEM_HEAP_INVALID_HANDLE;
    uint32_t initial_ = 0;
};

// The memory system's start-up: ask for the allocatable size and take it whole.
TEST_F(ExpHeapTest, TheWholeAllocatableSizeCanBeTakenAndGivenBack) {
    EXPECT_GT(initial_, kArenaSize - 256);
    EXPECT_EQ(initial_ % MEM_EXP_HEAP_MIN_ALIGNMENT, 0u);
    void* block = MEMAllocFromExpHeapEx(heap_, initial_, 4);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(InArena(block, initial_));
    std::memset(block, 0xAB, initial_);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap_, 4), 0u);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap_, 16, 4), nullptr);
    MEMFreeToExpHeap(heap_, block);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap_, 4), initial_);
    EXPECT_EQ(MEMDestroyExpHeap(heap_), arena_.data() + 4);
}

TEST_F(ExpHeapTest, BlocksHonourTheirAlignmentFromBottomAndTop) {
    const int32_t alignments[] = {4, 8, 16, 32, 64, 256, 4096, -4, -32, -4096};
    std::vector<void*> blocks;
    for (const int32_t alignment : alignments) {
        void* block = MEMAllocFromExpHeapEx(heap_, 100, alignment);
        ASSERT_NE(block, nullptr) << alignment;
        const auto magnitude = static_cast<uintptr_t>(std::max(alignment, -alignment));
        const uintptr_t expected = std::max<uintptr_t>(magnitude, MEM_EXP_HEAP_MIN_ALIGNMENT);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % expected, 0u) << alignment;
        EXPECT_TRUE(InArena(block, 100)) << alignment;
        blocks.push_back(block);
    }
    // Top blocks lie above every bottom block, each lower than the one before.
    EXPECT_GT(blocks[7], blocks[6]);
    EXPECT_LT(blocks[8], blocks[7]);
    EXPECT_LT(blocks[9], blocks[8]);
    for (void* block : blocks) {
        MEMFreeToExpHeap(heap_, block);
    }
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap_, 4), initial_);
}

TEST_F(ExpHeapTest, FreedNeighboursMergeBackIntoOneRange) {
    void* a = MEMAllocFromExpHeapEx(heap_, 1000, 4);
    void* b = MEMAllocFromExpHeapEx(heap_, 2000, 4);
    void* c = MEMAllocFromExpHeapEx(heap_, 3000, 4);
    ASSERT_TRUE(a && b && c);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    MEMFreeToExpHeap(heap_, b);
    // The gap left by b is reused first from the bottom.
    void* again = MEMAllocFromExpHeapEx(heap_, 1500, 4);
    EXPECT_EQ(again, b);
    MEMFreeToExpHeap(heap_, again);
    MEMFreeToExpHeap(heap_, a);
    MEMFreeToExpHeap(heap_, c);
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap_, 4), initial_);
    MEMFreeToExpHeap(heap_, nullptr);
}

TEST_F(ExpHeapTest, RequestsThatDoNotFitFail) {
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap_, initial_ + 16, 4), nullptr);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap_, 0xFFFFFFFFu, 4), nullptr);
    EXPECT_EQ(MEMAllocFromExpHeapEx(heap_, 0xFFFFFFFFu, -4), nullptr);
    uint8_t tiny[32];
    EXPECT_EQ(MEMCreateExpHeapEx(tiny, sizeof(tiny), 0), MEM_HEAP_INVALID_HANDLE);
    EXPECT_EQ(MEMCreateExpHeapEx(nullptr, 4096, 0), MEM_HEAP_INVALID_HANDLE);
}

// Random allocations and frees against a record of the live blocks: blocks
// never overlap, keep their contents, and everything freed merges back.
TEST_F(ExpHeapTest, RandomTrafficKeepsBlocksApartAndIntact) {
    struct Live {
        uint8_t* block;
        uint32_t size;
        uint8_t fill;
    };
    std::vector<Live> live;
    uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    const int32_t alignments[] = {4, 32, 128, -4, -32, -512};
    for (int step = 0; step < 4000; ++step) {
        if (live.empty() || next() % 3 != 0) {
            const uint32_t size = next() % 5000;
            const int32_t alignment = alignments[next() % std::size(alignments)];
            auto* block = static_cast<uint8_t*>(MEMAllocFromExpHeapEx(heap_, size, alignment));
            if (block == nullptr) {
                continue;
            }
            ASSERT_TRUE(InArena(block, size));
            for (const Live& other : live) {
                ASSERT_TRUE(block + size <= other.block || other.block + other.size <= block)
                    << "overlap at step " << step;
            }
            const auto fill = static_cast<uint8_t>(step);
            std::memset(block, fill, size);
            live.push_back(Live{block, size, fill});
        } else {
            const size_t index = next() % live.size();
            const Live victim = live[index];
            for (uint32_t i = 0; i < victim.size; ++i) {
                ASSERT_EQ(victim.block[i], victim.fill) << "corrupted at step " << step;
            }
            MEMFreeToExpHeap(heap_, victim.block);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        }
    }
    for (const Live& remaining : live) {
        MEMFreeToExpHeap(heap_, remaining.block);
    }
    EXPECT_EQ(MEMGetAllocatableSizeForExpHeapEx(heap_, 4), initial_);
}

TEST_F(ExpHeapTest, MisuseStopsTheProgram) {
    void* block = MEMAllocFromExpHeapEx(heap_, 64, 4);
    MEMFreeToExpHeap(heap_, block);
    EXPECT_DEATH(MEMFreeToExpHeap(heap_, block), "not in use");
    EXPECT_DEATH(MEMFreeToExpHeap(heap_, arena_.data()), "not in this heap");
    EXPECT_DEATH(MEMAllocFromExpHeapEx(heap_, 64, 3), "power of two");
    EXPECT_DEATH(MEMAllocFromExpHeapEx(heap_, 64, 0), "power of two");
    int notAHeap = 0;
    EXPECT_DEATH(MEMAllocFromExpHeapEx(reinterpret_cast<MEMHeapHandle>(&notAHeap), 64, 4),
                 "not an expanded heap");
}

TEST_F(ExpHeapTest, MisuseOnARunningMachineEndsTheRun) {
    static MEMHeapHandle heap;
    heap = heap_;
    const int code = host::Run(host::MachineConfig{}, [] {
        void* block = MEMAllocFromExpHeapEx(heap, 64, 4);
        MEMFreeToExpHeap(heap, block);
        MEMFreeToExpHeap(heap, block);
        return 0;
    });
    EXPECT_EQ(code, host::kExitHostError);
}

}  // namespace
