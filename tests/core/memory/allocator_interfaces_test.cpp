// The engine's implementations of the runtime libraries' allocator interfaces.

#include <gtest/gtest.h>

#include <functional>

#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/VKAllocators.h"
#include "memory_fixture.h"

namespace {

using Memory::generalAllocator_Mem1;
using Memory::generalAllocator_Mem2;
using memtest::isAligned;
using memtest::ownerOf;
using memtest::runWithMemory;

TEST(CoreAllocator, RequestsAreRoutedAsTheCallersExpect) {
    runWithMemory([] {
        cVKICoreAllocator* allocator = cVKICoreAllocator::GetTheAllocator();
        ASSERT_NE(allocator, nullptr);
        EXPECT_EQ(cVKICoreAllocator::GetTheAllocator(), allocator);
        EXPECT_TRUE(Memory::isEngineBlock(allocator));

        struct Case {
            const char* what;
            std::function<void*()> allocate;
            Memory::tAllocatorInterfacePtr* owner;
            uintptr_t alignment;
            uintptr_t offset;
        };
        const Case cases[] = {
            {"Alloc(100)", [&] { return allocator->Alloc(100, "x", 7); },
             &fixedSizeAllocator_VK_128, 128, 0},
            {"Alloc(1000)", [&] { return allocator->Alloc(1000, "x", 7); }, &generalAllocator_Mem2,
             8, 0},
            {"Alloc(64, MEM2, 32, 0)", [&] { return allocator->Alloc(64, "x", 0x4000, 32, 0); },
             &fixedSizeAllocator_VK_64, 64, 0},
            {"Alloc(64, 0, 32, 8)", [&] { return allocator->Alloc(64, "x", 0, 32, 8); },
             &generalAllocator_Mem1, 32, 8},
            {"LowLevelAudioManager",
             [&] { return allocator->Alloc(128, "LowLevelAudioManager", 1, 32, 0); },
             &fixedSizeAllocator_VK_128, 128, 0},
        };
        for (const Case& c : cases) {
            void* p = c.allocate();
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(ownerOf(p), c.owner) << c.what;
            EXPECT_TRUE(isAligned(p, c.alignment, c.offset)) << c.what;
            allocator->Free(p, 0);
        }
        allocator->Free(nullptr, 0);
        EXPECT_EQ(allocator->Release(), 0);
    });
}

TEST(CoreAllocator, ReleaseAtCountOneDestroysTheAdapter) {
    runWithMemory([] {
        const uint32_t before = fixedSizeAllocator_VK_16.getFreeSpace();
        cVKICoreAllocator* allocator = cVKICoreAllocator::GetTheAllocator();
        EXPECT_EQ(ownerOf(allocator), &fixedSizeAllocator_VK_16);
        EXPECT_EQ(allocator->AddRef(), 2);
        EXPECT_EQ(allocator->Release(), 1);
        EXPECT_EQ(cVKICoreAllocator::m_pAllocator, allocator);
        EXPECT_EQ(allocator->Release(), 0);
        EXPECT_EQ(cVKICoreAllocator::m_pAllocator, nullptr);
        EXPECT_EQ(fixedSizeAllocator_VK_16.getFreeSpace(), before);
        // A new one is made on the next request.
        cVKICoreAllocator* again = cVKICoreAllocator::GetTheAllocator();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Release(), 0);
    });
}

TEST(TagAllocator, OptionsSetAlignmentOffsetAndHighAllocation) {
    runWithMemory([] {
        cVKIAllocator* allocator = cVKIAllocator::GetTheAllocator();
        ASSERT_NE(allocator, nullptr);
        const char* mem2End = generalAllocator_Mem2.virtualGetMemoryStartAddress() +
                              generalAllocator_Mem2.virtualGetTotalMemorySize();

        // Allocate high only while allowed.
        JX::TagValuePair high{4, 1, nullptr};
        cVKIAllocator::m_AllowHighAllocate = false;
        char* low = static_cast<char*>(allocator->Alloc(5000, high));
        EXPECT_EQ(ownerOf(low), &generalAllocator_Mem2);
        EXPECT_GT(mem2End - low, 1 << 20);
        char* top = nullptr;
        {
            tIAllocatorHighLock guard;
            cVKIAllocator::m_AllowHighAllocate = true;
            top = static_cast<char*>(allocator->Alloc(5000, high));
        }
        EXPECT_FALSE(cVKIAllocator::m_AllowHighAllocate);
        EXPECT_EQ(ownerOf(top), &generalAllocator_Mem2);
        EXPECT_LT(mem2End - top, 5100);
        allocator->Free(top, 5000);
        allocator->Free(low, 5000);

        // Alignment and offset, with an unknown tag in between.
        JX::TagValuePair offset{3, 16, nullptr};
        JX::TagValuePair unknown{7, 99, &offset};
        JX::TagValuePair alignment{2, 64, &unknown};
        char* aligned = static_cast<char*>(allocator->Alloc(5000, alignment));
        EXPECT_TRUE(isAligned(aligned, 64, 16));
        EXPECT_EQ(ownerOf(aligned), &generalAllocator_Mem2);
        allocator->Free(aligned, 5000);

        // A list whose first tag is 0 carries no options, even when linked on.
        JX::TagValuePair none{0, 0, &alignment};
        void* small = allocator->Alloc(100, none);
        EXPECT_EQ(ownerOf(small), &fixedSizeAllocator_VK_128);
        char* plain = static_cast<char*>(allocator->Alloc(5000, none));
        EXPECT_EQ(ownerOf(plain), &generalAllocator_Mem2);
        EXPECT_TRUE(isAligned(plain, 8));
        allocator->Free(small, 100);
        allocator->Free(plain, 5000);

        EXPECT_EQ(allocator->AddRef(), 2);
        EXPECT_EQ(allocator->Release(), 1);
        EXPECT_EQ(allocator->Release(), 0);
        EXPECT_EQ(cVKIAllocator::m_pAllocator, nullptr);
    });
}

}  // namespace
