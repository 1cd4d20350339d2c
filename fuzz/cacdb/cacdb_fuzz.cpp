// Feeds arbitrary bytes to the parts-database loader on a booted machine with
// the engine heap. An image it accepts must survive every placement and a
// recipe build for both genders without reading outside itself.
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/memory/MemorySystem.h"
#include "gamedata/characters/CharAssembly.h"
#include "host/machine.h"
#include "rvl/os.h"

namespace {

void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

void Exercise(const uint8_t* data, size_t size) {
    auto* image = new (0) uint8_t[size == 0 ? 1 : size];
    if (image == nullptr) {
        return;
    }
    std::memcpy(image, data, size);
    cBECAC assembly;
    if (assembly.LoadImage(image, static_cast<uint32_t>(size)) != eCACLoadResult::kOk) {
        return;
    }
    const cBECACDB& db = *assembly.GetDatabase();
    for (int pass = 0; pass < 2; ++pass) {
        assembly.ClearParts();
        for (int32_t i = 0; i < db.PartCount() && i < 256; ++i) {
            assembly.AddPartToZone(&db.Part(i), pass == 1);
        }
        cCharRecipe recipe;
        if (recipe.SetMax(100, 100)) {
            recipe.SetCharacter(static_cast<eCharacter>(pass == 0 ? 4 : 1));
            assembly.GenerateRecipeFromCurrentZoneState(&recipe, recipe.GetGender(), 255);
        }
    }
    tBECustomCharacterData record;
    std::memset(&record, 0, sizeof(record));
    record.character = static_cast<eCharacter>(9);
    delete assembly.CreateCustomRecipe(&record, 255);
    delete assembly.CreateNPCRecipe(static_cast<eCharacter>(10), 255, false);
}

// One machine serves every input: booting one (arenas, memory system,
// threads) costs far more than an input, so its main thread stays up and
// takes the inputs one at a time from the fuzzer's thread.
class MachineWorker {
public:
    MachineWorker() : mThread([this] { Serve(); }) {}

    void Run(const uint8_t* data, size_t size) {
        std::unique_lock<std::mutex> lock(mMutex);
        mData = data;
        mSize = size;
        mPending = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mPending; });
    }

private:
    void Serve() {
        host::MachineConfig config;
        config.mem1Size = 8u << 20;
        config.mem2Size = 16u << 20;
        config.watchdogSeconds = 0;
        config.trace = false;
        host::Run(config, [this] {
            OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
            OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
            OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
            OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
            vkInitMemorySystem();
            OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
            OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
            // Nothing else runs on this machine, so waiting here for the
            // next input outside its scheduler holds up no other thread.
            for (;;) {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [this] { return mPending; });
                Exercise(mData, mSize);
                mPending = false;
                mChanged.notify_all();
            }
            return 0;
        });
    }

    std::mutex mMutex;
    std::condition_variable mChanged;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mPending = false;
    std::thread mThread;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static MachineWorker* worker = new MachineWorker();
    worker->Run(data, size);
    return 0;
}
