#pragma once

// The texture library's allocator for fuzz targets: zeroed blocks aligned as
// asked, as the content tools' host allocator gives, with large blocks kept
// for reuse (reused_blocks.h): the palette generator's colour cube alone is
// over a megabyte whatever the input.
//
// Like the game's allocator, it cannot give a block larger than the console's
// larger memory arena: a shape whose fields call for more (a texture of
// 19,539 x 26,624 texels, say) gets null and the operation fails, as in the
// game, instead of two gigabytes of zeroed memory.

#include <cstring>

#include "render/shape/MemObject.h"
#include "reused_blocks.h"

namespace fuzzsupport {

class ReusingShapeAllocator final : public JX::Allocator::IAllocator {
public:
    static constexpr unsigned long kLargestBlock = 64ul << 20;

    void* Alloc(unsigned long size, const JX::TagValuePair& options) override {
        if (size > kLargestBlock) {
            return nullptr;
        }
        unsigned long alignment = 32;
        for (const JX::TagValuePair* pair = &options; pair != nullptr && pair->tag != 0;
             pair = pair->next) {
            if (pair->tag == KilnShape::kTagAlignment && pair->value > 32) {
                alignment = static_cast<unsigned long>(pair->value);
            }
        }
        const unsigned long rounded = (size + alignment - 1) / alignment * alignment;
        void* block = mBlocks.Take(rounded, alignment);
        if (block != nullptr) {
            std::memset(block, 0, rounded);
        }
        return block;
    }
    void Free(void* block, unsigned long) override { mBlocks.Give(block); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }

private:
    ReusedBlocks mBlocks;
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
