// The host allocator: blocks aligned as asked and counted while out;
// a size whose rounding to the alignment would wrap past the top of an
// unsigned long is refused instead of coming back as a tiny block.

#include "host_allocator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

uintptr_t Address(const void* block) {
    return reinterpret_cast<uintptr_t>(block);
}

TEST(HostAllocator, GivesAlignedBlocksAndCountsThemWhileOut) {
    hostsupport::HostAllocator allocator;
    struct Case {
        unsigned long size;
        unsigned int alignment;  // 0: the three-argument form
        uintptr_t expected;
    };
    const Case cases[] = {{0, 0, 16}, {1, 0, 16}, {100, 4, 16}, {100, 64, 64}, {4096, 4096, 4096}};
    void* blocks[std::size(cases)] = {};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        blocks[i] = c.alignment == 0 ? allocator.Alloc(c.size, "test", 0)
                                     : allocator.Alloc(c.size, "test", 0, c.alignment, 0);
        ASSERT_NE(blocks[i], nullptr) << c.size;
        EXPECT_EQ(Address(blocks[i]) % c.expected, 0u) << c.size;
        // The whole size asked for is the caller's.
        std::memset(blocks[i], 0xA5, c.size);
        EXPECT_EQ(allocator.Live(), static_cast<int>(i + 1));
    }
    for (void* block : blocks) {
        allocator.Free(block, 0);
    }
    allocator.Free(nullptr, 0);
    EXPECT_EQ(allocator.Live(), 0);
    EXPECT_EQ(allocator.Failures(), 0);
}

TEST(HostAllocator, RefusesASizeWhoseRoundingWraps) {
    hostsupport::HostAllocator allocator;
    struct Case {
        unsigned long size;
        unsigned int alignment;  // 0: the three-argument form (16)
    };
    // Every size here is within its alignment of the top of an unsigned
    // long: rounded up, it would wrap to a block of a few bytes.
    const Case cases[] = {
        {ULONG_MAX, 0},      {ULONG_MAX - 14, 0},  {ULONG_MAX, 4},
        {ULONG_MAX - 1, 16}, {ULONG_MAX - 62, 64}, {ULONG_MAX - 4094, 4096},
    };
    int failures = 0;
    for (const Case& c : cases) {
        void* block = c.alignment == 0 ? allocator.Alloc(c.size, "huge", 0)
                                       : allocator.Alloc(c.size, "huge", 0, c.alignment, 0);
        EXPECT_EQ(block, nullptr) << ULONG_MAX - c.size << " below the top, alignment "
                                  << c.alignment;
        EXPECT_EQ(allocator.Failures(), ++failures);
        EXPECT_EQ(allocator.Live(), 0);
        allocator.Free(block, c.size);
    }
}

}  // namespace
