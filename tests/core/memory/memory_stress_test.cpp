// Several threads allocate and release through every entry point at once,
// with the consistency checks after every step; now and then a thread gives
// up the CPU while it holds the memory lock, so the others queue on it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "core/memory/Allocators.h"
#include "core/memory/MemoryLock.h"
#include "core/memory/MemorySystem.h"
#include "memory_fixture.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using Memory::generalAllocator_Mem1;
using Memory::generalAllocator_Mem2;

// A small generator of our own: the same sequence on every run.
class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed * 2654435761u + 1) {}
    uint32_t next() {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }
    uint32_t below(uint32_t limit) { return next() % limit; }

private:
    uint32_t m_state;
};

struct Block {
    unsigned char* p;
    unsigned long size;
    unsigned char tag;
    bool array;
};

void* allocateRandomly(Random& random, unsigned long& size, bool& array) {
    static const unsigned long kSizes[] = {0,   1,   8,   15,  16,  33,  48,   60,   64,    72,
                                           100, 250, 256, 431, 575, 576, 1000, 3000, 20000, 150000};
    size = kSizes[random.below(sizeof kSizes / sizeof kSizes[0])] + random.below(8);
    int flags = 0;
    if (random.below(3) == 0) {
        flags |= 0x4000;
    }
    if (random.below(6) == 0) {
        flags |= 0x100;
    }
    if (random.below(4) == 0) {
        flags |= static_cast<int>(random.below(8) << 29);
    }
    array = false;
    switch (random.below(5)) {
        case 0:
            return vkNew(size, flags);
        case 1:
            array = true;
            return operator new[](size, flags);
        case 2:
            return operator new(size, flags, 1 << random.below(9));
        case 3: {
            array = true;
            int alignment = 1 << (random.below(6) + 2);
            return operator new[](size, flags, alignment, static_cast<int>(random.below(24)));
        }
        default:
            return operator new(size, flags | 0x8, 16 << random.below(4));
    }
}

// How often a thread holding the memory lock found others waiting for it.
std::atomic<int> gWaitersSeen{0};

// Holds the memory lock across a yield: the other threads run, reach an
// allocation and wait on the lock until this one lets go. The allocation
// inside takes the lock again (it is recursive).
void holdTheLockAcrossAYield() {
    Memory::tRealMutex hold;
    void* inside = vkNew(64, 0);
    ASSERT_NE(inside, nullptr);
    OSYieldThread();
    if (Memory::tRealMutex::m_mutexData.queue.head != nullptr) {
        ++gWaitersSeen;
    }
    vkSlowDelete(inside);
}

void churn(uint32_t seed, int steps) {
    Random random(seed);
    std::vector<Block> live;
    for (int step = 0; step < steps; ++step) {
        if (live.size() < 40 && random.below(3) != 0) {
            Block block{};
            block.p =
                static_cast<unsigned char*>(allocateRandomly(random, block.size, block.array));
            ASSERT_NE(block.p, nullptr);
            block.tag = static_cast<unsigned char>(random.next());
            std::memset(block.p, block.tag, block.size);
            live.push_back(block);
        } else if (!live.empty()) {
            size_t index = random.below(static_cast<uint32_t>(live.size()));
            Block block = live[index];
            live[index] = live.back();
            live.pop_back();
            // Nobody else wrote into the block while it was held.
            for (unsigned long i = 0; i < block.size; ++i) {
                ASSERT_EQ(block.p[i], block.tag) << "seed " << seed << " step " << step;
            }
            if (block.array) {
                delete[] block.p;
            } else {
                vkSlowDelete(block.p);
            }
        }
        vkValidateMemory();
        if (step % 3 == 0) {
            OSYieldThread();
        }
        if (step % 20 == 10) {
            holdTheLockAcrossAYield();
        }
    }
    for (const Block& block : live) {
        vkSlowDelete(block.p);
    }
}

TEST(MemoryStress, ThreadsShareTheHeapsAndPoolsUnderTheLock) {
    memtest::ReportRecorder recorder;
    int code = support::RunOnMachine([&] {
        memtest::startMemorySystem();
        auto freeSpaces = [] {
            std::vector<uint32_t> spaces;
            for (int i = 0; i < Memory::kAllocatorCount; ++i) {
                spaces.push_back(Memory::allAllocators()[i]->getFreeSpace());
            }
            return spaces;
        };
        const std::vector<uint32_t> start = freeSpaces();
        gWaitersSeen = 0;

        std::vector<std::unique_ptr<support::TestThread>> threads;
        for (uint32_t t = 0; t < 4; ++t) {
            threads.push_back(support::CreateTestThread(16, [t] { churn(t + 1, 400); }));
        }
        churn(99, 400);
        for (auto& thread : threads) {
            OSJoinThread(&thread->thread, nullptr);
        }
        {
            Memory::tRealMutex lock;
            generalAllocator_Mem1.heap().mallocConsolidate();
            generalAllocator_Mem2.heap().mallocConsolidate();
        }
        vkValidateMemory();
        EXPECT_EQ(freeSpaces(), start);
        EXPECT_GT(gWaitersSeen.load(), 0) << "threads really queued on the memory lock";
        EXPECT_EQ(Memory::tRealMutex::m_mutexData.thread, nullptr) << "nobody holds it at the end";
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(recorder.corruptions().empty()) << recorder.corruptions().front();
}

}  // namespace
