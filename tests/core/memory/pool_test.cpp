// Fixed-size pools: order of blocks, reuse, overflow to Gen_Mem1, typed
// allocation and the pool queries.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"
#include "memory_fixture.h"
#include "support/machine.h"

namespace {

using Memory::generalAllocator_Mem1;
using memtest::isAligned;
using memtest::ownerOf;
using memtest::runWithMemory;

TEST(FixedSizePool, BlocksComeInOrderAndAReleasedBlockIsReusedFirst) {
    runWithMemory([] {
        Memory::iSA& pool = fixedSizeAllocator_VK_96;
        const char* array = pool.virtualGetMemoryStartAddress();
        char* first = pool.allocStep();
        char* second = pool.allocStep();
        EXPECT_EQ(first, array);
        EXPECT_EQ(second, array + 96);
        EXPECT_TRUE(isAligned(first, 32));
        pool.releaseStep(first);
        EXPECT_EQ(pool.allocStep(), first);
        pool.releaseStep(second);
        pool.releaseStep(first);
    });
}

TEST(FixedSizePool, ReleasedBlockKeepsAllButItsLastFourBytes) {
    runWithMemory([] {
        char* block = static_cast<char*>(vkNew(64, 0));
        ASSERT_EQ(ownerOf(block), &fixedSizeAllocator_VK_64);
        std::memset(block, 0x77, 64);
        vkSlowDelete(block);
        for (int i = 0; i < 60; ++i) {
            ASSERT_EQ(static_cast<unsigned char>(block[i]), 0x77) << i;
        }
        bool linkWritten = false;
        for (int i = 60; i < 64; ++i) {
            linkWritten = linkWritten || static_cast<unsigned char>(block[i]) != 0x77;
        }
        EXPECT_TRUE(linkWritten);
    });
}

TEST(FixedSizePool, ExhaustedPoolOverflowsToGenMem1AndTakesItBack) {
    runWithMemory([] {
        Memory::iSA& pool = fixedSizeAllocator_VK_48;
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < pool.blockCount(); ++i) {
            blocks.push_back(vkNew(48, 0));
            ASSERT_EQ(ownerOf(blocks.back()), &pool);
        }
        EXPECT_EQ(pool.getFreeSpace(), 0u);
        EXPECT_EQ(pool.virtualGetLargestContiguousBlockSize(), 0u);
        const uint32_t genFree = generalAllocator_Mem1.getFreeSpace();
        void* overflow = vkNew(48, 0);
        ASSERT_NE(overflow, nullptr);
        EXPECT_EQ(ownerOf(overflow), &generalAllocator_Mem1);
        EXPECT_TRUE(isAligned(overflow, 64));
        EXPECT_LT(generalAllocator_Mem1.getFreeSpace(), genFree);
        vkSlowDelete(overflow);
        EXPECT_EQ(pool.getFreeSpace(), 0u);  // the free list is unchanged
        EXPECT_EQ(generalAllocator_Mem1.getFreeSpace(), genFree);
        for (void* block : blocks) {
            vkSlowDelete(block);
        }
        EXPECT_EQ(pool.getFreeSpace(), 48u * 1400u);
    });
}

TEST(FixedSizePool, TypedAllocation) {
    runWithMemory([] {
        EXPECT_EQ(vkNew(33, 0, fixedSizeAllocator_VK_32), nullptr);

        void* cell = vkNew(100, 0, fixedSizeAllocator_NashCellAllocator);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(ownerOf(cell), &generalAllocator_Mem1);
        EXPECT_TRUE(isAligned(cell, 64));
        vkDelete(cell, fixedSizeAllocator_NashCellAllocator);

        void* small = vkNew(40, 0, fixedSizeAllocator_NashCellAllocator);
        EXPECT_EQ(ownerOf(small), &fixedSizeAllocator_NashCellAllocator);
        vkDelete(small, fixedSizeAllocator_NashCellAllocator);

        // Zeroing covers the requested bytes of a dirty block.
        auto* dirty = static_cast<unsigned char*>(vkNew(32, 0, fixedSizeAllocator_VK_32));
        std::memset(dirty, 0x5A, 32);
        vkDelete(dirty, fixedSizeAllocator_VK_32);
        auto* zeroed = static_cast<unsigned char*>(vkNew(16, 0x2000000, fixedSizeAllocator_VK_32));
        ASSERT_EQ(zeroed, dirty);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(zeroed[i], 0);
        }
        EXPECT_EQ(zeroed[16], 0x5A);
        vkDelete(zeroed, fixedSizeAllocator_VK_32);

        vkDelete(nullptr, fixedSizeAllocator_VK_32);
        // A block that never came from the pool goes to the parent heap.
        void* foreign = vkNew(3000, 0);
        vkDelete(foreign, fixedSizeAllocator_VK_256);
        EXPECT_EQ(fixedSizeAllocator_VK_256.getFreeSpace(), 256u * 1000u);
    });
}

