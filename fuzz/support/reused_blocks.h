#pragma once

// Large blocks for fuzz targets' allocators, kept when freed and handed out
// again for the same size and alignment. Some work blocks have a fixed size
// whatever the input (a decoder's window, a palette generator's colour cube);
// above the sanitizer's pooled block sizes each one would be a fresh mapping,
// paged in and unmapped again on every input, which cost far more than the
// work done in it.
//
// A kept block is poisoned until it is handed out again, so a use after free
// is still reported (as a use of poisoned memory), and every block is
// allocated at its exact size, so a read past its end still meets the
// sanitizer's redzone. At most kMaxKeptBytes are kept (the oldest blocks
// go first), so what is held between inputs stays bounded whatever sizes
// the inputs ask for.

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace fuzzsupport {

class ReusedBlocks {
public:
    static constexpr size_t kReuseFrom = 64 << 10;
    static constexpr size_t kMaxKept = 16;
    static constexpr size_t kMaxKeptBytes = size_t{128} << 20;

    ReusedBlocks() = default;
    ReusedBlocks(const ReusedBlocks&) = delete;
    ReusedBlocks& operator=(const ReusedBlocks&) = delete;
    ~ReusedBlocks() {
        for (const Kept& kept : mKept) {
            ASAN_UNPOISON_MEMORY_REGION(kept.block, kept.size);
            std::free(kept.block);
        }
    }

    // A block of exactly `size` bytes (a multiple of `alignment` when that
    // is more than malloc's), its contents left as they were; null when
    // memory is out.
    void* Take(size_t size, size_t alignment) {
        void* block = nullptr;
        const bool reused = size >= kReuseFrom && size <= kMaxKeptBytes;
        if (reused) {
            for (size_t i = 0; i < mKept.size(); ++i) {
                if (mKept[i].size == size && mKept[i].alignment == alignment) {
                    block = mKept[i].block;
                    mKeptBytes -= size;
                    mKept.erase(mKept.begin() + static_cast<std::ptrdiff_t>(i));
                    ASAN_UNPOISON_MEMORY_REGION(block, size);
                    break;
                }
            }
        }
        if (block == nullptr) {
            block = alignment <= alignof(std::max_align_t) ? std::malloc(size)
                                                           : std::aligned_alloc(alignment, size);
        }
        if (block != nullptr && reused) {
            mLarge[block] = {block, size, alignment};
        }
        return block;
    }

    // Gives a block from Take back: a large one is kept, any other freed.
    void Give(void* block) {
        const auto large = mLarge.find(block);
        if (large == mLarge.end()) {
            std::free(block);
            return;
        }
        const Kept kept = large->second;
        mLarge.erase(large);
        while (!mKept.empty() &&
               (mKept.size() == kMaxKept || mKeptBytes + kept.size > kMaxKeptBytes)) {
            ASAN_UNPOISON_MEMORY_REGION(mKept.front().block, mKept.front().size);
            std::free(mKept.front().block);
            mKeptBytes -= mKept.front().size;
            mKept.erase(mKept.begin());
        }
        ASAN_POISON_MEMORY_REGION(kept.block, kept.size);
        mKept.push_back(kept);
        mKeptBytes += kept.size;
    }

private:
    struct Kept {
        void* block;
        size_t size;
        size_t alignment;
    };
    std::unordered_map<void*, Kept> mLarge;
    std::vector<Kept> mKept;
    size_t mKeptBytes = 0;
};

}  // namespace fuzzsupport
