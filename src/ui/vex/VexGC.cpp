/*
 * Reclaims values that reference counting leaves behind by marking from the roots and then
 * sweeping the GC pool. CleanUnreachable marks from values with a root count and from the global
 * references, drops the pointers held by unmarked values, and only then deletes them. CleanAll
 * does the same without marking, so it takes the whole pool. The mark bit on each value is the
 * shared state: it must be clear when a collection starts, and the sweep clears it on survivors.
 */
#include "ui/vex/VexGC.h"

#include "ui/vex/StringPool.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

VexGCMarker::~VexGCMarker() {
    VexNonGCFree(mStack, mCapacity * sizeof(VexValue*));
}

void VexGCMarker::Push(VexValue* value) {
    if (mCount == mCapacity) {
        const size_t capacity = mCapacity == 0 ? 64 : mCapacity * 2;
        auto* stack = static_cast<VexValue**>(VexNonGCAlloc(capacity * sizeof(VexValue*)));
        if (stack == nullptr) {
            // Without room to remember it, visit its references at once.
            value->RegisterReferences(*this);
            return;
        }
        // Copy the queued entries before the old block is freed; growth goes 64, 128, 256.
        for (size_t i = 0; i < mCount; ++i) {
            stack[i] = mStack[i];
        }
        VexNonGCFree(mStack, mCapacity * sizeof(VexValue*));
        mStack = stack;
        mCapacity = capacity;
    }
    mStack[mCount++] = value;
}

void VexGCMarker::Visit(VexValue* value) {
    if (value == nullptr || value->getGCMark() || !value->IsGarbageCollected()) {
        return;
    }
    // The mark is set before queueing, so a value reached again through a cycle is turned away
    // above and Drain comes to an end.
    value->setGCMark(true);
    Push(value);
}

void VexGCMarker::Drain() {
    while (mCount > 0) {
        VexValue* value = mStack[--mCount];
        value->RegisterReferences(*this);
    }
}

void VexRegisterGlobalReferences(VexGCMarker& marker) {
    VexHooks().RegisterAnimationPoolReferences(marker);
    if (gpObjRegistrationHash != nullptr) {
        gpObjRegistrationHash->RegisterReferences(marker);
    }
    marker.Drain();
}

namespace {

void RunReleaseVector() {
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
}

void ClearScalarPools() {
    VexBoolean::ClearPool();
    VexInteger::ClearPool();
    VexFloat::ClearPool();
    StringPool::ClearTemporaryPool();
}

// Drops every reference that the selected GC values hold, leaving the
// values themselves standing for the sweep.
template <class Select>
void DestroyPointersOf(Select select) {
    // The old setting is put back rather than cleared, so a caller that had already suspended
    // deletions keeps them suspended.
    const bool saved = VexValue::sbSuspendRefcountDeletions;
    VexValue::sbSuspendRefcountDeletions = true;
    for (VexValue* value = VexValueGC_PoolManager::GetFirstVexValue(); value != nullptr;
         value = VexValueGC_PoolManager::GetNextVexValue(value)) {
        if (select(value)) {
            value->PreDestroy();
            value->DestroyGCPointers();
        }
    }
    VexValue::sbSuspendRefcountDeletions = saved;
}

}  // namespace

void VexGC::Initialize() {}

void VexGC::CleanUnreachable() {
    RunReleaseVector();

    VexGCMarker marker;
    for (VexValue* value = VexValueGC_PoolManager::GetFirstVexValue(); value != nullptr;
         value = VexValueGC_PoolManager::GetNextVexValue(value)) {
        // Roots are marked here directly, without Visit's IsGarbageCollected test, and drained one
        // at a time.
        if (value->getGCRoot() != 0 && !value->getGCMark()) {
            value->setGCMark(true);
            value->RegisterReferences(marker);
            marker.Drain();
        }
    }
    VexRegisterGlobalReferences(marker);

    // This is a separate pass because dead values may point at each other: all of them let go
    // before the first is deleted.
    DestroyPointersOf([](VexValue* value) { return !value->getGCMark(); });

    for (VexValue* value = VexValueGC_PoolManager::GetFirstVexValue(); value != nullptr;) {
        VexValue* current = value;
        if (current->getGCMark()) {
            // Survivors lose their mark here, which leaves the pool ready for the next collection.
            current->setGCMark(false);
            value = VexValueGC_PoolManager::GetNextVexValue(current);
            continue;
        }
        current->DeleteThis();
        // The walk goes on from the block just freed.
        value = VexValueGC_PoolManager::GetNextVexValue(current);
    }

    RunReleaseVector();
    ClearScalarPools();
}

void VexGC::CleanAll() {
    RunReleaseVector();
    DestroyPointersOf([](VexValue*) { return true; });
    RunReleaseVector();
    for (VexValue* value = VexValueGC_PoolManager::GetFirstVexValue(); value != nullptr;) {
        VexValue* current = value;
        current->DeleteThis();
        value = VexValueGC_PoolManager::GetNextVexValue(current);
    }
    RunReleaseVector();
    ClearScalarPools();
}
