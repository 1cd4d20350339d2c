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

// One way of taking large host blocks and giving them back.
struct BlockRoute {
    const char* name;
    void (*start)();
    void* (*take)(size_t size);
    void (*give)(void* block);
};

TEST(ReusedHostBlocks, ALargeBlockComesBackWithNothingOfItsLastUse) {
    const BlockRoute routes[] = {
        // The blocks' own source needs no routing of the global forms: an
        // allocator over it (the zindle target's) gets its window back.
        {"the source of their own", [] {},
         [](size_t size) { return fuzzsupport::ReusedHostBlockSource()->allocate(size, 16); },
         [](void* block) { fuzzsupport::ReusedHostBlockSource()->release(block); }},
        {"the global new forms", &fuzzsupport::ReuseLargeHostBlocks,
         [](size_t size) { return ::operator new[](size); },
         [](void* block) { ::operator delete[](block); }},
    };
    for (const BlockRoute& route : routes) {
        SCOPED_TRACE(route.name);
        route.start();
        auto* first = static_cast<unsigned char*>(route.take(kLarge));
        ASSERT_NE(first, nullptr);
        const unsigned long reused = fuzzsupport::ReusedHostBlockCount();
        std::memset(first, 0x5a, kLarge);
        route.give(first);
        auto* second = static_cast<unsigned char*>(route.take(kLarge));
        EXPECT_EQ(second, first);
        EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused + 1);
        EXPECT_TRUE(HoldsFreshBytes(second, kLarge));
        route.give(second);
    }
}

TEST(ReusedHostBlocks, AnotherSizeOrAlignmentIsAnotherBlock) {
    fuzzsupport::ReuseLargeHostBlocks();
    // A block of the large size is kept; neither request may be given it.
    void* block = ::operator new(kLarge);
    const uintptr_t kept = reinterpret_cast<uintptr_t>(block);
    ::operator delete(block);
    const unsigned long reused = fuzzsupport::ReusedHostBlockCount();
    void* other = ::operator new(kLarge + 16);
    void* aligned = ::operator new (kLarge, std::align_val_t{4096});
    EXPECT_NE(reinterpret_cast<uintptr_t>(other), kept);
    EXPECT_NE(reinterpret_cast<uintptr_t>(aligned), kept);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 4096, 0u);
    EXPECT_EQ(fuzzsupport::ReusedHostBlockCount(), reused);
    ::operator delete (aligned, std::align_val_t{4096});
    ::operator delete(other);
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
