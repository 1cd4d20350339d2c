#include "core/app/app_man.h"

#include <cmath>

#include "core/app/app_module.h"
#include "core/app/app_standins.h"
#include "core/exec/execution_man.h"
#include "core/shell/shell_links.h"
#include "core/startup/async_device.h"
#include "core/system/engine_memory.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "rvl/os.h"

cAppMan* cAppMan::TheAppMan = nullptr;

namespace {

constexpr int32_t kTimerHz = 60;
constexpr float kTimeStep = 1.0f / 60.0f;
constexpr const char* kSpinUpFile = "\\data\\worlds\\stream-info3a-start.txt";

cAppMan::tModuleListener gModuleListener = nullptr;
void* gModuleListenerUser = nullptr;

void TellModuleListener(const cAppModule* module) {
    if (gModuleListener != nullptr) {
        gModuleListener(module, gModuleListenerUser);
    }
}

}  // namespace

void cAppMan::setModuleListener(tModuleListener listener, void* user) {
    gModuleListener = listener;
    gModuleListenerUser = user;
}

cAppMan::cAppMan()
    : mHomeNotice{false, 0, 0, 0},
      mCurrentModule(nullptr),
      mNextModule(nullptr),
      mExecutionMan(nullptr),
      mTimerHz(0),
      mTimeStep(0.0f),
      mTickCount(0),
      mFrameCount(0),
      mMaxUpdatesPerRender(2),
      mTimerScale(1.0f),
      mTimerAccumulator(0.0f),
      mHalfRateRender(false),
      mModuleState(kModuleIdle),
      mPendingCount(0) {
    TheAppMan = this;
}

cAppMan::~cAppMan() {
    if (TheAppMan == this) {
        TheAppMan = nullptr;
    }
}

void cAppMan::loadexecpurge() {
    if (mExecutionMan != nullptr) {
        mExecutionMan->purge();
        delete mExecutionMan;
        mExecutionMan = nullptr;
    }
}

int cAppMan::run(cExecutionMan* executionMan, int argc, char** argv) {
    tLoadStat::printLoadStat("--cAppMan::run--");
    mTimerHz = kTimerHz;
    mTimeStep = kTimeStep;
    mExecutionMan = executionMan;
    mExecutionMan->init(kTimerHz);

    init(argc, argv);

    // The spin-up file stays open for the rest of the run: the disc-error
    // handling reads it to notice an ejected disc.
    OpenDiscSpinUpFile(kSpinUpFile);

    // The first module loads on the load thread; meanwhile it animates only
    // through loadUpdate.
    mExecutionMan->load(mNextModule);
    OSTick last = OSGetTick();
    while (!mExecutionMan->isLoadDone()) {
        const OSTick now = OSGetTick();
        float dt = static_cast<float>(OSDiffTick(now, last)) / static_cast<float>(OS_TIMER_CLOCK);
        last = now;
        // A long stall (a slow disc access) is not animated as one huge step.
        if (dt > 1.0f) {
            dt = 0.0f;
        }
        if (mNextModule != nullptr) {
            mNextModule->loadUpdate(dt);
        }
        mExecutionMan->prepause();
        SYNCTASK_run();
        mExecutionMan->postpause();
        mExecutionMan->wait();
        checkHalt();
    }

    mCurrentModule = mNextModule;
    mNextModule = nullptr;
    TellModuleListener(mCurrentModule);
    if (mCurrentModule != nullptr) {
        mCurrentModule->gainFocus();
    }
    mModuleState = kModuleIdle;

    mainLoop();

    purge();
    loadexecpurge();
    return 0;
}

void cAppMan::mainLoop() {
    flush();
    mPendingCount = 0;
    while (mainLoopPass()) {
    }
}

