#pragma once

// The execution manager: the application manager's two worker threads (a
// timer thread woken at every video retrace and a load thread that runs a
// module's load) and the main thread's wait. It also carries a halt mechanism
// by which another thread can stop the game at one of the main loop's check
// points; the game installs no halt callback, so the check points do nothing.

class cAppModule;

class cExecutionMan {
public:
    using tHaltCallback = void (*)(void* argument);

    cExecutionMan() = default;
    virtual ~cExecutionMan() = default;

    cExecutionMan(const cExecutionMan&) = delete;
    cExecutionMan& operator=(const cExecutionMan&) = delete;

    virtual void init(int timerHz) = 0;
    virtual void purge() = 0;
    // The main thread sleeps until woken.
    virtual void wait() = 0;
    virtual void wakeup() = 0;
    virtual int getCurrentThreadId() = 0;
    virtual void setTimerHz(int hz) = 0;
    virtual int getTimerHz() = 0;
    // Starts loading the module on the load thread.
    virtual void load(cAppModule* module) = 0;
    virtual bool isLoadDone() = 0;
    // Run around each call of the main-thread periodic tasks.
    virtual void prepause() {}
    virtual void postpause() {}
    virtual void halt() = 0;
    virtual void signalHalt() = 0;

    // The execution manager of the application (TheAppMan's).
    static cExecutionMan* getTheExecutionMan();
    // The application manager's per-retrace tick.
    static void timerFunction();

    // Runs the halt callback, if one is installed, then signalHalt when
    // `signal` is set. Without a callback it does nothing.
    void checkHalt(bool signal);
    void setHaltCallback(tHaltCallback callback, void* argument);

protected:
    tHaltCallback mHaltCallback = nullptr;
    void* mHaltCallbackArg = nullptr;
};
