/*
 * Keeps a fixed stack of clip transforms in one pool block. ClipStackInit has to succeed before a
 * push can; until then pushes return false and the top is null.
 */
#include "ui/vex/VexMath.h"

#include <cstddef>
#include <cstdint>
#include <new>

#include "ui/vex/VexMemory.h"

namespace {
void* sClipBlock = nullptr;
VexMath::ClipTransform_t* sClipStack = nullptr;
uint16_t sClipCount = 0;
// The 16 spare bytes leave room to align the first entry: a block ending in 8 moves up by 8.
constexpr size_t kClipBytes = sizeof(VexMath::ClipTransform_t) * VexMath::kClipStackSize + 16;
}  // namespace

void VexMath::MakeUnit(ClipTransform_t& entry) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            entry.matrix[r][c] = r == c ? 1.0f : 0.0f;
        }
        // Multiplying by one and adding zero leaves colours unchanged.
        entry.multipliers.v[r] = 1.0f;
        entry.terms.v[r] = 0.0f;
    }
}

void VexMath::ClipStackInit() {
    if (sClipBlock != nullptr) {
        return;
    }
    sClipBlock = VexNonGCAlloc(kClipBytes);
    if (sClipBlock == nullptr) {
        return;
    }
    // The pool aligns to 8; the entries want 16.
    const uintptr_t at = (reinterpret_cast<uintptr_t>(sClipBlock) + 15u) & ~uintptr_t(15u);
    sClipStack = new (reinterpret_cast<void*>(at)) ClipTransform_t[kClipStackSize];
    sClipCount = 0;
    MakeUnit(sClipStack[0]);
}

void VexMath::ClipStackShutdown() {
    if (sClipBlock != nullptr) {
        VexNonGCFree(sClipBlock, kClipBytes);
    }
    sClipBlock = nullptr;
    sClipStack = nullptr;
    sClipCount = 0;
}

// Pop only after a push that returned true; otherwise another caller's entry is removed.
bool VexMath::ClipStackPushUnit() {
    if (sClipStack == nullptr || sClipCount >= kClipStackSize) {
        return false;
    }
    MakeUnit(sClipStack[sClipCount]);
    ++sClipCount;
    return true;
}

void VexMath::ClipStackPop() {
    if (sClipCount > 0) {
        --sClipCount;
    }
}

int VexMath::ClipStackCount() {
    return sClipCount;
}

const VexMath::ClipTransform_t* VexMath::ClipStackTop() {
    if (sClipStack == nullptr) {
        return nullptr;
    }
    // An empty stack gives entry 0, which ClipStackInit made a unit entry.
    return &sClipStack[sClipCount > 0 ? sClipCount - 1 : 0];
}
