#pragma once

// Host side of the flash storage: which host directory holds the game's home
// directory, how much room the storage has, and the injection of results and
// power cuts for tests.
//
// The settings belong to the host and last across machines; each machine
// reads them at NANDInit. The injection calls act on the running machine.

#include <cstdint>
#include <string>
#include <string_view>

namespace host::nand {

// The game's home directory on the storage, as NANDGetHomeDir answers it.
constexpr const char* kHomeDirectory = "/title/00010000/454e4352/data";

// The host directory that holds the home directory's files (--nand). Created
// at NANDInit when missing.
void SetRoot(std::string_view directory);
const std::string& Root();

struct Capacity {
    // Room left on the storage beyond what the home directory holds at NANDInit.
    uint32_t freeBlocks = 16'384;
    uint32_t freeEntries = 1'024;
    // The game's own quota: what its home directory may hold in all.
    uint32_t homeQuotaBlocks = 4'096;
    uint32_t homeQuotaEntries = 64;
};
void SetCapacity(const Capacity& capacity);
const Capacity& GetCapacity();

// Restores the default root ("out/nand") and capacity (for tests).
void ResetHostSettings();

// --- Injection into the running machine ----------------------------------

enum class Operation {
    Any,  // every call below counts
    Init,
    GetHomeDir,
    GetType,
    Create,
    Delete,
    Open,
    Close,
    Seek,
    Read,
    Write,
    Check,
};

// The `nth` call of `operation` from now on (1: the next one), and the
// `count` - 1 calls of it after that, answer `result` and change nothing.
void InjectResult(Operation operation, uint32_t nth, int32_t result, uint32_t count = 1);

// The `nth` NANDWrite from now on keeps only its first `bytesKept` bytes (they
// reach the host file) and the power goes: the run ends with kExitShutdown.
void InjectPowerCut(uint32_t nthWrite, uint32_t bytesKept);

// Removes the pending injections.
void ClearInjections();

// How many injected results are still to come (0 once every one was taken).
uint32_t PendingInjections();

}  // namespace host::nand
