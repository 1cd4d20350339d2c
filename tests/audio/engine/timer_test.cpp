// Intrusive lists, collections, the two-stage timer manager and the
// hardware timers.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/HwTimerManager.h"
#include "audio/engine/System.h"
#include "audio/engine/TimerManager.h"
#include "engine_fixture.h"

namespace {

using namespace qz::audio::core;
using enginetest::TestAllocator;
using enginetest::WithSystem;

struct Counter {
    int calls = 0;
    TimerHandle handle;
    bool removeSelf = false;
    TimerManager* manager = nullptr;
    std::vector<int>* order = nullptr;
    int id = 0;
};

void Count(void* context, float) {
    auto* counter = static_cast<Counter*>(context);
    ++counter->calls;
    if (counter->order != nullptr) {
        counter->order->push_back(counter->id);
    }
    if (counter->removeSelf) {
        counter->manager->RemoveTimer(&counter->handle);
    }
}

TEST(AudioLists, QueueAndStackKeepTheirEnds) {
    ListNode a, b, c;
    ListQueue queue;
    queue.Append(&a);
    queue.Append(&b);
    queue.Push(&c);
    EXPECT_EQ(queue.GetCount(), 3u);
    EXPECT_EQ(queue.Pop(), &c);
    EXPECT_EQ(queue.Pop(), &a);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.mpTail, nullptr);

    ListDNode x, y, z;
    ListDStack stack;
    stack.Push(&x);
    stack.Push(&y);
    stack.Push(&z);
    stack.Remove(&z);  // the head
    EXPECT_EQ(stack.GetHead(), &y);
    stack.Remove(&x);  // the tail
    EXPECT_EQ(y.mpNext, nullptr);
    stack.Remove(&y);
    EXPECT_TRUE(stack.IsEmpty());
}

TEST(AudioTimers, SelfRemovingTimerRunsOnceAndFreesItsNode) {
    WithSystem([](System* system, TestAllocator&) {
        TimerManager& timers = system->mTimerManager;
        Counter counter;
        counter.removeSelf = true;
        counter.manager = &timers;
        ASSERT_EQ(timers.AddTimer(&counter.handle, &Count, &counter, "once",
                                  kTimerStageAfterCommands, kTimerVisible),
                  0);
        EXPECT_EQ(counter.handle.mStage, kTimerStageAfterCommands);
        system->ExecuteCommands();
        system->ExecuteCommands();
        EXPECT_EQ(counter.calls, 1);
        EXPECT_EQ(counter.handle.mStage, kTimerStageNotRegistered);
        EXPECT_EQ(timers.mCollections[1].mItemCount, 0u);
        EXPECT_EQ(timers.mCollections[1].GetNodes(), nullptr) << "node back on the free list";
    });
}

struct Adder {
    TimerManager* manager;
    Counter* added;
    bool done = false;
};

void AddAnother(void* context, float) {
    auto* adder = static_cast<Adder*>(context);
    if (!adder->done) {
        adder->done = true;
        adder->manager->AddTimer(&adder->added->handle, &Count, adder->added, "added",
                                 kTimerStageAfterCommands, kTimerVisible);
    }
}

TEST(AudioTimers, TimerAddedDuringACallbackRunsFirstInTheNextPass) {
    WithSystem([](System* system, TestAllocator&) {
        TimerManager& timers = system->mTimerManager;
        std::vector<int> order;
        Counter older;
        older.order = &order;
        older.id = 1;
        Counter added;
        added.order = &order;
        added.id = 2;
        Adder adder{&timers, &added};
        TimerHandle adderHandle;
        timers.AddTimer(&older.handle, &Count, &older, "older", kTimerStageAfterCommands,
                        kTimerVisible);
        timers.AddTimer(&adderHandle, &AddAnother, &adder, "adder", kTimerStageAfterCommands,
                        kTimerVisible);
        system->ExecuteCommands();
        EXPECT_EQ(order, (std::vector<int>{1})) << "not in the pass that added it";
        system->ExecuteCommands();
        EXPECT_EQ(order, (std::vector<int>{1, 2, 1}));
        timers.RemoveTimer(&older.handle);
        timers.RemoveTimer(&added.handle);
        timers.RemoveTimer(&adderHandle);
    });
}

