#include "core/exec/ngc_execution_man.h"

#include "core/app/app_module.h"
#include "host/machine.h"
#include "rvl/vi.h"

namespace {

// How long a thread that waits for another one's end sleeps between looks:
// the ending thread may be less urgent, so the waiter must let it run.
constexpr OSTime kEndPollTicks = OS_TIMER_CLOCK / 1000;

}  // namespace

void cNGCExecutionMan::init(int /*timerHz*/) {
    mTimerQuit = false;
    mLoadQuit = false;
    mHalted = false;
    mLoadModule = nullptr;
    OSInitThreadQueue(&mMainThreadQueue);
    OSInitThreadQueue(&mTimerQueue);
    OSInitThreadQueue(&mLoadQueue);
    OSInitThreadQueue(&mHaltQueue);
    mMainThread = OSGetCurrentThread();
    const int32_t priority = OSGetThreadPriority(mMainThread);
    OSCreateThread(&mTimerThread, _timerThreadFunction, this, mTimerThreadStack + kTimerStackSize,
                   kTimerStackSize, priority - 1, OS_THREAD_ATTR_DETACH);
    OSCreateThread(&mLoadThread, _loadThreadFunction, this, mLoadThreadStack + kLoadStackSize,
                   kLoadStackSize, priority + 1, OS_THREAD_ATTR_DETACH);
    host::SetThreadName(&mTimerThread, "execution timer");
    host::SetThreadName(&mLoadThread, "execution load");
    OSResumeThread(&mTimerThread);
    OSResumeThread(&mLoadThread);
    VISetPostRetraceCallback(_timerFunction);
}

void cNGCExecutionMan::waitForEnd(OSThread* thread, OSThreadQueue* queue) {
    while (!OSIsThreadTerminated(thread)) {
        OSWakeupThread(queue);
        if (OSIsThreadTerminated(thread)) {
            break;
        }
        OSSleepTicks(kEndPollTicks);
    }
}

void cNGCExecutionMan::purge() {
    mTimerQuit = true;
    OSWakeupThread(&mTimerQueue);
    waitForEnd(&mTimerThread, &mTimerQueue);
    mLoadQuit = true;
    OSWakeupThread(&mLoadQueue);
    waitForEnd(&mLoadThread, &mLoadQueue);
}

void cNGCExecutionMan::wait() {
    OSSleepThread(&mMainThreadQueue);
}

void cNGCExecutionMan::wakeup() {
    OSWakeupThread(&mMainThreadQueue);
}

int cNGCExecutionMan::getCurrentThreadId() {
    return OSGetThreadPriority(OSGetCurrentThread());
}

void cNGCExecutionMan::load(cAppModule* module) {
    mLoadModule = module;
    OSWakeupThread(&mLoadQueue);
}

bool cNGCExecutionMan::isLoadDone() {
    return mLoadModule == nullptr;
}

OSThread* cNGCExecutionMan::getMainThread() {
    return mMainThread;
}

void cNGCExecutionMan::_timerFunction(uint32_t /*retraceCount*/) {
    auto* manager = dynamic_cast<cNGCExecutionMan*>(getTheExecutionMan());
    if (manager != nullptr && !manager->mHalted) {
        OSWakeupThread(&manager->mTimerQueue);
    }
}

void* cNGCExecutionMan::_timerThreadFunction(void* argument) {
    static_cast<cNGCExecutionMan*>(argument)->timerThreadLoop();
    return nullptr;
}

void* cNGCExecutionMan::_loadThreadFunction(void* argument) {
    static_cast<cNGCExecutionMan*>(argument)->loadThreadLoop();
    return nullptr;
}

void cNGCExecutionMan::timerThreadLoop() {
    for (;;) {
        OSSleepThread(&mTimerQueue);
        if (mTimerQuit) {
            mTimerQuit = false;
            return;
        }
        cExecutionMan::timerFunction();
    }
}

void cNGCExecutionMan::loadThreadLoop() {
    for (;;) {
        // The look at the hand-over pointer and the sleep are one atomic step,
        // so a module queued in between is not missed.
        const BOOL enabled = OSDisableInterrupts();
        while (mLoadModule == nullptr && !mLoadQuit) {
            OSSleepThread(&mLoadQueue);
        }
        OSRestoreInterrupts(enabled);
        if (mLoadQuit) {
            mLoadQuit = false;
            return;
        }
        cAppModule* module = mLoadModule;
        module->load();
        // A module queued while this one loaded stays queued and is loaded
        // next, without sleeping first.
        const BOOL restore = OSDisableInterrupts();
        if (mLoadModule == module) {
            mLoadModule = nullptr;
        }
        OSRestoreInterrupts(restore);
        wakeup();
    }
}

void cNGCExecutionMan::halt() {
    OSThread* caller = OSGetCurrentThread();
    if (caller != &mTimerThread) {
        mTimerQuit = true;
        OSWakeupThread(&mTimerQueue);
        waitForEnd(&mTimerThread, &mTimerQueue);
    }
    if (caller != &mLoadThread) {
        OSSuspendThread(&mLoadThread);
    }
    if (caller == mMainThread) {
        checkHalt(false);
    } else {
        wakeup();
        waitHalt();
    }
}

void cNGCExecutionMan::waitHalt() {
    OSSleepThread(&mHaltQueue);
}

void cNGCExecutionMan::signalHalt() {
    OSWakeupThread(&mHaltQueue);
    mHalted = true;
    // The calling thread stops here for good.
    for (;;) {
        OSSleepThread(&mTimerQueue);
    }
}
