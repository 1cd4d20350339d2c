/*
 * Owns the runtime's two global pools and forwards to them: raw blocks on one side, collected
 * values and the walk over them on the other. VexSetPoolSizeScale has to run before
 * VexAllocatorInitialize, because the factor is read there and later changes do not resize a pool.
 * While a pool does not exist, its allocations return null and its frees do nothing.
 */
#include "ui/vex/VexMemory.h"

#include "ui/vex/MORPA_PoolManager.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValue.h"

MORPA_PoolManager* gpGCPoolManager = nullptr;
MORPA_PoolManager* gpNonGCPoolManager = nullptr;

namespace {
unsigned int gPoolSizeScale = 2;
}

void VexSetPoolSizeScale(unsigned int scale) {
    // A factor of 0 would ask for pools of no size, so it counts as 1.
    gPoolSizeScale = scale == 0 ? 1 : scale;
}

unsigned int VexGetPoolSizeScale() {
    return gPoolSizeScale;
}

void VexValueGC_PoolManager::StaticInitialize() {
    // Our blocks carry their own size in a header, so the walk needs no
    // per-kind size table; nothing to derive here.
}

void VexAllocatorInitialize(unsigned long gcSegment, unsigned long gcGrow,
                            unsigned long nonGCSegment, unsigned long nonGCGrow) {
    // The pools draw their memory through the host table, so its slots are filled before either
    // pool is built.
    VexFillDefaultHostSlots(gVexFuncs);
    VexValueGC_PoolManager::StaticInitialize();
    // With the default factor 2, a host request for a 1000-byte segment becomes 2000.
    const unsigned long scale = gPoolSizeScale;
    gpNonGCPoolManager = new MORPA_PoolManager(nonGCSegment * scale, nonGCGrow * scale, 4,
                                               kVexNonGCMaxPooledSize, 0, false, 0, false, 0, true);
    gpGCPoolManager = new MORPA_PoolManager(gcSegment * scale, gcGrow * scale, 12,
                                            kVexGCMaxPooledSize, 0, true, 4, false, 8, true);
}

void VexAllocatorShutdown() {
    delete gpNonGCPoolManager;
    // Cleared so that a late free finds no pool and does nothing.
    gpNonGCPoolManager = nullptr;
    delete gpGCPoolManager;
    gpGCPoolManager = nullptr;
}

void* VexNonGCAlloc(size_t size) {
    return gpNonGCPoolManager != nullptr ? gpNonGCPoolManager->Allocate(size) : nullptr;
}

void VexNonGCFree(void* p, size_t size) {
    if (gpNonGCPoolManager != nullptr && p != nullptr) {
        gpNonGCPoolManager->Deallocate(p, size);
    }
}

void* VexValueGC_PoolManager::AllocateVexValueGC(size_t size) {
    return gpGCPoolManager != nullptr ? gpGCPoolManager->Allocate(size) : nullptr;
}

void VexValueGC_PoolManager::DeallocateVexValueGC(void* value, size_t size) {
    if (gpGCPoolManager != nullptr && value != nullptr) {
        gpGCPoolManager->Deallocate(value, size);
    }
}

VexValue* VexValueGC_PoolManager::GetFirstVexValue() {
    if (gpGCPoolManager == nullptr) {
        return nullptr;
    }
    return static_cast<VexValue*>(gpGCPoolManager->GetFirstAllocatedBlock());
}

VexValue* VexValueGC_PoolManager::GetNextVexValue(const VexValue* value) {
    if (gpGCPoolManager == nullptr) {
        return nullptr;
    }
    return static_cast<VexValue*>(gpGCPoolManager->GetNextAllocatedBlock(value));
}
