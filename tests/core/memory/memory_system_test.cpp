// Routing of the engine's allocation entry points, fills, release by address
// and the allocator tree, on a booted machine.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"
#include "memory_fixture.h"
#include "support/machine.h"

namespace {

using Memory::generalAllocator_Mem1;
using Memory::generalAllocator_Mem2;
using Memory::systemAllocator_Mem1;
using Memory::systemAllocator_Mem2;
using memtest::isAligned;
using memtest::ownerOf;
using memtest::runWithMemory;

TEST(MemorySystem, AllocatorTreeTakesTheArenasWhole) {
    runWithMemory([] {
        // Pre-order: Sys_Mem1, Gen_Mem1, its pools in construction order.
        EXPECT_EQ(systemAllocator_Mem1.firstChild(), &generalAllocator_Mem1);
        EXPECT_EQ(systemAllocator_Mem2.firstChild(), &generalAllocator_Mem2);
        const char* names[] = {"Fixed_Size_VK_8",
                               "Fixed_Size_VK_16",
                               "Fixed_Size_VK_32",
                               "Fixed_Size_VK_48",
                               "Fixed_Size_VK_64",
                               "Fixed_Size_VK_96",
                               "Fixed_Size_VK_128",
                               "Fixed_Size_VK_192",
                               "Fixed_Size_VK_256",
                               "Fixed_Size_VK_432",
                               "Fixed_Size_VK_512",
                               "Fixed_Size_VK_576",
                               "Nash",
                               "MenuItemAllocator"};
        Memory::tAllocatorInterfacePtr* child = generalAllocator_Mem1.firstChild();
        uint32_t arrays = 0;
        for (const char* name : names) {
            ASSERT_NE(child, nullptr);
            auto* pool = static_cast<Memory::iSA*>(child);
            EXPECT_STREQ(pool->name(), name);
            EXPECT_TRUE(pool->isInitialised());
            arrays += pool->virtualGetTotalMemorySize();
            child = child->nextSibling();
        }
        EXPECT_EQ(child, nullptr);
        EXPECT_EQ(arrays, 1421376u);

        // The system heaps take the arenas whole, less the platform heap's own
        // headers (under 128 bytes); each general heap takes its parent's
        // claimable size less 8192 bytes.
        const uint32_t mem1 = host::Config().mem1Size;
        const uint32_t mem2 = host::Config().mem2Size;
        EXPECT_LE(systemAllocator_Mem1.virtualGetTotalMemorySize(), mem1);
        EXPECT_GE(systemAllocator_Mem1.virtualGetTotalMemorySize(), mem1 - 128);
        EXPECT_LE(systemAllocator_Mem2.virtualGetTotalMemorySize(), mem2);
        EXPECT_GE(systemAllocator_Mem2.virtualGetTotalMemorySize(), mem2 - 128);
        EXPECT_EQ(generalAllocator_Mem1.virtualGetTotalMemorySize(),
                  systemAllocator_Mem1.heap().claimableSize() - 8192);
        EXPECT_EQ(generalAllocator_Mem2.virtualGetTotalMemorySize(),
                  systemAllocator_Mem2.heap().claimableSize() - 8192);
        EXPECT_EQ(systemAllocator_Mem1.childrenEnd(),
                  generalAllocator_Mem1.virtualGetMemoryStartAddress() +
                      generalAllocator_Mem1.virtualGetTotalMemorySize());
        EXPECT_EQ(generalAllocator_Mem2.getFreeSpace(),
                  generalAllocator_Mem2.virtualGetTotalMemorySize() - 1552);
    });
}

TEST(MemorySystem, RoutingOfEntryPoints) {
    runWithMemory([] {
        struct Case {
            const char* what;
            std::function<void*()> allocate;
            Memory::tAllocatorInterfacePtr* owner;
            uintptr_t alignment;
            uintptr_t offset;
        };
        const Case cases[] = {
            {"vkNew(0, 0)", [] { return vkNew(0, 0); }, &fixedSizeAllocator_VK_8, 8, 0},
            {"vkNew(575, 0)", [] { return vkNew(575, 0); }, &fixedSizeAllocator_VK_576, 64, 0},
            {"vkNew(576, 0)", [] { return vkNew(576, 0); }, &generalAllocator_Mem1, 16, 0},
            {"new(576, 0, 4)", [] { return operator new(576, 0, 4); }, &fixedSizeAllocator_VK_576,
             64, 0},
            {"vkNew(100, MEM2)", [] { return vkNew(100, 0x4000); }, &fixedSizeAllocator_VK_128, 128,
             0},
            {"vkNew(1000, MEM2)", [] { return vkNew(1000, 0x4000); }, &generalAllocator_Mem2, 16,
             0},
            {"new(40, 0, 32)", [] { return operator new(40, 0, 32); }, &fixedSizeAllocator_VK_64,
             64, 0},
            {"new(4, 0, 64)", [] { return operator new(4, 0, 64); }, &fixedSizeAllocator_VK_64, 64,
             0},
            {"new(100, 0x8, 16)", [] { return operator new(100, 0x8, 16); }, &generalAllocator_Mem1,
             16, 0},
            {"new(100, 0, 12)", [] { return operator new(100, 0, 12); }, &generalAllocator_Mem1, 16,
             0},
            {"new[](100, 0, 16, 4)", [] { return operator new[](100, 0, 16, 4); },
             &generalAllocator_Mem1, 16, 4},
            {"new[](100, MEM2, 64, 24)", [] { return operator new[](100, 0x4000, 64, 24); },
             &generalAllocator_Mem2, 64, 24},
            {"vkNew(2000, code 3)", [] { return vkNew(2000, 3 << 29); }, &generalAllocator_Mem1, 32,
             0},
            {"vkNew(2000, code 7)", [] { return vkNew(2000, int(7u << 29)); },
             &generalAllocator_Mem1, 512, 0},
            {"new(16, 0)", [] { return operator new(16, 0); }, &fixedSizeAllocator_VK_16, 16, 0},
            {"new[](600, MEM2)", [] { return operator new[](600, 0x4000); }, &generalAllocator_Mem2,
             16, 0},
        };
        const uint32_t free1 = generalAllocator_Mem1.getFreeSpace();
        const uint32_t free2 = generalAllocator_Mem2.getFreeSpace();
        for (const Case& c : cases) {
            void* p = c.allocate();
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(ownerOf(p), c.owner) << c.what;
            EXPECT_TRUE(isAligned(p, c.alignment, c.offset)) << c.what;
            EXPECT_TRUE(Memory::isEngineBlock(p)) << c.what;
            vkSlowDelete(p);
        }
        EXPECT_EQ(generalAllocator_Mem1.getFreeSpace(), free1);
        EXPECT_EQ(generalAllocator_Mem2.getFreeSpace(), free2);
    });
}

TEST(MemorySystem, AlignmentCodesZeroAndOneGiveSixteen) {
    runWithMemory([] {
        for (unsigned code : {0u, 1u, 2u}) {
            // Many requests in a row: at least one lands off a 32-byte boundary.
            bool only32 = true;
            void* blocks[8];
            for (void*& p : blocks) {
                p = vkNew(600 + 8 * code, static_cast<int>(code << 29));
                EXPECT_TRUE(isAligned(p, 16));
                only32 = only32 && isAligned(p, 32);
            }
            EXPECT_FALSE(only32) << "code " << code;
            for (void* p : blocks) {
                vkSlowDelete(p);
            }
        }
    });
}

TEST(MemorySystem, TopOfHeapRequestLandsAtTheHighestFreeAddress) {
    runWithMemory([] {
        void* low = vkNew(2000, 0);
        void* high = vkNew(2000, 0x100);
        ASSERT_NE(high, nullptr);
        EXPECT_EQ(ownerOf(high), &generalAllocator_Mem1);
        const char* end = generalAllocator_Mem1.virtualGetMemoryStartAddress() +
                          generalAllocator_Mem1.virtualGetTotalMemorySize();
        EXPECT_GT(static_cast<char*>(high), static_cast<char*>(low));
        EXPECT_LT(end - static_cast<char*>(high), 2000 + 128);
        // Gen_Mem2 has no top chunk until its first request: a top request on
        // it is served from the bottom like any other.
        void* first2 = vkNew(2000, 0x4100);
        EXPECT_EQ(first2, generalAllocator_Mem2.virtualGetMemoryStartAddress() + 1552);
        void* high2 = vkNew(2000, 0x4100);
        EXPECT_EQ(ownerOf(high2), &generalAllocator_Mem2);
        EXPECT_LT(generalAllocator_Mem2.virtualGetMemoryStartAddress() +
                      generalAllocator_Mem2.virtualGetTotalMemorySize() - static_cast<char*>(high2),
                  2000 + 128);
        vkSlowDelete(first2);
        vkSlowDelete(high);
        vkSlowDelete(high2);
        vkSlowDelete(low);
    });
}

TEST(MemorySystem, FillsZeroWinsOverABAndNullIsNeverFilled) {
    runWithMemory([] {
        struct Case {
            unsigned long size;
            int flags;
            unsigned char expected;
        };
        const Case cases[] = {
            {100, 0x2000000, 0x00},  {100, 0x20, 0xAB},  {100, 0x2000020, 0x00},
            {1000, 0x2000000, 0x00}, {1000, 0x20, 0xAB}, {1000, 0x2000020, 0x00},
            {1000, 0x4020, 0xAB},
        };
        for (const Case& c : cases) {
            // Dirty a block, release it and take it back with the flags.
            void* dirty = vkNew(c.size, c.flags & 0x4000);
            std::memset(dirty, 0x5A, c.size);
            vkSlowDelete(dirty);
            auto* p = static_cast<unsigned char*>(vkNew(c.size, c.flags));
            ASSERT_EQ(p, dirty) << c.size << " " << c.flags;
            for (unsigned long i = 0; i < c.size; ++i) {
                ASSERT_EQ(p[i], c.expected) << c.size << " " << c.flags << " byte " << i;
            }
            vkSlowDelete(p);
        }
        // The aligned forms fill as well: n bytes on the pool path.
        void* dirty = operator new(4, 0, 64);
        std::memset(dirty, 0x5A, 64);
        vkSlowDelete(dirty);
        auto* zeroed = static_cast<unsigned char*>(operator new(4, 0x2000000, 64));
        ASSERT_EQ(zeroed, dirty);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(zeroed[i], 0);
        }
        vkSlowDelete(zeroed);
        // A request that fails returns null and fills nothing.
        EXPECT_EQ(vkNew(1ul << 40, 0x2000000), nullptr);
    });
}

