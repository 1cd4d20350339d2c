#pragma once

// Where the UI host's objects live: the MEM2 heap for the in-game overlay,
// the MEM1 heap for the front end (the flag words of the engine's operator
// new).

#include <cstdint>

namespace vexhost {

constexpr int kFlagMem2 = 0x4000;
constexpr int kFlagMem1 = 0x8000;
// Package read buffers: the top of the MEM1 heap.
constexpr int kFlagMem1Top = 0x100;
constexpr int kPackageAlignment = 128;

constexpr int HeapFlag(bool overlay) {
    return overlay ? kFlagMem2 : kFlagMem1;
}

// An engine array of `count` T in the mode's heap. Running out of the UI's
// heap ends the run with a message: no caller could go on without it.
template <class T>
T* NewArray(uint32_t count, bool overlay);

// The same for raw bytes with the alignment given.
uint8_t* NewBytes(uint32_t count, int flags, int alignment);

[[noreturn]] void OutOfMemory(const char* what, uint64_t bytes);

}  // namespace vexhost

#include <new>

#include "core/memory/MemorySystem.h"

template <class T>
T* vexhost::NewArray(uint32_t count, bool overlay) {
    if (count == 0) {
        return nullptr;
    }
    T* array = new (HeapFlag(overlay)) T[count];
    if (array == nullptr) {
        OutOfMemory("UI array", uint64_t(count) * sizeof(T));
    }
    return array;
}