bool cAppMan::mainLoopPass() {
    shell::IHomeButtonLink& homeButton = *shell::GetLinks().homeButton;
    const bool homePressed = homeButton.IsHomeButtonPressed();
    bool updatedThisPass = false;

    mExecutionMan->prepause();
    SYNCTASK_run();
    mExecutionMan->postpause();

    switch (mModuleState) {
        case kModuleIdle:
            if (mNextModule != nullptr) {
                mExecutionMan->load(mNextModule);
                mModuleState = kModuleLoading;
            }
            break;
        case kModuleLoading:
            if (mExecutionMan->isLoadDone()) {
                mModuleState = kModuleSwitching;
            }
            break;
        case kModuleSwitching:
            if (mCurrentModule == nullptr || mCurrentModule->loseFocus()) {
                switchModule();
            }
            break;
        case kModuleExit:
            if (mCurrentModule == nullptr || mCurrentModule->loseFocus()) {
                checkHalt();
                if (mCurrentModule != nullptr) {
                    mCurrentModule->purge();
                }
                checkHalt();
                delete mCurrentModule;
                mCurrentModule = nullptr;
                return false;
            }
            break;
        default:
            break;
    }

    // Fixed steps: one per cached sample, at most two between drawn frames;
    // the surplus reaches the module only as flushed input.
    while (preUpdate()) {
        checkHalt();
        mPendingCount += 1;
        if (mPendingCount > mMaxUpdatesPerRender) {
            mPendingCount += flush();
            break;
        }
        mFrameCount += 1;
        if (mCurrentModule != nullptr) {
            mCurrentModule->update();
        }
        updatedThisPass = true;
        checkHalt();
    }

    const int32_t needed = mHalfRateRender ? 2 : 1;
    const bool attempt = mPendingCount >= needed;
    if (attempt && mCurrentModule != nullptr && mCurrentModule->render()) {
        checkHalt();
        mPendingCount = 0;
    } else {
        // Nothing drawn: sleep until the next tick.
        mExecutionMan->wait();
        checkHalt();
    }

    app_standins::SaveManagerUpdate();

    if (homePressed && updatedThisPass) {
        if (isHomeButtonAvailable()) {
            homeButton.Activate();
            mHomeNotice.active = false;
        } else if (!app_standins::StorageBlocksHomeMenu() && !mHomeNotice.active) {
            mHomeNotice.active = true;
            mHomeNotice.phase = 0;
            mHomeNotice.phaseStartTick = OSGetTick();
            mHomeNotice.alpha = 0;
        }
    }
    return true;
}

void cAppMan::switchModule() {
    checkHalt();
    if (mCurrentModule != nullptr) {
        mCurrentModule->purge();
    }
    checkHalt();
    delete mCurrentModule;
    engine_memory::ConsolidateGeneralHeaps();
    mCurrentModule = mNextModule;
    mNextModule = nullptr;
    TellModuleListener(mCurrentModule);
    if (mCurrentModule != nullptr) {
        mCurrentModule->gainFocus();
    }
    checkHalt();
    flush();
    mPendingCount = 0;
    mModuleState = kModuleIdle;
}

void cAppMan::setNextModule(cAppModule* module) {
    if (module == nullptr) {
        return;
    }
    if (mNextModule != nullptr) {
        // A switch is already pending: the first queued module keeps its
        // place and this one is dropped (the manager owns what is queued).
#ifndef NDEBUG
        OSReport("cAppMan::setNextModule: a module switch is pending; the new module is refused\n");
#endif
        delete module;
        return;
    }
    mNextModule = module;
}

void cAppMan::timerFunction() {
    mTickCount += 1;
    const float oldAccumulator = mTimerAccumulator;
    const float newAccumulator = oldAccumulator + mTimerScale;
    const int32_t calls = static_cast<int32_t>(std::trunc(newAccumulator)) -
                          static_cast<int32_t>(std::trunc(oldAccumulator));
    mTimerAccumulator = newAccumulator - static_cast<float>(calls);
    for (int32_t i = 0; i < calls; ++i) {
        timerCallback();
    }
    if (mExecutionMan != nullptr) {
        mExecutionMan->wakeup();
    }
}

void cAppMan::checkHalt() {
    if (mExecutionMan != nullptr) {
        mExecutionMan->checkHalt(true);
    }
}
