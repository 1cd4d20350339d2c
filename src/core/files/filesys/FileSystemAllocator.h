#pragma once

// Every record of the file system (devices, handles, path copies, archive
// and stream records) comes from the allocator given to the manager.

#include <cstddef>
#include <new>
#include <utility>

namespace qz::core::filesys {

void* Allocate(size_t size, const char* name = nullptr, unsigned int alignment = 4);
void Free(void* block, size_t size);

template <class T, class... Arguments>
T* New(Arguments&&... arguments) {
    void* memory = Allocate(sizeof(T), nullptr, alignof(T) < 4 ? 4 : alignof(T));
    return memory != nullptr ? new (memory) T(std::forward<Arguments>(arguments)...) : nullptr;
}

template <class T>
void Delete(T* object) {
    if (object != nullptr) {
        object->~T();
        Free(object, sizeof(T));
    }
}

// A copy of `text` (with its NUL) from the allocator; null when it fails.
char* CopyString(const char* text);
void FreeString(char* text);

}  // namespace qz::core::filesys
