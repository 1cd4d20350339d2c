#pragma once

// The texture library's allocator for fuzz targets: zeroed blocks aligned as
// asked, as the content tools' shape allocator gives, with large blocks kept
// for reuse (reused_blocks.h): the palette generator's colour cube alone is
// over a megabyte whatever the input.
//
// Like the game's allocator, whose largest arena is 64 MiB, it cannot give
// every size a shape's fields may call for: a block over 16 MiB (a texture
// of 2,048 x 2,048 texels of 32 bits) gets null and the operation fails, as
// in the game for a dataless texture of 19,539 x 26,624 texels, instead of
// clearing two gigabytes. Between 16 and 64 MiB nothing differs in the
// library but the time it takes to clear the block.

#include <cstring>

#include "render/shape/MemObject.h"
#include "reused_blocks.h"

namespace fuzzsupport {

class ReusingShapeAllocator final : public JX::Allocator::IAllocator {
public:
    static constexpr unsigned long kLargestBlock = 16ul << 20;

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
