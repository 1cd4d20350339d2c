#include "shape_allocator.h"

#include <cstdlib>
#include <cstring>

namespace shapetool {

void* ShapeAllocator::Alloc(unsigned long size, const JX::TagValuePair& options) {
    unsigned long alignment = 32;
    for (const JX::TagValuePair* pair = &options; pair != nullptr && pair->tag != 0;
         pair = pair->next) {
        if (pair->tag == KilnShape::kTagAlignment && pair->value > 32) {
            alignment = static_cast<unsigned long>(pair->value);
        }
    }
    const unsigned long rounded = (size + alignment - 1) / alignment * alignment;
    void* block = std::aligned_alloc(alignment, rounded);
    if (block != nullptr) {
        std::memset(block, 0, rounded);
    }
    return block;
}

void ShapeAllocator::Free(void* block, unsigned long) {
    std::free(block);
}

ShapeAllocatorScope::ShapeAllocatorScope() : mPrevious(KilnShape::MemObject::sAllocator) {
    KilnShape::GraphObject::SetAllocator(&mAllocator);
}

ShapeAllocatorScope::~ShapeAllocatorScope() {
    KilnShape::GraphObject::SetAllocator(mPrevious);
}

}  // namespace shapetool
