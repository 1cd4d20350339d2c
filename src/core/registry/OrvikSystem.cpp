#include <cstddef>
#include <new>

#include "core/registry/OrvikInternal.h"
#include "core/registry/OrvikSchema.h"
#include "core/registry/OrvikTestAccess.h"

namespace Orvik {

namespace detail {

OSMutex gMutexHandle;
CListDStack gSystems;
bool gIsInited = false;
JX::Allocator::ICoreAllocator* gpCoreAllocator = nullptr;
bool gIsAllocSet = false;
int16_t gUniqueKeyId = 0;

void CallFunctionClients(CListDStack& list, void* block) {
    CListDNode* node = list.head;
    while (node != nullptr) {
        CListDNode* next = node->next;
        auto* client = static_cast<FunctionClient*>(node);
        if (client->callback != nullptr) {
            client->callback(block, client->user);
        }
        node = next;
    }
}

}  // namespace detail

using namespace detail;

namespace {

constexpr const char* kAllocName = "OrvikAlloc";
constexpr unsigned int kAllocFlags = 1;

}  // namespace

int16_t GenerateUniqueKeyId() {
    int32_t next = gUniqueKeyId + 1;
    if (next > INT16_MAX) {
        next = 1;
    }
    gUniqueKeyId = static_cast<int16_t>(next);
    return gUniqueKeyId;
}

namespace System {

int32_t SetAllocator(JX::Allocator::ICoreAllocator* allocator) {
    if (gIsInited) {
        return kResultAllocatorLocked;
    }
    gpCoreAllocator = allocator;
    gIsAllocSet = true;
    return kResultOk;
}

int32_t SetAbortMessage(void (*)(const char*)) {
    return kResultOk;
}

int32_t Init() {
    OSInitMutex(&gMutexHandle);
    gSystems.head = nullptr;
    gIsInited = true;
    return kResultOk;
}

int32_t Lock() {
    OSLockMutex(&gMutexHandle);
    return kResultOk;
}

int32_t Unlock() {
    OSUnlockMutex(&gMutexHandle);
    return kResultOk;
}

void* Alloc(unsigned long size) {
    ScopedLock lock;
    if (gpCoreAllocator == nullptr) {
        return nullptr;
    }
    return gpCoreAllocator->Alloc(size, kAllocName, kAllocFlags);
}

void Free(void* block) {
    ScopedLock lock;
    if (gpCoreAllocator != nullptr && block != nullptr) {
        gpCoreAllocator->Free(block, 0);
    }
}

int32_t Subscribe(const void* block, uint32_t size) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    tSchemaHeader header{};
    if (!ReadSchemaHeader(bytes, size, header)) {
        return kResultBadBlock;
    }
    // Every name is checked before anything is allocated or published.
    const uint32_t total = uint32_t{header.functionCount} + header.classCount + header.globalCount;
    for (int kind = 0; kind < 3; ++kind) {
        const uint16_t count = kind == 0   ? header.functionCount
                               : kind == 1 ? header.classCount
                                           : header.globalCount;
        for (uint32_t i = 0; i < count; ++i) {
            tSchemaEntry entry{};
            if (!ReadSchemaEntry(bytes, size, header, kind, i, entry)) {
                return kResultBadBlock;
            }
        }
    }
    if (gpCoreAllocator == nullptr) {
        return kResultAllocFailed;
    }
    const unsigned long bytesNeeded = sizeof(SystemRecord) + sizeof(Entry) * total;
    void* memory =
        gpCoreAllocator->Alloc(bytesNeeded, kAllocName, kAllocFlags, alignof(std::max_align_t), 0);
    if (memory == nullptr) {
        return kResultAllocFailed;
    }
    auto* record = new (memory) SystemRecord;
    auto* entries = reinterpret_cast<Entry*>(static_cast<char*>(memory) + sizeof(SystemRecord));
    record->block = bytes;
    record->blockSize = size;
    record->systemId = header.systemId;
    record->counts[0] = header.functionCount;
    record->counts[1] = header.classCount;
    record->counts[2] = header.globalCount;
    uint32_t next = 0;
    for (int kind = 0; kind < 3; ++kind) {
        record->tables[kind] = entries + next;
        for (uint32_t i = 0; i < record->counts[kind]; ++i) {
            tSchemaEntry read{};
            ReadSchemaEntry(bytes, size, header, kind, i, read);
            Entry* entry = new (entries + next) Entry;
            entry->name = read.name;
            entry->entryId = read.entryId;
            entry->value = read.initialValue;
            entry->key = GenerateUniqueKeyId();
            ++next;
        }
    }
    gSystems.Push(record);
    return kResultOk;
}

void ResetForTests() {
    CListDNode* node = gSystems.head;
    while (node != nullptr) {
        CListDNode* next = node->next;
        if (gpCoreAllocator != nullptr) {
            gpCoreAllocator->Free(static_cast<SystemRecord*>(node), 0);
        }
        node = next;
    }
    gSystems.head = nullptr;
    gIsInited = false;
    gpCoreAllocator = nullptr;
    gIsAllocSet = false;
    gUniqueKeyId = 0;
}

}  // namespace System

}  // namespace Orvik
