// The main loop driven pass by pass: a scripted execution manager stands for
// the threads (each wait is one retrace, which runs the manager's tick) and a
// recording module stands for a mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/app/app_module.h"
#include "core/app/app_standins.h"
#include "core/exec/execution_man.h"
#include "core/shell/shell_links.h"
#include "core/system/system_thread.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

std::vector<std::string>* gLog = nullptr;

void Log(const std::string& entry) {
    if (gLog != nullptr) {
        gLog->push_back(entry);
    }
}

class tRecordingModule final : public cAppModule {
public:
    explicit tRecordingModule(std::string name) : mName(std::move(name)) {}
    ~tRecordingModule() override { Log(mName + ".delete"); }

    void load() override { Log(mName + ".load"); }
    void purge() override { Log(mName + ".purge"); }
    bool loseFocus() override {
        Log(mName + ".loseFocus");
        return loseFocusAnswers.empty() ? true : Pop(loseFocusAnswers);
    }
    void gainFocus() override { Log(mName + ".gainFocus"); }
    void update() override { Log(mName + ".update"); }
    bool render() override {
        Log(mName + ".render");
        return renderAnswers.empty() ? true : Pop(renderAnswers);
    }
    void handleFlushedInputFrame() override { Log(mName + ".flushed"); }
    void loadUpdate(float seconds) override { loadUpdates.push_back(seconds); }

    std::deque<bool> renderAnswers;
    std::deque<bool> loseFocusAnswers;
    std::vector<float> loadUpdates;

private:
    static bool Pop(std::deque<bool>& answers) {
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::string mName;
};

// The application: input samples are a count the tick raises, as the pad
// cache's would be.
class tTestApp final : public cAppMan {
public:
    bool isHomeButtonAvailable() override { return homeAvailable; }
    void init(int, char**) override {}
    void purge() override { Log("app.purge"); }
    int flush() override {
        if (mCurrentModule == nullptr) {
            return 0;
        }
        int calls = 1;
        mCurrentModule->handleFlushedInputFrame();
        while (preUpdate()) {
            mCurrentModule->handleFlushedInputFrame();
            ++calls;
        }
        return calls;
    }
    bool preUpdate() override {
        if (samples == 0) {
            return false;
        }
        --samples;
        return true;
    }
    void timerCallback() override { ++samples; }

    // Test access to the manager's state.
    void setState(int32_t state) { mModuleState = state; }
    void setCurrent(cAppModule* module) { mCurrentModule = module; }
    void setExecutionMan(cExecutionMan* manager) { mExecutionMan = manager; }
    int32_t pending() const { return mPendingCount; }
    void setPending(int32_t count) { mPendingCount = count; }
    bool pass() { return mainLoopPass(); }

    int samples = 0;
    bool homeAvailable = true;
};

// Each wait is one retrace: the manager's tick runs, as the timer thread
// would, before the main thread wakes. Loads run when the load is asked for
// and finish after `loadPasses` looks at isLoadDone.
class tScriptedExecutionMan final : public cExecutionMan {
public:
    void init(int) override { Log("exec.init"); }
    void purge() override { Log("exec.purge"); }
    void wait() override {
        ++waits;
        OSSleepTicks(OS_TIMER_CLOCK / 60);
        if (retrace) {
            retrace();
        }
        cAppMan::TheAppMan->timerFunction();
    }
    void wakeup() override {}
    int getCurrentThreadId() override { return 16; }
    void setTimerHz(int) override {}
    int getTimerHz() override { return 60; }
    void load(cAppModule* module) override {
        loading = module;
        looks = 0;
        Log("exec.load");
    }
    bool isLoadDone() override {
        if (loading == nullptr) {
            return true;
        }
        if (++looks > loadPasses) {
            loading->load();
            loading = nullptr;
            return true;
        }
        return false;
    }
    void halt() override {}
    void signalHalt() override {}

