#include "gamedata/saves/MCAllocator.h"

#include <new>

#include "core/memory/MemorySystem.h"

void* MCAllocator::Alloc(unsigned long size, const JX::TagValuePair& options) {
    int alignment = 32;
    int alignmentOffset = 0;
    int flags = Memory::kAllocMem2;
    if (options.tag != 0) {
        for (const JX::TagValuePair* pair = &options; pair != nullptr; pair = pair->next) {
            switch (pair->tag) {
                case kTagAlignment:
                    // No stated alignment keeps the layer's usual 32 bytes.
                    if (pair->value > 0) {
                        alignment = pair->value;
                    }
                    break;
                case kTagAlignmentOffset:
                    alignmentOffset = pair->value;
                    break;
                case kTagAllocateHigh:
                    flags |= pair->value != 0 ? (Memory::kAllocMem2 | Memory::kAllocTop)
                                              : Memory::kAllocMem2;
                    break;
                case kTagFlag:
                    if (pair->value != 0) {
                        flags |= 0x10;
                    }
                    break;
                default:
                    break;
            }
        }
    }
    return operator new[](size, flags, alignment, alignmentOffset);
}

void MCAllocator::Free(void* block, unsigned long) {
    if (block != nullptr) {
        vkSlowArrayDelete(block);
    }
}

namespace MemCard {

JX::Allocator::IAllocator* gAllocator = nullptr;

void SetMemAllocator(JX::Allocator::IAllocator* allocator) {
    gAllocator = allocator;
}

void* AllocateMemSize(const char* name, unsigned long size, int alignment, int, int flag) {
    if (gAllocator == nullptr) {
        return nullptr;
    }
    JX::TagValuePair namePair{MCAllocator::kTagName, 0, nullptr};
    // The name travels only as a tag; the allocator does not read it.
    static_cast<void>(name);
    JX::TagValuePair alignmentPair{MCAllocator::kTagAlignment, alignment, &namePair};
    JX::TagValuePair flagPair{MCAllocator::kTagFlag, flag, &alignmentPair};
    return gAllocator->Alloc(size, flag != 0 ? flagPair : alignmentPair);
}

void FreeMemSize(void* block, unsigned long size) {
    if (gAllocator != nullptr && block != nullptr) {
        gAllocator->Free(block, size);
    }
}

}  // namespace MemCard
