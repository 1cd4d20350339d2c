#pragma once

// State shared by the registry's units. Not for use outside the registry.

#include <cstdint>

#include "core/registry/Orvik.h"
#include "rvl/os.h"

namespace Orvik::detail {

// The run-time side of one subscribed block: its identity and its three
// tables of entries, allocated in one piece with the entries following.
struct SystemRecord : CListDNode {
    const uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    int16_t systemId = 0;
    uint16_t counts[3] = {0, 0, 0};  // by eEntryKind
    Entry* tables[3] = {nullptr, nullptr, nullptr};
};

extern OSMutex gMutexHandle;
extern CListDStack gSystems;
extern bool gIsInited;
extern JX::Allocator::ICoreAllocator* gpCoreAllocator;
extern bool gIsAllocSet;
extern int16_t gUniqueKeyId;

// Calls every client of a function-shaped list, newest first. The next node
// is read before each call, so a client may unsubscribe itself.
void CallFunctionClients(CListDStack& list, void* block);

// Holds the registry mutex for one scope.
class ScopedLock {
public:
    ScopedLock() { OSLockMutex(&gMutexHandle); }
    ~ScopedLock() { OSUnlockMutex(&gMutexHandle); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;
};

}  // namespace Orvik::detail
