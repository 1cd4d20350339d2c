// The execution manager on the machine's threads, driven by the video
// retrace.

#include "core/exec/ngc_execution_man.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/app/app_man.h"
#include "core/app/app_module.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "support/machine.h"

namespace {

constexpr OSTime kRetrace = OS_TIMER_CLOCK / 60;

class tTickApp final : public cAppMan {
public:
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return false; }
    void timerCallback() override {
        ++callbacks;
        callbackThreadPriority = OSGetThreadPriority(OSGetCurrentThread());
    }
    void adopt(cExecutionMan* manager) { mExecutionMan = manager; }

    int callbacks = 0;
    int32_t callbackThreadPriority = -1;
};

// A module whose load takes a set time on the load thread.
class tTimedModule final : public cAppModule {
public:
    explicit tTimedModule(OSTime loadTicks) : mLoadTicks(loadTicks) {}
    void load() override {
        loadStart = OSGetTime();
        loadThreadPriority = OSGetThreadPriority(OSGetCurrentThread());
        OSSleepTicks(mLoadTicks);
        loadEnd = OSGetTime();
        ++loads;
    }
    bool loseFocus() override { return true; }
    void update() override {}
    bool render() override { return false; }

    OSTime loadStart = 0;
    OSTime loadEnd = 0;
    int32_t loadThreadPriority = -1;
    int loads = 0;

private:
    OSTime mLoadTicks;
};

// Boots the video interface and an application holding a started manager.
template <typename Body>
void WithManager(Body body) {
    const int code = support::RunOnMachine([&] {
        VIInit();
        tTickApp app;
        auto* manager = new cNGCExecutionMan();
        app.adopt(manager);
        manager->init(60);
        body(app, *manager);
        app.loadexecpurge();
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(NGCExecutionMan, ThreadsRunOneStepAroundTheMainThread) {
    WithManager([](tTickApp& app, cNGCExecutionMan& manager) {
        const int32_t mainPriority = OSGetThreadPriority(OSGetCurrentThread());
        EXPECT_EQ(manager.getCurrentThreadId(), mainPriority);
        EXPECT_EQ(manager.getMainThread(), OSGetCurrentThread());
        EXPECT_EQ(OSGetThreadPriority(manager.getTimerThread()), mainPriority - 1);
        EXPECT_EQ(OSGetThreadPriority(manager.getLoadThread()), mainPriority + 1);
        tTimedModule module(1000);
        manager.load(&module);
        while (!manager.isLoadDone()) {
            manager.wait();
        }
        EXPECT_EQ(module.loadThreadPriority, mainPriority + 1);
        manager.wait();
        EXPECT_EQ(app.callbackThreadPriority, mainPriority - 1);
    });
}

TEST(NGCExecutionMan, TicksOncePerRetraceAndWakesTheMainThread) {
    WithManager([](tTickApp& app, cNGCExecutionMan& manager) {
        manager.wait();  // align with the retrace
        const uint32_t ticks = app.getTickCount();
        const OSTime start = OSGetTime();
        for (int i = 0; i < 10; ++i) {
            manager.wait();
        }
        EXPECT_EQ(app.getTickCount() - ticks, 10u);
        EXPECT_EQ(app.callbacks, static_cast<int>(app.getTickCount()));
        const OSTime waited = OSGetTime() - start;
        EXPECT_GE(waited, 10 * kRetrace - 1000);
        EXPECT_LE(waited, 10 * kRetrace + 1000);
    });
}

TEST(NGCExecutionMan, IsLoadDoneBeforeDuringAndAfterALoad) {
    WithManager([](tTickApp&, cNGCExecutionMan& manager) {
        EXPECT_TRUE(manager.isLoadDone());
        tTimedModule module(5 * kRetrace);
        manager.load(&module);
        EXPECT_FALSE(manager.isLoadDone());
        manager.wait();
        EXPECT_FALSE(manager.isLoadDone());
        EXPECT_NE(module.loadStart, 0);
        while (!manager.isLoadDone()) {
            manager.wait();
        }
        EXPECT_EQ(module.loads, 1);
        EXPECT_NE(module.loadEnd, 0);
    });
}

TEST(NGCExecutionMan, AModuleQueuedDuringALoadIsLoadedRightAfter) {
    WithManager([](tTickApp&, cNGCExecutionMan& manager) {
        tTimedModule first(3 * kRetrace);
        tTimedModule second(kRetrace);
        manager.load(&first);
        manager.wait();
        ASSERT_NE(first.loadStart, 0);
        ASSERT_EQ(first.loads, 0);
        manager.load(&second);
        while (!manager.isLoadDone()) {
            EXPECT_EQ(second.loads == 1, manager.isLoadDone());
            manager.wait();
        }
        EXPECT_EQ(first.loads, 1);
        EXPECT_EQ(second.loads, 1);
        // No sleep between the two: the second starts as the first ends.
        EXPECT_GE(second.loadStart, first.loadEnd);
        EXPECT_LT(second.loadStart - first.loadEnd, 1000);
    });
}

TEST(NGCExecutionMan, TimerRateIsSixtyWhateverWasSet) {
    WithManager([](tTickApp&, cNGCExecutionMan& manager) {
        for (int hz : {25, 60, 100, 0}) {
            manager.setTimerHz(hz);
            EXPECT_EQ(manager.getTimerHz(), 60) << hz;
        }
    });
}

TEST(NGCExecutionMan, HaltedManagerStopsTheTick) {
    WithManager([](tTickApp& app, cNGCExecutionMan& manager) {
        manager.wait();
        // Another thread signals the halt and stays asleep for good.
        // The thread and the manager stay parked with the ended machine; keep
        // them reachable rather than free memory they still point into.
        static std::unique_ptr<support::TestThread> halting;
        halting = support::CreateTestThread(20, [&] { manager.signalHalt(); });
        OSSleepTicks(2 * kRetrace);
        EXPECT_TRUE(manager.isHalted());
        const uint32_t ticks = app.getTickCount();
        OSSleepTicks(5 * kRetrace);
        EXPECT_EQ(app.getTickCount(), ticks);
        // A halted manager is not purged: its halting thread never ends.
        [[maybe_unused]] static cExecutionMan* parked;
        parked = app.getExecutionMan();
        app.adopt(nullptr);
    });
}

TEST(NGCExecutionMan, CheckHaltRunsTheCallbackOnlyWhenInstalled) {
    WithManager([](tTickApp&, cNGCExecutionMan& manager) {
        manager.checkHalt(false);  // nothing installed: nothing happens
        static int calls = 0;
        calls = 0;
        manager.setHaltCallback([](void* argument) { ++*static_cast<int*>(argument); }, &calls);
        manager.checkHalt(false);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(manager.isHalted());
        manager.setHaltCallback(nullptr, nullptr);
    });
}

TEST(NGCExecutionMan, PurgeEndsBothThreads) {
    const int code = support::RunOnMachine([] {
        VIInit();
        tTickApp app;
        auto* manager = new cNGCExecutionMan();
        app.adopt(manager);
        manager->init(60);
        manager->wait();
        OSThread* timer = manager->getTimerThread();
        OSThread* loader = manager->getLoadThread();
        manager->purge();
        EXPECT_TRUE(OSIsThreadTerminated(timer));
        EXPECT_TRUE(OSIsThreadTerminated(loader));
        delete manager;
        app.adopt(nullptr);
    });
    EXPECT_EQ(code, host::kExitOk);
}

}  // namespace
