#pragma once

// The texture library's allocator for fuzz targets: zeroed blocks aligned as
// asked, as the content tools' host allocator gives, except that large blocks
// are kept when freed and handed out again for the same size. Some work
// blocks have a fixed size whatever the input (the palette generator's colour
// cube is over a megabyte); above the sanitizer's pooled block sizes each one
// would be a fresh mapping, paged in and unmapped again on every input, which
// cost far more than the work done in it.
//
// A kept block is poisoned until it is handed out again, so a use after free
// is still reported (as a use of poisoned memory), and every block is
// allocated at its exact rounded size, so a read past its end still meets the
// sanitizer's redzone.

#include <sanitizer/asan_interface.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "render/shape/MemObject.h"

namespace fuzzsupport {

class ReusingShapeAllocator final : public JX::Allocator::IAllocator {
public:
    static constexpr unsigned long kReuseFrom = 64 << 10;
    static constexpr size_t kMaxKept = 16;

    void* Alloc(unsigned long size, const JX::TagValuePair& options) override {
        unsigned long alignment = 32;
        for (const JX::TagValuePair* pair = &options; pair != nullptr && pair->tag != 0;
             pair = pair->next) {
            if (pair->tag == KilnShape::kTagAlignment && pair->value > 32) {
                alignment = static_cast<unsigned long>(pair->value);
            }
        }
        const unsigned long rounded = (size + alignment - 1) / alignment * alignment;
        void* block = nullptr;
        if (rounded >= kReuseFrom) {
            for (size_t i = 0; i < mKept.size(); ++i) {
                if (mKept[i].size == rounded && mKept[i].alignment == alignment) {
                    block = mKept[i].block;
                    mKept.erase(mKept.begin() + static_cast<std::ptrdiff_t>(i));
                    ASAN_UNPOISON_MEMORY_REGION(block, rounded);
                    break;
                }
            }
        }
        if (block == nullptr) {
            block = std::aligned_alloc(alignment, rounded);
        }
        if (block != nullptr) {
            std::memset(block, 0, rounded);
            if (rounded >= kReuseFrom) {
                mLarge[block] = {block, rounded, alignment};
            }
        }
        return block;
    }

    void Free(void* block, unsigned long) override {
        const auto large = mLarge.find(block);
        if (large == mLarge.end()) {
            std::free(block);
            return;
        }
        const Kept kept = large->second;
        mLarge.erase(large);
        if (mKept.size() == kMaxKept) {
            ASAN_UNPOISON_MEMORY_REGION(mKept.front().block, mKept.front().size);
            std::free(mKept.front().block);
            mKept.erase(mKept.begin());
        }
        ASAN_POISON_MEMORY_REGION(kept.block, kept.size);
        mKept.push_back(kept);
    }

    int AddRef() override { return 1; }
    int Release() override { return 1; }

private:
    struct Kept {
        void* block;
        unsigned long size;
        unsigned long alignment;
    };
    std::unordered_map<void*, Kept> mLarge;
    std::vector<Kept> mKept;
};

// Installs one reusing allocator (made on first use, kept for the run) for
// the texture library while it lives.
class ReusingShapeAllocatorScope {
public:
    ReusingShapeAllocatorScope() : mPrevious(KilnShape::MemObject::sAllocator) {
        static ReusingShapeAllocator* const allocator = new ReusingShapeAllocator();
        KilnShape::GraphObject::SetAllocator(allocator);
    }
    ~ReusingShapeAllocatorScope() { KilnShape::GraphObject::SetAllocator(mPrevious); }
    ReusingShapeAllocatorScope(const ReusingShapeAllocatorScope&) = delete;
    ReusingShapeAllocatorScope& operator=(const ReusingShapeAllocatorScope&) = delete;

private:
    JX::Allocator::IAllocator* mPrevious;
};

}  // namespace fuzzsupport