TEST(MemorySystem, HugeRequestsFailWithTheMemoryReport) {
    memtest::ReportRecorder recorder;
    support::RunOnMachine([&] {
        memtest::startMemorySystem();
        recorder.clear();
        EXPECT_EQ(vkNew(0xFFFFFFFFul, 0), nullptr);
        EXPECT_EQ(vkNew((1ul << 32) + 100, 0), nullptr);  // would wrap to 100 bytes in 32 bits
        EXPECT_EQ(vkNew(1ul << 40, 0x4000), nullptr);
        EXPECT_EQ(operator new[](0xFFFFFFF0ul, 0, 64, 8), nullptr);
        EXPECT_EQ(recorder.reportsAtLevel(2), 4);
        vkValidateMemory();
    });
    EXPECT_TRUE(recorder.corruptions().empty());
}

struct Counted {
    int value = 7;
    ~Counted() { ++destroyed; }
    static inline int destroyed = 0;
};

TEST(MemorySystem, DeleteFormsRouteEngineBlocksByAddress) {
    runWithMemory([] {
        const uint32_t free16 = fixedSizeAllocator_VK_16.getFreeSpace();
        const uint32_t free1 = generalAllocator_Mem1.getFreeSpace();
        const uint32_t free2 = generalAllocator_Mem2.getFreeSpace();
        Counted::destroyed = 0;

        Counted* one = new (0) Counted();
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(ownerOf(one), &fixedSizeAllocator_VK_8);
        delete one;

        // Arrays of objects with destructors carry a count before them.
        Counted* many = new (0x4000) Counted[300];
        ASSERT_NE(many, nullptr);
        EXPECT_EQ(many[299].value, 7);
        delete[] many;
        EXPECT_EQ(Counted::destroyed, 301);

        int* ints = new (0, 64) int[4];
        EXPECT_TRUE(isAligned(ints, 64));
        delete[] ints;
        char* bytes = new (0x4000, 256, 16) char[5000];
        EXPECT_TRUE(isAligned(bytes, 256, 16));
        delete[] bytes;

        // Blocks of the host's own new still go to the C++ library.
        auto* text = new std::string(100, 'x');
        EXPECT_FALSE(Memory::isEngineBlock(text));
        delete text;
        operator delete(nullptr);
        operator delete[](nullptr);
        vkSlowDelete(nullptr);
        vkSlowArrayDelete(nullptr);

        EXPECT_EQ(fixedSizeAllocator_VK_16.getFreeSpace(), free16);
        EXPECT_EQ(generalAllocator_Mem1.getFreeSpace(), free1);
        EXPECT_EQ(generalAllocator_Mem2.getFreeSpace(), free2);
    });
}

