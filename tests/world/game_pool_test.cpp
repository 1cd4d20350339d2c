// The game's cell pool on a booted machine: cells come from the "Nash"
// region, then from Gen_Mem1, and the game purge gives both back.

#include <gtest/gtest.h>

#include <vector>

#include "core/memory/Allocators.h"
#include "core/memory/FixedSizeAllocator.h"
#include "memory_fixture.h"
#include "world/cVKNash.h"

namespace {

tBoundBox Around(float x) {
    tBoundBox box;
    box.min = t4Vector(x - 10, 90, 90, 1.0f);
    box.max = t4Vector(x + 10, 110, 110, 1.0f);
    return box;
}

TEST(GameCellPool, CellsOverflowToTheHeapAndThePurgeFreesEverything) {
    memtest::runWithMemory([] {
        Memory::iSA& pool = fixedSizeAllocator_NashCellAllocator;
        nash::VKCellPool& cells = nash::GameCellPool();
        EXPECT_EQ(pool.poolBlockSize(), sizeof(nash::Cell));
        EXPECT_EQ(pool.blockCount(), 2048u);
        cells.init();
        cVKNash* hash = new cVKNash();
        nash::Node a;
        ASSERT_TRUE(hash->insert(nash::kNashInstance, &a, Around(100)));
        EXPECT_TRUE(pool.impl().inArray(hash->octant(0).m_root));

        // Use up the region; the next cells come from Gen_Mem1.
        std::vector<char*> taken;
        while (pool.impl().freeHead() != nullptr) {
            taken.push_back(pool.allocStep());
        }
        const uint32_t heapFree = Memory::generalAllocator_Mem1.getFreeSpace();
        nash::Node b;
        ASSERT_TRUE(hash->insert(nash::kNashInstance, &b, Around(1.0e6f)));
        EXPECT_GT(cells.overflowCount(), 0u);
        EXPECT_LT(Memory::generalAllocator_Mem1.getFreeSpace(), heapFree);
        for (char* block : taken) {
            pool.releaseStep(block);
        }

        // The purge frees the overflow cells and the region without a walk;
        // the next game load takes the region again.
        PurgeGameNash(hash, cells);
        EXPECT_EQ(hash, nullptr);
        EXPECT_EQ(cells.overflowCount(), 0u);
        EXPECT_FALSE(pool.isInitialised());
        cells.init();
        EXPECT_TRUE(pool.isInitialised());
        EXPECT_EQ(Memory::generalAllocator_Mem1.getFreeSpace(), heapFree);
        EXPECT_EQ(pool.getFreeSpace(), 2048u * sizeof(nash::Cell));
    });
}

}  // namespace
