/*
 * Turns allocation calls into tag-value chains for the one installed allocator. sAlloc builds a
 * chain of its own, while GstAllocator extends the one its caller passes. Both go through
 * sAllocator, so SetAllocator has to run first: until then allocations give null and frees do
 * nothing.
 */
#include "render/shape/MemObject.h"

#include <cstdint>
#include <cstring>

namespace KilnShape {

JX::Allocator::IAllocator* MemObject::sAllocator = nullptr;
GstAllocator gGstAllocator;

namespace {

// Tag values are 32-bit; the name and file travel as the low half of their
// address, which the engine's allocator never reads.
int PointerTag(const char* text) {
    // The mask also clears bit 31, so the tag is never negative: 0x180001000 becomes 0x1000.
    return static_cast<int>(reinterpret_cast<uintptr_t>(text) & 0x7FFFFFFF);
}

}  // namespace

void* MemObject::sAlloc(const char* name, int size, int alignment, int alignmentOffset, int flags,
                        const char* file, int line) {
    if (sAllocator == nullptr || size <= 0) {
        return nullptr;
    }
    // Linked back to front, so the allocator meets line, file, flags, offset, alignment, name and
    // then the end. The pairs live on this stack frame and are valid only during the Alloc call.
    JX::TagValuePair end{kTagEnd, 0, nullptr};
    JX::TagValuePair namePair{kTagName, PointerTag(name), &end};
    JX::TagValuePair alignmentPair{kTagAlignment, alignment, &namePair};
    JX::TagValuePair offsetPair{kTagAlignmentOffset, alignmentOffset, &alignmentPair};
    JX::TagValuePair flagsPair{kTagFlags, flags, &offsetPair};
    JX::TagValuePair filePair{kTagFile, PointerTag(file), &flagsPair};
    JX::TagValuePair linePair{kTagLine, line, &filePair};
    return sAllocator->Alloc(static_cast<unsigned long>(size), linePair);
}

void MemObject::sFree(void* block) {
    if (sAllocator != nullptr && block != nullptr) {
        sAllocator->Free(block, 0);
    }
}

void GraphObject::SetAllocator(JX::Allocator::IAllocator* allocator) {
    sAllocator = allocator;
}

void* GstAllocator::Alloc(unsigned long size, const JX::TagValuePair& options) {
    if (MemObject::sAllocator == nullptr) {
        return nullptr;
    }
    // Placed ahead of the caller's chain, so this 0 is met before any offset the caller listed.
    JX::TagValuePair offset{kTagAlignmentOffset, 0, const_cast<JX::TagValuePair*>(&options)};
    return MemObject::sAllocator->Alloc(size, offset);
}

void GstAllocator::Free(void* block, unsigned long size) {
    if (MemObject::sAllocator != nullptr) {
        MemObject::sAllocator->Free(block, size);
    }
}

int GstAllocator::AddRef() {
    return MemObject::sAllocator != nullptr ? MemObject::sAllocator->AddRef() : 0;
}

int GstAllocator::Release() {
    return MemObject::sAllocator != nullptr ? MemObject::sAllocator->Release() : 0;
}

}  // namespace KilnShape
