#include "engine_heap.h"

#include <cstring>

#include "core/memory/MemorySystem.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace gamedatatest {

namespace {

void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

}  // namespace

void RunWithEngineHeap(const std::function<void()>& body) {
    support::RunOnMachine([&body] {
        // What start-up does: aligned arenas handed whole to the memory system.
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        body();
    });
}

uint8_t* CopyToEngineHeap(const std::vector<uint8_t>& bytes) {
    auto* copy = new (0) uint8_t[bytes.empty() ? 1 : bytes.size()];
    if (copy != nullptr && !bytes.empty()) {
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    return copy;
}

}  // namespace gamedatatest
