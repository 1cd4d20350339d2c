#include "core/startup/system_init.h"

#include <cstddef>
#include <cstdint>

#include "core/files/VKFileSystem.h"
#include "core/hash/Random.h"
#include "core/shell/exception.h"
#include "core/startup/shell_bindings.h"
#include "core/system/engine_memory.h"
#include "core/system/system_thread.h"
#include "core/system/system_timer.h"
#include "rvl/dvd.h"
#include "rvl/os.h"
#include "rvl/pad.h"
#include "rvl/vi.h"

namespace {

constexpr uintptr_t kArenaAlignment = 32;

void* AddressToPointer(uintptr_t address, void* base) {
    // Moves within the arena the pointer came from, without an integer to
    // pointer round trip. The step is signed: aligning the high end moves
    // the pointer down, which as an unsigned offset would wrap around.
    const auto step = static_cast<ptrdiff_t>(address - reinterpret_cast<uintptr_t>(base));
    return static_cast<uint8_t*>(base) + step;
}

}  // namespace

void AlignArenaBounds(void*& low, void*& high) {
    const uintptr_t lowAddress = reinterpret_cast<uintptr_t>(low);
    const uintptr_t highAddress = reinterpret_cast<uintptr_t>(high);
    const uintptr_t alignedLow = (lowAddress + kArenaAlignment - 1) & ~(kArenaAlignment - 1);
    const uintptr_t alignedHigh = highAddress & ~(kArenaAlignment - 1);
    low = AddressToPointer(alignedLow, low);
    high = AddressToPointer(alignedHigh, high);
}

void systemInit() {
    OSInit();
    DVDInit();
    VIInit();

    VIEnableDimming(TRUE);
    VISetTimeToDimming(0);

    // Black from the first field until the first frame is complete.
    VISetBlack(TRUE);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();

    PADInit();
    TIMER_init(60);

    // Both generators start from the same seed, the low word of the time.
    const OSTime now = OSGetTime();
    const uint32_t seed = static_cast<uint32_t>(now);
    AIsrand(seed);
    VKsrand(seed);

    THREAD_init();

    void* mem1Low = OSGetMEM1ArenaLo();
    void* mem1High = OSGetMEM1ArenaHi();
    AlignArenaBounds(mem1Low, mem1High);
    OSSetMEM1ArenaLo(mem1Low);
    OSSetMEM1ArenaHi(mem1High);
    void* mem2Low = OSGetMEM2ArenaLo();
    void* mem2High = OSGetMEM2ArenaHi();
    AlignArenaBounds(mem2Low, mem2High);
    OSSetMEM2ArenaLo(mem2Low);
    OSSetMEM2ArenaHi(mem2High);

    engine_memory::InitMemorySystem();
    engine_memory::ValidateMemory();

    // The memory system owns both arenas now: nothing else may take from
    // them.
    OSSetMEM1ArenaLo(mem1High);
    OSSetMEM2ArenaLo(mem2High);

    cVKFileSystem::InitFileSystem();
    // The shell reaches the periodic tasks and the file layer through its
    // links; they must be in place before it registers its check.
    shell_bindings::InstallEngineLinks();
    gException.InitExceptions();
}
