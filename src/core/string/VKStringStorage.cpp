#include "core/string/VKStringStorage.h"

#include <new>

size_t VKStringBlockSize(eVKStringStorage storage) {
    switch (storage) {
        case eVKStringStorage::kPool32:
            return 32;
        case eVKStringStorage::kPool64:
            return 64;
        case eVKStringStorage::kPool128:
            return 128;
        case eVKStringStorage::kPool192:
            return 192;
        case eVKStringStorage::kHeap:
            return 0;
    }
    return 0;
}

// Until the fixed-size pools and the general heap are in place, blocks come
// from the host's allocator; the storage tag already records which allocator
// each block belongs to.
void* VKStringAllocateBlock(eVKStringStorage /*storage*/, size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}

void VKStringFreeBlock(eVKStringStorage /*storage*/, void* block) {
    ::operator delete(block);
}
