#include "reused_host_blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr size_t kLarge = size_t{200} << 10;

// What a large block holds when handed out: the sanitizer's fill byte over
// its first 4 KiB, zeros after.
bool HoldsFreshBytes(const unsigned char* block, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (block[i] != (i < 4096 ? 0xbe : 0x00)) {
            return false;
        }
    }
    return true;
}

TEST(ReusedHostBlocks, ALargeBlockComesBackWithNothingOfItsLastUse) {
    fuzzsupport::ReuseLargeHostBlocks();
    const unsigned long reused = fuzzsupport::ReusedHostBlockCount();
    auto* first = static_cast<unsigned char*>(::operator new[](kLarge));
    std::memset(first, 0x5a, kLarge);
    ::operator delete[](first);
    auto* second = static_cast<unsigned char*>(::operator new[](kLarge));
    EXPECT_EQ(second, first);
    EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused + 1);
    EXPECT_TRUE(HoldsFreshBytes(second, kLarge));

    // Another size or alignment is another block.
    void* other = ::operator new(kLarge + 16);
    void* aligned = ::operator new (kLarge, std::align_val_t{4096});
    EXPECT_NE(other, second);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused + 1);
    ::operator delete (aligned, std::align_val_t{4096});
    ::operator delete(other);
    ::operator delete[](second);
}

TEST(ReusedHostBlocks, TheSourceOfTheirOwnKeepsLargeBlocksWithoutTheGlobalForms) {
    // An allocator over the source (the zindle target's) gets its window back.
    const Memory::tHostBlockSource* source = fuzzsupport::ReusedHostBlockSource();
    auto* first = static_cast<unsigned char*>(source->allocate(kLarge, 16));
    ASSERT_NE(first, nullptr);
    const unsigned long reused = fuzzsupport::ReusedHostBlockCount();
    std::memset(first, 0x5a, kLarge);
    source->release(first);
    auto* second = static_cast<unsigned char*>(source->allocate(kLarge, 16));
    EXPECT_EQ(second, first);
    EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused + 1);
    EXPECT_TRUE(HoldsFreshBytes(second, kLarge));
    source->release(second);
}

TEST(ReusedHostBlocks, ASizeWhoseRoundingToTheAlignmentWrapsIsRefused) {
    const Memory::tHostBlockSource* source = fuzzsupport::ReusedHostBlockSource();
    for (const size_t below : {size_t{0}, size_t{62}}) {
        void* block = source->allocate(SIZE_MAX - below, 64);
        EXPECT_EQ(block, nullptr) << below << " below the top";
        if (block != nullptr) {
            source->release(block);
        }
    }
}

TEST(ReusedHostBlocks, SmallBlocksAreNeverKept) {
    fuzzsupport::ReuseLargeHostBlocks();
    const unsigned long reused = fuzzsupport::ReusedHostBlockCount();
    for (int i = 0; i < 8; ++i) {
        void* block = ::operator new(1024);
        ::operator delete(block);
    }
    EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused);
}

TEST(ReusedHostBlocksDeathTest, AKeptBlockFreedAgainHalts) {
    fuzzsupport::ReuseLargeHostBlocks();
    EXPECT_DEATH(
        {
            // Read back through a volatile: the compiler may not see the
            // second delete coming.
            void* volatile block = ::operator new(kLarge);
            ::operator delete(block);
            ::operator delete(block);
        },
        "freed again");
}

}  // namespace