TEST(FixedSizePool, FreeSpaceAndQueries) {
    runWithMemory([] {
        EXPECT_EQ(fixedSizeAllocator_VK_8.getFreeSpace(), 4800u);
        EXPECT_EQ(fixedSizeAllocator_VK_8.virtualGetLargestContiguousBlockSize(), 8u);
        EXPECT_EQ(fixedSizeAllocator_VK_8.blockSize(nullptr), 8u);

        // A pool made after start-up: nothing until it is initialised.
        Memory::iSA local(generalAllocator_Mem1, "Local", 32, 10, Memory::eLockPolicy::kRealMutex);
        EXPECT_EQ(local.getFreeSpace(), 0u);
        EXPECT_EQ(local.blockSize(nullptr), 0u);
        EXPECT_EQ(local.virtualGetTotalMemorySize(), 0u);
        local.initAllocator();
        EXPECT_EQ(local.getFreeSpace(), 320u);
        char* block = local.allocStep();
        EXPECT_EQ(ownerOf(block), &local);
        local.releaseStep(block);
        local.purgeAllocator();
        EXPECT_EQ(local.getFreeSpace(), 0u);
        EXPECT_NE(ownerOf(block), &local);
    });
}

TEST(FixedSizePool, GetEndsOfTheThirdBlock) {
    runWithMemory([] {
        Memory::iSA& pool = fixedSizeAllocator_VK_96;
        const char* third = pool.virtualGetMemoryStartAddress() + 2 * 96;
        for (int offset : {0, 1, 50, 95}) {
            const char* begin = nullptr;
            const char* end = nullptr;
            EXPECT_EQ(pool.getEnds(third + offset, begin, end), 0);
            EXPECT_EQ(begin, third);
            EXPECT_EQ(end, third + 96);
        }
        char* blocks[3];
        for (char*& b : blocks) {
            b = pool.allocStep();
        }
        const char* begin = nullptr;
        const char* end = nullptr;
        EXPECT_EQ(pool.getEnds(third + 10, begin, end), 1);
        EXPECT_EQ(begin, third);
        for (char* b : blocks) {
            pool.releaseStep(b);
        }
    });
}

TEST(FixedSizePool, ChainMovesOnWhenAPoolAndGenMem1AreBothExhausted) {
    memtest::ReportRecorder recorder;
    support::RunOnMachine([&] {
        memtest::startMemorySystem();
        std::vector<void*> held;
        // Empty the 16-byte pool, then fill Gen_Mem1 to the last byte.
        for (uint32_t i = 0; i < fixedSizeAllocator_VK_16.blockCount(); ++i) {
            held.push_back(fixedSizeAllocator_VK_16.allocStep());
        }
        std::vector<char*> fill;
        for (uint32_t size = 1u << 22; size >= 8; size /= 2) {
            while (char* p = generalAllocator_Mem1.allocate(size, 8, 0)) {
                fill.push_back(p);
            }
        }
        recorder.clear();
        void* p = vkNew(16, 0);
        EXPECT_EQ(ownerOf(p), &fixedSizeAllocator_VK_32);
        EXPECT_EQ(recorder.reportsAtLevel(2), 1);  // the 16-byte pool's overflow request
        held.push_back(p);

        // Empty every pool: a request then reports once for each pool and
        // once for the heap, and fails.
        Memory::iSA* const* chain = Memory::poolChain();
        for (int i = 0; i < Memory::kPoolChainLength; ++i) {
            while (chain[i]->getFreeSpace() != 0) {
                held.push_back(chain[i]->allocStep());
            }
        }
        recorder.clear();
        EXPECT_EQ(vkNew(16, 0x2000000), nullptr);
        EXPECT_EQ(recorder.reportsAtLevel(2), 12);  // eleven pools from 16 bytes up, then the heap
        for (void* block : held) {
            vkSlowDelete(block);
        }
        for (char* block : fill) {
            vkSlowDelete(block);
        }
        vkValidateMemory();
    });
    EXPECT_TRUE(recorder.corruptions().empty());
}

}  // namespace