    int waits = 0;
    int loadPasses = 0;
    int looks = 0;
    cAppModule* loading = nullptr;
    std::function<void()> retrace;
};

struct LoopFixture {
    std::vector<std::string> log;
    tTestApp app;
    tScriptedExecutionMan* exec = new tScriptedExecutionMan();
    tRecordingModule* module = new tRecordingModule("m");

    LoopFixture() {
        gLog = &log;
        THREAD_init();
        app.setExecutionMan(exec);
        app.setCurrent(module);
    }
    ~LoopFixture() {
        gLog = nullptr;
        app.loadexecpurge();
        app.setCurrent(nullptr);
        delete module;
    }
    int count(const std::string& entry) const {
        return static_cast<int>(std::count(log.begin(), log.end(), entry));
    }
};

TEST(MainLoop, ThreeSamplesGiveTwoUpdatesOneFlushAndOneFrame) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.app.samples = 3;
        const uint32_t frames = f.app.getFrameCount();
        f.app.pass();
        EXPECT_EQ(f.log,
                  (std::vector<std::string>{"m.update", "m.update", "m.flushed", "m.render"}));
        EXPECT_EQ(f.app.getFrameCount(), frames + 2);
        EXPECT_EQ(f.app.pending(), 0);
        EXPECT_EQ(f.exec->waits, 0);  // a drawn frame is followed at once by the next pass
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, SurplusSamplesAllGoToTheFlush) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.app.samples = 6;
        f.app.pass();
        EXPECT_EQ(f.count("m.update"), 2);
        EXPECT_EQ(f.count("m.flushed"), 4);
        EXPECT_EQ(f.count("m.render"), 1);
        EXPECT_EQ(f.app.samples, 0);
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, HalfRateRendersEverySecondRetraceWithPendingTwo) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.app.setHalfRateRender(true);
        std::vector<int32_t> pendingAtRender;
        f.exec->retrace = [&] {};
        for (int retrace = 0; retrace < 8; ++retrace) {
            f.app.samples += 1;  // one sample per retrace
            const int renders = f.count("m.render");
            const int32_t before = f.app.pending();
            f.app.pass();
            if (f.count("m.render") > renders) {
                pendingAtRender.push_back(before + 1);
            }
            f.app.samples = 0;  // the scripted wait's tick is not used here
        }
        EXPECT_EQ(f.count("m.update"), 8);
        EXPECT_EQ(f.count("m.render"), 4);
        EXPECT_EQ(pendingAtRender, (std::vector<int32_t>{2, 2, 2, 2}));
        EXPECT_EQ(f.exec->waits, 4);  // the passes that drew nothing slept
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, RenderFalseWaitsForTheNextTickAndTheNextPassUpdatesTwice) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.module->renderAnswers = {false, true};
        f.app.samples = 1;
        f.app.pass();
        EXPECT_EQ(f.exec->waits, 1);
        EXPECT_EQ(f.app.pending(), 1);  // carried over
        EXPECT_EQ(f.app.samples, 1);    // the wait's tick cached one more
        f.log.clear();
        f.app.pass();
        EXPECT_EQ(f.log, (std::vector<std::string>{"m.update", "m.render"}));
        EXPECT_EQ(f.app.pending(), 0);
        EXPECT_EQ(f.app.getFrameCount(), 2u);
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, NoSampleMeansNoRenderAndAWait) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.app.pass();
        EXPECT_TRUE(f.log.empty());
        EXPECT_EQ(f.exec->waits, 1);
        EXPECT_EQ(f.app.getTickCount(), 1u);
    });
    EXPECT_EQ(code, host::kExitOk);
}

// The Home Button host as the main loop sees it: a press, and the menu runs
// (and takes the press) when it is opened.
class tHomeLink final : public shell::IHomeButtonLink {
public:
    bool Exists() override { return true; }
    bool IsHBMDisplayed() override { return false; }
    bool IsHomeButtonPressed() override { return pressed; }
    bool HasTextures() override { return false; }
    const GXTexObj* GetHBNA() override { return nullptr; }
    void Activate() override {
        ++activations;
        pressed = false;
    }

