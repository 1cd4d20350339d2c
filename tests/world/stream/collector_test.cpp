// The deferred-free collector: three renders of grace, 200 entries a render,
// markers across the counter's wrap, and a ring that grows instead of freeing
// young blocks.

#include <gtest/gtest.h>

#include <vector>

#include "world/stream/cGarbageCollector.h"

namespace {

// Checks when a deferred-free queue lets go of its blocks, by recording the ids that reach onFree.
// Blocks are added by address between renders, the first add after a render also places a marker
// stamped with the frame counter, and a later render frees what lies behind a marker that is old
// enough. onFree reads the block itself, so a block has to stay alive until it is freed or purged.
// init comes before the first add.
struct Block {
    int id;
};

class CountingCollector final : public cGarbageCollector<2048, Block> {
public:
    // Purging here, while the object is still a CountingCollector, lets the virtual call reach
    // this onFree and leaves m_freed alive to record into. From the base destructor neither would
    // hold.
    ~CountingCollector() override { purge(); }
    std::vector<int> m_freed;

protected:
    void onFree(Block* block) override { m_freed.push_back(block->id); }
};

TEST(GarbageCollector, BlocksOfOneUpdateSurviveTwoRendersAndGoOnTheThird) {
    CountingCollector collector;
    collector.init();
    std::vector<Block> blocks{{1}, {2}, {3}};
    for (Block& block : blocks) {
        collector.add(&block);
    }
    collector.render();
    collector.render();
    EXPECT_TRUE(collector.m_freed.empty());
    collector.render();
    EXPECT_EQ(collector.m_freed, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(collector.size(), 0u);
}

TEST(GarbageCollector, LaterBatchesWaitForTheirOwnThirdRender) {
    CountingCollector collector;
    collector.init();
    Block first{1}, second{2};
    collector.add(&first);
    collector.render();
    collector.add(&second);
    collector.render();
    // Counting from the first add, the counter now stands at 3: the first marker, placed at 0, has
    // age 3, and the second, placed at 1, has age 2.
    collector.render();
    EXPECT_EQ(collector.m_freed, (std::vector<int>{1}));
    collector.render();
    EXPECT_EQ(collector.m_freed, (std::vector<int>{1, 2}));
}

TEST(GarbageCollector, NullTakesNoSlotAndPlacesNoMarker) {
    // Outlives the collector, which frees the block it still holds at its end.
    Block block{7};
    CountingCollector collector;
    collector.init();
    collector.add(nullptr);
    EXPECT_EQ(collector.size(), 0u);
    collector.add(&block);
    EXPECT_EQ(collector.size(), 2u) << "the marker and the block";
}

TEST(GarbageCollector, TwoHundredEntriesARenderCountingTheMarker) {
    CountingCollector collector;
    collector.init();
    // Sized once and not resized, because the collector holds the addresses of its elements.
    std::vector<Block> blocks(250);
    for (int i = 0; i < 250; ++i) {
        blocks[size_t(i)].id = i;
        collector.add(&blocks[size_t(i)]);
    }
    collector.render();
    collector.render();
    collector.render();
    // The queue holds 251 entries. The third render spends its 200 on the marker and 199 blocks,
    // and the fourth takes the remaining 51.
    EXPECT_EQ(collector.m_freed.size(), 199u);
    collector.render();
    EXPECT_EQ(collector.m_freed.size(), 250u);
    EXPECT_EQ(collector.m_freed.back(), 249);
}

TEST(GarbageCollector, AYoungMarkerAcrossTheCounterWrapIsNotFreed) {
    CountingCollector collector;
    collector.init();
    collector.setFrameCounter(CountingCollector::kFrameWrap - 1);
    Block block{5};
    collector.add(&block);  // marker stamped 268,435,454
    collector.render();     // counter wraps to 0: age 1
    EXPECT_EQ(collector.frameCounter(), 0u);
    collector.render();  // age 2
    EXPECT_TRUE(collector.m_freed.empty());
    collector.render();  // age 3
    EXPECT_EQ(collector.m_freed, (std::vector<int>{5}));
}

TEST(GarbageCollector, ThreeThousandBlocksInFlightAreNeverFreedEarly) {
    CountingCollector collector;
    collector.init();
    std::vector<Block> blocks(3000);
    for (int i = 0; i < 3000; ++i) {
        blocks[size_t(i)].id = i;
        collector.add(&blocks[size_t(i)]);
    }
    EXPECT_EQ(collector.size(), 3001u);
    EXPECT_GE(collector.capacity(), 3001u);
    EXPECT_TRUE(collector.m_freed.empty()) << "a full ring grows instead";
    collector.render();
    collector.render();
    EXPECT_TRUE(collector.m_freed.empty());
    // With the marker there are 3,001 entries at 200 a render, which takes 16 renders from the
    // third one on, so 20 leave some to spare.
    for (int render = 0; render < 20; ++render) {
        collector.render();
    }
    ASSERT_EQ(collector.m_freed.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(collector.m_freed[size_t(i)], i) << "oldest first";
    }
}

TEST(GarbageCollector, PurgeFreesEverythingAtOnce) {
    CountingCollector collector;
    collector.init();
    Block a{1}, b{2};
    collector.add(&a);
    collector.render();
    collector.add(&b);
    // The first block has age 1 and the second age 0, so neither could go by render yet.
    collector.purge();
    EXPECT_EQ(collector.m_freed, (std::vector<int>{1, 2}));
    EXPECT_EQ(collector.size(), 0u);
}

}  // namespace
