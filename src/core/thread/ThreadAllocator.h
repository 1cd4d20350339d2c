#pragma once

// Memory of the thread library: heap thread records beyond the static ones
// and the stacks it allocates itself. This is the one place that talks to the
// memory system.

#include <cstddef>

namespace JX::Thread {

void* ThreadAllocate(size_t bytes);
void ThreadFree(void* block);

}  // namespace JX::Thread