    bool pressed = false;
    int activations = 0;
};

TEST(MainLoop, HomeButtonAndTheUnavailableNotice) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        tHomeLink home;
        shell::Links links{};
        links.homeButton = &home;
        shell::SetLinks(links);

        // A press in a pass without an update is ignored.
        home.pressed = true;
        f.app.pass();
        EXPECT_EQ(home.activations, 0);
        EXPECT_FALSE(f.app.getHomeNotice().active);

        // With an update and the menu available: the menu opens.
        f.app.samples = 1;
        f.app.pass();
        EXPECT_EQ(home.activations, 1);

        // Unavailable: the notice starts once; a second press while it shows
        // does not restart it.
        f.app.homeAvailable = false;
        home.pressed = true;
        f.app.samples = 1;
        f.app.pass();
        tHomeUnavailableNotice& notice = f.app.getHomeNotice();
        EXPECT_TRUE(notice.active);
        EXPECT_EQ(notice.phase, 0);
        EXPECT_EQ(notice.alpha, 0);
        notice.phase = 1;  // the drawing code moved it on
        notice.alpha = 200;
        const uint32_t started = notice.phaseStartTick;
        OSSleepTicks(1000);
        f.app.samples = 1;
        f.app.pass();
        EXPECT_EQ(notice.phase, 1);
        EXPECT_EQ(notice.alpha, 200);
        EXPECT_EQ(notice.phaseStartTick, started);
        EXPECT_EQ(home.activations, 1);

        // Available again: the menu opens and the notice goes.
        f.app.homeAvailable = true;
        f.app.samples = 1;
        f.app.pass();
        EXPECT_EQ(home.activations, 2);
        EXPECT_FALSE(notice.active);
        shell::ResetLinks();
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, ModuleSwitchThroughStatesZeroToTwo) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        auto* next = new tRecordingModule("n");
        next->loseFocusAnswers = {};
        f.module->loseFocusAnswers = {false};
        f.exec->loadPasses = 1;
        f.app.setNextModule(next);
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleIdle);

        f.app.samples = 1;
        f.app.pass();  // state 0: the load starts
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleLoading);
        f.app.samples = 1;
        f.app.pass();  // still loading; the outgoing module keeps running
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleLoading);
        f.app.samples = 1;
        f.app.pass();  // load done
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleSwitching);
        f.app.samples = 1;
        f.app.pass();  // loseFocus false: stays, still updated and rendered
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleSwitching);
        EXPECT_EQ(f.app.getCurrentModule(), f.module);
        f.log.clear();
        f.app.samples = 1;
        f.module = nullptr;  // deleted by the switch
        f.app.pass();
        EXPECT_EQ(f.app.getModuleState(), cAppMan::kModuleIdle);
        EXPECT_EQ(f.app.getCurrentModule(), next);
        EXPECT_EQ(f.app.getNextModule(), nullptr);
        // The new module's first input is flushed: the sample cached meanwhile
        // reaches it without an update, and nothing is drawn in this pass.
        EXPECT_EQ(f.log, (std::vector<std::string>{"m.loseFocus", "m.purge", "m.delete",
                                                   "n.gainFocus", "n.flushed", "n.flushed"}));
        EXPECT_EQ(f.exec->waits, 1);
        f.module = next;
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, ASecondQueuedModuleIsRefusedAndDeleted) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        auto* first = new tRecordingModule("first");
        f.app.setNextModule(first);
        f.app.setNextModule(new tRecordingModule("second"));
        EXPECT_EQ(f.app.getNextModule(), first);
        EXPECT_EQ(f.count("second.delete"), 1);
        f.app.setNextModule(nullptr);
        EXPECT_EQ(f.app.getNextModule(), first);
        f.app.setState(cAppMan::kModuleExit);
        delete first;
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(MainLoop, StateThreeLeavesTheLoop) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        f.module->loseFocusAnswers = {false, true};
        f.app.setState(cAppMan::kModuleExit);
        EXPECT_TRUE(f.app.pass());
        EXPECT_FALSE(f.app.pass());
        EXPECT_EQ(f.app.getCurrentModule(), nullptr);
        EXPECT_EQ(f.count("m.purge"), 1);
        EXPECT_EQ(f.count("m.delete"), 1);
        f.module = nullptr;
    });
    EXPECT_EQ(code, host::kExitOk);
}

