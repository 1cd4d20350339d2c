#include "core/thread/ThreadAllocator.h"

#include <new>

namespace JX::Thread {

// Until the engine's heaps are in place the host's allocator serves.
void* ThreadAllocate(size_t bytes) {
    return ::operator new(bytes, std::nothrow);
}

void ThreadFree(void* block) {
    ::operator delete(block);
}

}  // namespace JX::Thread
