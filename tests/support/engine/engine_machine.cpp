#include "support/engine/engine_machine.h"

#include <cstdint>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/system/system_thread.h"
#include "host/disc.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace support {

namespace {

void* AlignUp(void* pointer) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(pointer) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* pointer) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(pointer) & ~uintptr_t{31});
}

void StartMemorySystem() {
    OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
    OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
    OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
    OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
    vkInitMemorySystem();
    OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
    OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
}

}  // namespace

int RunWithEngineHeap(const std::function<void()>& body) {
    return RunOnMachine([&body] {
        StartMemorySystem();
        body();
    });
}

int RunWithEngineFiles(const std::string& discRoot, const std::function<void()>& body) {
    return RunWithEngineFiles(discRoot, body, TestMachineConfig());
}

int RunWithEngineFiles(const std::string& discRoot, const std::function<void()>& body,
                       const host::MachineConfig& config) {
    host::disc::SetRoot(discRoot);
    const int code = RunOnMachine(
        [&body] {
            StartMemorySystem();
            THREAD_init();
            cVKFileSystem::InitFileSystem();
            body();
            cVKFileSystem::CloseFileSystem();
        },
        config);
    host::disc::ResetHostSettings();
    return code;
}

}  // namespace support