TEST(AudioTimers, SeventyFiveTimersGrowThenDefragmentFreesTheFirstBlock) {
    WithSystem([](System* system, TestAllocator& allocator) {
        TimerManager& timers = system->mTimerManager;
        std::vector<Counter> counters(75);
        for (Counter& counter : counters) {
            ASSERT_EQ(timers.AddTimer(&counter.handle, &Count, &counter, "t",
                                      kTimerStageBeforeCommands, kTimerHidden),
                      0);
        }
        Collection& collection = timers.mCollections[0];
        ASSERT_EQ(collection.mBlocks.GetCount(), 2u);
        EXPECT_EQ(static_cast<Collection::NodeBlock*>(collection.mBlocks.mpHead)->mNodeCount, 74u);
        EXPECT_EQ(static_cast<Collection::NodeBlock*>(collection.mBlocks.mpTail)->mNodeCount, 149u);
        EXPECT_EQ(collection.mCapacity, 223u);

        for (int i = 0; i < 74; ++i) {
            timers.RemoveTimer(&counters[static_cast<size_t>(i)].handle);
        }
        const size_t live = allocator.mLive.size();
        EXPECT_EQ(collection.Defragment(), 1);
        EXPECT_EQ(allocator.mLive.size(), live - 1);
        EXPECT_EQ(collection.mBlocks.GetCount(), 1u);
        EXPECT_EQ(collection.mCapacity, 149u);
        EXPECT_EQ(collection.Defragment(), 0) << "the only block stays";

        system->ExecuteCommands();
        EXPECT_EQ(counters[74].calls, 1);
        EXPECT_EQ(counters[0].calls, 0);
        timers.RemoveTimer(&counters[74].handle);
    });
}

TEST(AudioTimers, DefragmentMovesLiveItemsOutOfTheOldestBlock) {
    WithSystem([](System* system, TestAllocator&) {
        TimerManager& timers = system->mTimerManager;
        std::vector<Counter> counters(80);
        for (Counter& counter : counters) {
            timers.AddTimer(&counter.handle, &Count, &counter, "t", kTimerStageAfterCommands,
                            kTimerHidden);
        }
        // Keep two timers of the first block alive; the second block has
        // room for them.
        for (size_t i = 2; i < 80; ++i) {
            timers.RemoveTimer(&counters[i].handle);
        }
        Collection& collection = timers.mCollections[1];
        EXPECT_EQ(collection.Defragment(), 1);
        EXPECT_EQ(collection.mItemCount, 2u);
        system->ExecuteCommands();
        EXPECT_EQ(counters[0].calls, 1);
        EXPECT_EQ(counters[1].calls, 1);
        timers.RemoveTimer(&counters[0].handle);
        timers.RemoveTimer(&counters[1].handle);
    });
}

TEST(AudioTimers, FailedBlockAllocationLeavesTheHandleUnregistered) {
    WithSystem([](System* system, TestAllocator& allocator) {
        allocator.mFailName = "qz::audio::core::Collection: NodeBlock";
        Counter counter;
        EXPECT_EQ(system->mTimerManager.AddTimer(&counter.handle, &Count, &counter, "t",
                                                 kTimerStageAfterCommands, kTimerHidden),
                  1);
        EXPECT_EQ(counter.handle.mStage, kTimerStageNotRegistered);
        EXPECT_EQ(counter.handle.mpNode, nullptr);
        allocator.mFailName.clear();
    });
}

TEST(AudioTimers, HardwareTimerRunsEveryPeriodCalls) {
    WithSystem([](System*, TestAllocator&) {
        HwTimerManager timers;
        Counter sixth;
        Counter every;
        HwTimerHandle sixthHandle;
        HwTimerHandle everyHandle;
        ASSERT_EQ(timers.AddTimer(&sixthHandle, &Count, &sixth, "sixth", 6), 0);
        ASSERT_EQ(timers.AddTimer(&everyHandle, &Count, &every, "every", 1), 0);
        for (int i = 0; i < 18; ++i) {
            timers.ExecuteTimers();
        }
        EXPECT_EQ(sixth.calls, 3);
        EXPECT_EQ(every.calls, 18);
        timers.RemoveTimer(&sixthHandle);
        timers.RemoveTimer(&everyHandle);
        timers.Release();
    });
}

}  // namespace
