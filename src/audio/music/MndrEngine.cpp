// The engine's globals, its lock, memory hooks, project and track
// selection, and its random generator.

#include <new>

#include "audio/music/MndrCore.h"
#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/Mutex.h"

namespace Mndr {

// Holds the state the whole engine shares and guards the way to it. MNDR_setcoreallocator installs
// the memory hooks, which MNDRI_lock needs to create the mutex on its first call. Under that lock
// MNDRI_switchproject or MNDRI_switchvoice points mdstate at a project, and the outermost
// MNDRI_unlock clears it again. MNDRI_gettrackptr resolves a handle without changing the selected
// project.
MNDRFINDERSTATE* mdstates[kProjectSlots] = {};
MNDRFINDERSTATE* mdstate = nullptr;
uint8_t inited = 0;
uint8_t paused = 0;
MndrSongProgressFunc songprogress = nullptr;
MndrEventReleaseFunc eventrelease = nullptr;
MndrEventActionFunc eventaction = nullptr;
uint32_t milliseconds = 0;
char bankservice = ' ';
int8_t volscale = 100;
uint32_t defaultfxbus = 0;
void* (*memalloc)(int size) = nullptr;
void (*memfree)(void* block) = nullptr;

}  // namespace Mndr

JX::Thread::Mutex* mndrmutex = nullptr;
// The engine's own generator: the game's add-with-carry generator with its
// own state, starting where seed 0 starts.
cRandom seedMNDR;

namespace {

JX::Allocator::ICoreAllocator* gAllocator = nullptr;
unsigned gAllocatorFlags = 0;

void* AllocatorAlloc(int size) {
    // A size of 0 or less is refused before the cast, which would turn a negative one into a huge
    // request.
    if (gAllocator == nullptr || size <= 0) {
        return nullptr;
    }
    return gAllocator->Alloc(static_cast<unsigned long>(size), "Meandro", gAllocatorFlags, 16, 0);
}

void AllocatorFree(void* block) {
    if (gAllocator != nullptr && block != nullptr) {
        gAllocator->Free(block, 0);
    }
}

}  // namespace

// Both hooks are set or cleared together. A block is freed through the allocator set at that
// moment, so blocks must be returned before another one is installed.
void MNDR_setcoreallocator(JX::Allocator::ICoreAllocator* allocator, unsigned flags) {
    gAllocator = allocator;
    gAllocatorFlags = flags;
    Mndr::memalloc = allocator != nullptr ? &AllocatorAlloc : nullptr;
    Mndr::memfree = allocator != nullptr ? &AllocatorFree : nullptr;
}

void* MNDRI_memalloc(int size) {
    return Mndr::memalloc != nullptr ? Mndr::memalloc(size) : nullptr;
}

void MNDRI_memfree(void* block) {
    if (Mndr::memfree != nullptr && block != nullptr) {
        Mndr::memfree(block);
    }
}

int MNDRI_lock(int64_t timeoutMs) {
    // Without a memory hook the mutex cannot be created and the lock counts as not taken.
    if (mndrmutex == nullptr) {
        void* block = MNDRI_memalloc(static_cast<int>(sizeof(JX::Thread::Mutex)));
        if (block == nullptr) {
            return 0;
        }
        mndrmutex = new (block) JX::Thread::Mutex();
    }
    if (timeoutMs == Mndr::kLockTryOnce) {
        // A try fails whenever anyone holds the lock, its owner included: a
        // service pass never runs inside a public call.
        if (mndrmutex->GetLockCount() > 0) {
            return 0;
        }
        return mndrmutex->Lock(JX::Thread::kTimeoutImmediate) >= 0 ? 1 : 0;
    }
    // Waits of 1 to 9999 ms are relative and larger values are taken as a point in thread time. At
    // thread time 60000 a timeout of 250 gives the deadline 60250, while 70000 is used as it
    // stands.
    JX::Thread::ThreadTime deadline = JX::Thread::kTimeoutNone;
    if (timeoutMs > 0 && timeoutMs < 10000) {
        deadline = static_cast<JX::Thread::ThreadTime>(JX::Thread::GetThreadTime() + timeoutMs);
    } else if (timeoutMs >= 10000) {
        deadline = static_cast<JX::Thread::ThreadTime>(timeoutMs);
    }
    return mndrmutex->Lock(deadline) >= 0 ? 1 : 0;
}

void MNDRI_unlock() {
    if (mndrmutex == nullptr) {
        return;
    }
    // Only the outermost unlock clears the selection, as an outer holder may still be using it. It
    // is done before Unlock, since afterwards another thread may have selected its own project.
    if (mndrmutex->GetLockCount() == 1) {
        Mndr::mdstate = nullptr;
    }
    mndrmutex->Unlock();
}

// Returns the project's id, which is nonzero on success. On failure mdstate keeps its former
// value, so callers must test the result before using it.
uint32_t MNDRI_switchproject(int slot, uint32_t mask) {
    if (slot < 0 || slot >= Mndr::kProjectSlots) {
        return 0;
    }
    Mndr::MNDRFINDERSTATE* project = Mndr::mdstates[slot];
    if (project == nullptr || project->map == nullptr) {
        return 0;
    }
    // A mask without instance bits matches every instance.
    if (mask > 0x0FFFFFFFu && (mask & project->projectId & Mndr::kInstanceMask) == 0) {
        return 0;
    }
    if ((mask & project->projectId & Mndr::kProjectMask) == 0) {
        return 0;
    }
    Mndr::mdstate = project;
    return project->projectId;
}

int MNDRI_switchvoice(uint32_t handle) {
    for (int slot = 0; slot < Mndr::kProjectSlots; ++slot) {
        uint32_t mask = handle;
        // A handle without project bits is tried with the bit of each slot in turn, 0x04000000 for
        // slot 2, and the first match wins.
        if ((handle & Mndr::kProjectMask) == 0) {
            mask |= 0x01000000u << slot;
        }
        if (MNDRI_switchproject(slot, mask) != 0) {
            return 1;
        }
    }
    return 0;
}

namespace {

int LowestTrackSlot(uint32_t handle) {
    const uint32_t tracks = handle & Mndr::kTrackMask;
    // Without a set bit the search below would not end. Bits 2 and 3 together give slot 2.
    if (tracks == 0) {
        return -1;
    }
    int slot = 0;
    while ((tracks & (1u << slot)) == 0) {
        ++slot;
    }
    return slot;
}

}  // namespace

Mndr::MNDRTRACK* MNDRI_gettrackptr(uint32_t handle) {
    for (Mndr::MNDRFINDERSTATE* project : Mndr::mdstates) {
        if (project == nullptr) {
            continue;
        }
        const uint32_t shared = handle & project->projectId;
        // Stricter than MNDRI_switchproject: the handle must share an instance bit as well as a
        // project bit. The first matching project decides, even if its track is null.
        if ((shared & Mndr::kInstanceMask) != 0 && (shared & Mndr::kProjectMask) != 0) {
            const int slot = LowestTrackSlot(handle);
            return slot >= 0 ? project->tracks[slot] : nullptr;
        }
    }
    return nullptr;
}

uint32_t MNDRI_random() {
    return seedMNDR.random();
}
