#pragma once

// The application manager: owner of the program's control flow on the main
// thread. It runs the start-up load, then the main loop for the rest of the
// program's life: module switching, fixed 1/60 s steps driven by the input
// samples the timer thread caches once per retrace, render pacing, the save
// manager's service and the Home button. The application class derives from
// it and supplies the hooks.

#include <cstdint>

class cAppModule;
class cExecutionMan;

// The notice that the Home Button menu is not available now.
struct tHomeUnavailableNotice {
    bool active;              // the notice is showing
    int8_t phase;             // 0 fading in, 1 holding, 2 fading out
    uint32_t phaseStartTick;  // OS tick at which the phase began
    uint8_t alpha;            // 0 to 255
};

class cAppMan {
public:
    enum eModuleState : int32_t {
        kModuleIdle = 0,
        kModuleLoading = 1,
        kModuleSwitching = 2,
        kModuleExit = 3,
    };

    cAppMan();
    virtual ~cAppMan();

    cAppMan(const cAppMan&) = delete;
    cAppMan& operator=(const cAppMan&) = delete;

    virtual bool isHomeButtonAvailable() = 0;
    // Purges the execution manager and deletes it. The main loop never calls
    // it.
    virtual void loadexecpurge();
    // Builds the application's services; must queue the first module.
    virtual void init(int argc, char** argv) = 0;
    virtual void purge() = 0;
    // Hands input samples to the current module without updating it; returns
    // how many it handed.
    virtual int flush() = 0;
    // Takes the next cached input sample; true when there was one.
    virtual bool preUpdate() = 0;
    // Per-tick work on the timer thread.
    virtual void timerCallback() = 0;

    // Start-up load, main loop, shut-down; owns `executionMan` from here on.
    int run(cExecutionMan* executionMan, int argc, char** argv);
    void mainLoop();
    // Queues the next module (owned by the manager from now on). A module
    // queued while a switch is already pending is refused and deleted.
    void setNextModule(cAppModule* module);
    // The per-retrace tick, on the timer thread.
    void timerFunction();
    void checkHalt();

    cExecutionMan* getExecutionMan() const { return mExecutionMan; }
    int32_t getTimerHz() const { return mTimerHz; }
    float getTimeStep() const { return mTimeStep; }
    uint32_t getTickCount() const { return mTickCount; }
    uint32_t getFrameCount() const { return mFrameCount; }
    cAppModule* getNextModule() const { return mNextModule; }
    cAppModule* getCurrentModule() const { return mCurrentModule; }
    int32_t getModuleState() const { return mModuleState; }
    void setHalfRateRender(bool halfRate) { mHalfRateRender = halfRate; }
    bool getHalfRateRender() const { return mHalfRateRender; }
    tHomeUnavailableNotice& getHomeNotice() { return mHomeNotice; }

    static cAppMan* TheAppMan;

    // Told each time a module becomes the current one (tools and tests log
    // the switches); null removes it.
    using tModuleListener = void (*)(const cAppModule* module, void* user);
    static void setModuleListener(tModuleListener listener, void* user);

protected:
    // One pass of the main loop; false once the loop has left through state 3.
    bool mainLoopPass();
    void switchModule();

    tHomeUnavailableNotice mHomeNotice;
    cAppModule* mCurrentModule;
    cAppModule* mNextModule;
    cExecutionMan* mExecutionMan;
    int32_t mTimerHz;
    float mTimeStep;
    uint32_t mTickCount;
    uint32_t mFrameCount;
    int32_t mMaxUpdatesPerRender;
    float mTimerScale;
    float mTimerAccumulator;
    bool mHalfRateRender;
    int32_t mModuleState;

    // Input samples taken since the last drawn frame; lives across passes.
    int32_t mPendingCount;
};

// The application singleton, registered by the constructor.
inline cAppMan*& TheAppMan = cAppMan::TheAppMan;