TEST(MemorySystem, ValidationFindsACorruptedChunkHeader) {
    memtest::ReportRecorder recorder;
    support::RunOnMachine([&] {
        memtest::startMemorySystem();
        char* a = static_cast<char*>(vkNew(1000, 0));
        char* b = static_cast<char*>(vkNew(1000, 0));
        uint32_t saved;
        std::memcpy(&saved, b - 4, sizeof saved);
        const uint32_t garbage = 0x00FFFFF0;
        std::memcpy(b - 4, &garbage, sizeof garbage);
        vkValidateMemory();
        ASSERT_FALSE(recorder.corruptions().empty());
        EXPECT_EQ(recorder.corruptions()[0].rfind("Gen_Mem1", 0), 0u) << recorder.corruptions()[0];
        std::memcpy(b - 4, &saved, sizeof saved);
        recorder.clear();
        vkValidateMemory();
        EXPECT_TRUE(recorder.corruptions().empty());
        vkSlowDelete(a);
        vkSlowDelete(b);
    });
}

TEST(MemorySystem, ValidationFindsABrokenPoolFreeList) {
    memtest::ReportRecorder recorder;
    support::RunOnMachine([&] {
        memtest::startMemorySystem();
        char* p = static_cast<char*>(vkNew(90, 0));
        ASSERT_EQ(ownerOf(p), &fixedSizeAllocator_VK_96);
        vkSlowDelete(p);
        uint32_t saved;
        std::memcpy(&saved, p + 92, sizeof saved);
        const uint32_t outside = 100000;
        std::memcpy(p + 92, &outside, sizeof outside);
        vkValidateMemory();
        ASSERT_EQ(recorder.corruptions().size(), 1u);
        EXPECT_EQ(recorder.corruptions()[0].rfind("Fixed_Size_VK_96", 0), 0u);
        std::memcpy(p + 92, &saved, sizeof saved);
    });
}

