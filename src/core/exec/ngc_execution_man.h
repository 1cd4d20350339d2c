#pragma once

// The execution manager on the console's OS threads. Both thread stacks and
// thread records live inside the object, so the whole manager is one
// allocation.

#include <cstdint>

#include "core/exec/execution_man.h"
#include "rvl/os.h"

class cNGCExecutionMan final : public cExecutionMan {
public:
    static constexpr uint32_t kTimerStackSize = 16384;
    static constexpr uint32_t kLoadStackSize = 65536;

    cNGCExecutionMan() = default;
    ~cNGCExecutionMan() override = default;

    void init(int timerHz) override;
    void purge() override;
    void wait() override;
    void wakeup() override;
    int getCurrentThreadId() override;
    void setTimerHz(int) override {}
    int getTimerHz() override { return 60; }
    void load(cAppModule* module) override;
    bool isLoadDone() override;
    void halt() override;
    void signalHalt() override;
    virtual OSThread* getMainThread();

    // The halting thread waits here until the main thread has run the halt
    // callback.
    void waitHalt();
    bool isHalted() const { return mHalted; }
    OSThread* getTimerThread() { return &mTimerThread; }
    OSThread* getLoadThread() { return &mLoadThread; }

    // The video post-retrace callback: wakes the timer thread unless halted.
    static void _timerFunction(uint32_t retraceCount);

private:
    static void* _timerThreadFunction(void* argument);
    static void* _loadThreadFunction(void* argument);
    void timerThreadLoop();
    void loadThreadLoop();
    // Waits until the thread has ended, waking its queue while it lingers.
    void waitForEnd(OSThread* thread, OSThreadQueue* queue);

    OSThreadQueue mMainThreadQueue{};
    cAppModule* mLoadModule = nullptr;
    OSThread* mMainThread = nullptr;
    uint8_t mTimerThreadStack[kTimerStackSize] = {};
    OSThread mTimerThread{};
    OSThreadQueue mTimerQueue{};
    uint8_t mLoadThreadStack[kLoadStackSize] = {};
    OSThread mLoadThread{};
    OSThreadQueue mLoadQueue{};
    OSThreadQueue mHaltQueue{};
    bool mTimerQuit = false;
    bool mLoadQuit = false;
    bool mHalted = false;
};
