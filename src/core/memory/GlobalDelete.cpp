// The replaceable global new and delete forms. A block of the engine's arenas
// (made by a flagged operator new form, vkNew or a pool) goes back to its
// owning allocator; every other block is the host's, made here from malloc
// (or aligned_alloc) and given back to free. Replacing the new forms as well
// keeps each host block's allocation and release in one family whatever the
// C++ library or sanitizer runtime defines, linked statically or not.

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/memory/MemorySystem.h"

namespace {

enum class Form { Single, Array };

std::atomic<const Memory::tHostBlockSource*> gHostBlockSource{nullptr};

void* TakeHostBlock(std::size_t size, std::size_t alignment) {
    if (const Memory::tHostBlockSource* source = gHostBlockSource.load(std::memory_order_acquire)) {
        return source->allocate(size, alignment);
    }
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    return std::aligned_alloc(alignment, rounded);
}

// The standard's allocation loop: ask the new-handler for room until one is
// found, or fail as the form says.
void* AllocateHost(std::size_t size, std::size_t alignment) {
    size = std::max<std::size_t>(size, 1);
    for (;;) {
        void* block = TakeHostBlock(size, alignment);
        if (block != nullptr) {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            return nullptr;
        }
        handler();
    }
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = AllocateHost(size, alignment);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    return block;
}

void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return AllocateHost(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

void Release(void* block, Form form) noexcept {
    if (block == nullptr) {
        return;
    }
    if (Memory::isEngineBlock(block)) {
        if (form == Form::Array) {
            vkSlowArrayDelete(block);
        } else {
            vkSlowDelete(block);
        }
        return;
    }
    if (const Memory::tHostBlockSource* source = gHostBlockSource.load(std::memory_order_acquire)) {
        source->release(block);
        return;
    }
    std::free(block);
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

std::size_t AlignmentOf(std::align_val_t alignment) {
    return static_cast<std::size_t>(alignment);
}

}  // namespace

namespace Memory {
// Kept for the memory system's start-up: the host forms need no preparation.
void prepareHostDelete() {}

void setHostBlockSource(const tHostBlockSource* source) {
    gHostBlockSource.store(source, std::memory_order_release);
}
}  // namespace Memory

void* operator new(std::size_t size) {
    return AllocateOrThrow(size, kDefault);
}
void* operator new[](std::size_t size) {
    return AllocateOrThrow(size, kDefault);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefault);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kDefault);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return AllocateOrThrow(size, AlignmentOf(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, AlignmentOf(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, AlignmentOf(alignment));
}

void operator delete(void* p) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p) noexcept {
    Release(p, Form::Array);
}
void operator delete(void* p, std::size_t) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p, std::size_t) noexcept {
    Release(p, Form::Array);
}
void operator delete(void* p, std::align_val_t) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    Release(p, Form::Array);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    Release(p, Form::Array);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    Release(p, Form::Array);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p, Form::Single);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    Release(p, Form::Array);
}
