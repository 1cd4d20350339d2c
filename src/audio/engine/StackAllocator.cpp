#include "audio/engine/StackAllocator.h"

#include <cstdint>

namespace qz::audio::core {

namespace {

alignas(StackAllocator::kUnit) u8 gStackArea[StackAllocator::kAreaBytes];

u8* AlignPointer(u8* pointer, uintptr_t alignment, bool up) {
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t aligned =
        up ? (address + alignment - 1u) & ~(alignment - 1u) : address & ~(alignment - 1u);
    return pointer + (aligned - address);
}

}  // namespace

StackAllocator StackAllocator::sInstance;

void StackAllocator::Init(System* system) {
    mpSystem = system;
    mpBase = AlignPointer(gStackArea, kUnit, true);
    mpEnd = AlignPointer(gStackArea + kAreaBytes, kUnit, false);
    mpTop = mpEnd;
}

void* StackAllocator::Alloc(StackMemoryHandle* handle, int bytes) {
    handle->mpPreviousTop = mpTop;
    handle->mpBlock = nullptr;
    if (bytes < 0) {
        return nullptr;
    }
    const u64 rounded = (static_cast<u64>(bytes) + kUnit - 1u) & ~static_cast<u64>(kUnit - 1u);
    if (rounded > static_cast<u64>(mpTop - mpBase)) {
        return nullptr;
    }
    mpTop -= rounded;
    handle->mpBlock = mpTop;
    return mpTop;
}

void StackAllocator::Free(StackMemoryHandle* handle) {
    if (handle->mpPreviousTop != nullptr) {
        mpTop = handle->mpPreviousTop;
    }
}

}  // namespace qz::audio::core
