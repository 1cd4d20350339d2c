#pragma once

// One booted machine with the engine heap for a whole fuzzing run. Booting
// (arenas, memory system, threads) costs far more than one input, so the
// machine's main thread stays up and takes the inputs one at a time from
// the fuzzer's thread.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "core/memory/MemorySystem.h"
#include "host/machine.h"
#include "rvl/os.h"

namespace fuzzsupport {

class EngineWorker {
public:
    using Body = std::function<void(const uint8_t*, size_t)>;
    using Setup = std::function<void()>;

    explicit EngineWorker(Body body) : EngineWorker(Setup(), std::move(body)) {}
    // `setup` runs once on the machine's main thread, after the memory
    // system and before the first input: the services every input shares
    // (the file layer, a loaded locale) are started there.
    EngineWorker(Setup setup, Body body)
        : mSetup(std::move(setup)), mBody(std::move(body)), mThread([this] { Serve(); }) {}

    // Runs the body on the machine's main thread and waits for it.
    void Run(const uint8_t* data, size_t size) {
        std::unique_lock<std::mutex> lock(mMutex);
        mData = data;
        mSize = size;
        mPending = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return !mPending; });
    }

private:
    static void* AlignUp(void* p) {
        return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
    }
    static void* AlignDown(void* p) {
        return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
    }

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
            if (mSetup) {
                mSetup();
            }
            // Nothing else runs on this machine, so waiting here for the
            // next input outside its scheduler holds up no other thread.
            for (;;) {
                std::unique_lock<std::mutex> lock(mMutex);
                mChanged.wait(lock, [this] { return mPending; });
                mBody(mData, mSize);
                mPending = false;
                mChanged.notify_all();
            }
            return 0;
        });
    }

    Setup mSetup;
    Body mBody;
    std::mutex mMutex;
    std::condition_variable mChanged;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mPending = false;
    std::thread mThread;
};

}  // namespace fuzzsupport