TEST(MemorySystem, PrintMemoryAtLevelZeroDoesNothing) {
    memtest::ReportRecorder recorder;
    support::RunOnMachine([&] {
        memtest::startMemorySystem();
        recorder.clear();
        vkPrintMemory(static_cast<Memory::eDisplayLevel>(0),
                      static_cast<Memory::eBlockFilterType>(0), nullptr);
        EXPECT_EQ(recorder.reportsAtLevel(0), 0);
        vkPrintMemory(static_cast<Memory::eDisplayLevel>(5),
                      static_cast<Memory::eBlockFilterType>(0), nullptr);
        EXPECT_EQ(recorder.reportsAtLevel(5), 1);
    });
}

TEST(MemorySystem, EachBootGetsAFreshMemorySystem) {
    runWithMemory([] {
        for (int i = 0; i < 10; ++i) {
            vkNew(8, 0);
            vkNew(5000, 0);
        }
    });
    runWithMemory([] {
        // Nothing of the previous machine's blocks is left: every pool is
        // full and Gen_Mem1 holds only the pool arrays (with their alignment
        // padding, which depends on where the host put the arena).
        Memory::iSA* const* chain = Memory::poolChain();
        for (int i = 0; i < Memory::kPoolChainLength; ++i) {
            EXPECT_EQ(chain[i]->getFreeSpace(), chain[i]->poolBlockSize() * chain[i]->blockCount())
                << chain[i]->name();
        }
        const uint32_t used = generalAllocator_Mem1.heap().getMallInfo().usedBytes;
        EXPECT_GE(used, 1421376u);
        EXPECT_LT(used, 1421376u + 14 * 1040);
        void* block = vkNew(5000, 0);
        EXPECT_TRUE(Memory::isEngineBlock(block));
        vkSlowDelete(block);
    });
}

}  // namespace