// run(): the first module loads while loadUpdate animates, then the loop runs
// until the module asks to leave.
TEST(AppRun, FirstModuleLoadsWithLoadUpdatesThenTheLoopRuns) {
    const int code = support::RunOnMachine([] {
        std::vector<std::string> log;
        gLog = &log;
        THREAD_init();
        struct tRunApp final : public cAppMan {
            bool isHomeButtonAvailable() override { return true; }
            void init(int, char**) override {
                first = new tRecordingModule("first");
                setNextModule(first);
            }
            void purge() override { Log("app.purge"); }
            int flush() override { return 0; }
            bool preUpdate() override {
                if (mFrameCount >= 3) {
                    mModuleState = kModuleExit;
                }
                return true;
            }
            void timerCallback() override {}
            tRecordingModule* first = nullptr;
        } app;
        auto* exec = new tScriptedExecutionMan();
        exec->loadPasses = 3;
        EXPECT_EQ(app.run(exec, 0, nullptr), 0);
        EXPECT_EQ(app.getTimerHz(), 60);
        EXPECT_FLOAT_EQ(app.getTimeStep(), 1.0f / 60.0f);
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[0], "exec.init");
        EXPECT_EQ(log[1], "exec.load");
        EXPECT_EQ(log[2], "first.load");
        EXPECT_EQ(log[3], "first.gainFocus");
        EXPECT_EQ(log.back(), "exec.purge");
        gLog = nullptr;
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(AppRun, ALongStallReachesLoadUpdateAsZero) {
    const int code = support::RunOnMachine([] {
        THREAD_init();
        struct tStallApp final : public cAppMan {
            bool isHomeButtonAvailable() override { return true; }
            void init(int, char**) override {
                first = new tRecordingModule("first");
                setNextModule(first);
            }
            void purge() override {}
            int flush() override { return 0; }
            bool preUpdate() override {
                mModuleState = kModuleExit;
                loadUpdates = first->loadUpdates;
                return false;
            }
            void timerCallback() override {}
            tRecordingModule* first = nullptr;
            std::vector<float> loadUpdates;
        } app;
        auto* exec = new tScriptedExecutionMan();
        exec->loadPasses = 3;
        int waits = 0;
        exec->retrace = [&] {
            // The second wait lasts two seconds (a long disc access).
            if (++waits == 2) {
                OSSleepTicks(2 * OS_TIMER_CLOCK);
            }
        };
        app.run(exec, 0, nullptr);
        ASSERT_EQ(app.loadUpdates.size(), 3u);
        EXPECT_NEAR(app.loadUpdates[1], 1.0f / 60.0f, 0.001f);
        EXPECT_EQ(app.loadUpdates[2], 0.0f);
    });
    EXPECT_EQ(code, host::kExitOk);
}

TEST(AppTimer, TickCountsAndWakesOncePerRetrace) {
    const int code = support::RunOnMachine([] {
        LoopFixture f;
        for (int i = 0; i < 5; ++i) {
            f.app.timerFunction();
        }
        EXPECT_EQ(f.app.getTickCount(), 5u);
        EXPECT_EQ(f.app.samples, 5);  // exactly one callback per tick at scale 1
    });
    EXPECT_EQ(code, host::kExitOk);
}

}  // namespace
