// The replaceable global delete forms. A block of the engine's arenas (made
// by a flagged operator new form, vkNew or a pool) goes back to its owning
// allocator; every other pointer goes on to the definition this program
// would have had without these: the C++ library's, or a sanitizer's, found by
// the dynamic linker. The global new forms are not replaced.

#include <dlfcn.h>

#include <cstdlib>
#include <new>

#include "core/memory/MemorySystem.h"

namespace {

using DeleteFn = void (*)(void*);
using SizedDeleteFn = void (*)(void*, std::size_t);
using AlignedDeleteFn = void (*)(void*, std::align_val_t);
using SizedAlignedDeleteFn = void (*)(void*, std::size_t, std::align_val_t);
using NothrowDeleteFn = void (*)(void*, const std::nothrow_t&);
using AlignedNothrowDeleteFn = void (*)(void*, std::align_val_t, const std::nothrow_t&);

template <typename Fn>
Fn nextDefinition(const char* symbol) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
}

// The library forms, looked up once. Without a dynamic definition (a static
// link), blocks of the library's new come from malloc and go back to free.
struct tHostDelete {
    DeleteFn plain = nextDefinition<DeleteFn>("_ZdlPv");
    DeleteFn array = nextDefinition<DeleteFn>("_ZdaPv");
    SizedDeleteFn sized = nextDefinition<SizedDeleteFn>("_ZdlPvm");
    SizedDeleteFn sizedArray = nextDefinition<SizedDeleteFn>("_ZdaPvm");
    AlignedDeleteFn aligned = nextDefinition<AlignedDeleteFn>("_ZdlPvSt11align_val_t");
    AlignedDeleteFn alignedArray = nextDefinition<AlignedDeleteFn>("_ZdaPvSt11align_val_t");
    SizedAlignedDeleteFn sizedAligned =
        nextDefinition<SizedAlignedDeleteFn>("_ZdlPvmSt11align_val_t");
    SizedAlignedDeleteFn sizedAlignedArray =
        nextDefinition<SizedAlignedDeleteFn>("_ZdaPvmSt11align_val_t");
    NothrowDeleteFn nothrow = nextDefinition<NothrowDeleteFn>("_ZdlPvRKSt9nothrow_t");
    NothrowDeleteFn nothrowArray = nextDefinition<NothrowDeleteFn>("_ZdaPvRKSt9nothrow_t");
    AlignedNothrowDeleteFn alignedNothrow =
        nextDefinition<AlignedNothrowDeleteFn>("_ZdlPvSt11align_val_tRKSt9nothrow_t");
    AlignedNothrowDeleteFn alignedNothrowArray =
        nextDefinition<AlignedNothrowDeleteFn>("_ZdaPvSt11align_val_tRKSt9nothrow_t");
};

const tHostDelete& hostDelete() {
    static const tHostDelete forms;
    return forms;
}

}  // namespace

namespace Memory {
// Resolves the library forms before the first engine block exists.
void prepareHostDelete() {
    hostDelete();
}
}  // namespace Memory

void operator delete(void* p) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().plain != nullptr) {
        hostDelete().plain(p);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().array != nullptr) {
        hostDelete().array(p);
    } else {
        std::free(p);
    }
}

void operator delete(void* p, std::size_t size) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().sized != nullptr) {
        hostDelete().sized(p, size);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p, std::size_t size) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().sizedArray != nullptr) {
        hostDelete().sizedArray(p, size);
    } else {
        std::free(p);
    }
}

void operator delete(void* p, std::align_val_t alignment) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().aligned != nullptr) {
        hostDelete().aligned(p, alignment);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p, std::align_val_t alignment) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().alignedArray != nullptr) {
        hostDelete().alignedArray(p, alignment);
    } else {
        std::free(p);
    }
}

void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().sizedAligned != nullptr) {
        hostDelete().sizedAligned(p, size, alignment);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p, std::size_t size, std::align_val_t alignment) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().sizedAlignedArray != nullptr) {
        hostDelete().sizedAlignedArray(p, size, alignment);
    } else {
        std::free(p);
    }
}

void operator delete(void* p, const std::nothrow_t& tag) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().nothrow != nullptr) {
        hostDelete().nothrow(p, tag);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p, const std::nothrow_t& tag) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().nothrowArray != nullptr) {
        hostDelete().nothrowArray(p, tag);
    } else {
        std::free(p);
    }
}

void operator delete(void* p, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowDelete(p);
    } else if (hostDelete().alignedNothrow != nullptr) {
        hostDelete().alignedNothrow(p, alignment, tag);
    } else {
        std::free(p);
    }
}

void operator delete[](void* p, std::align_val_t alignment, const std::nothrow_t& tag) noexcept {
    if (Memory::isEngineBlock(p)) {
        vkSlowArrayDelete(p);
    } else if (hostDelete().alignedNothrowArray != nullptr) {
        hostDelete().alignedNothrowArray(p, alignment, tag);
    } else {
        std::free(p);
    }
}
