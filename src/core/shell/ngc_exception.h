#pragma once

// The console's own duties that the game must carry out itself: noticing a
// disc that cannot be read (and showing a message box over the frozen
// picture until it can, then spinning the disc up again), and carrying out
// the reset and power buttons after fading picture and sound out. The check
// runs once per system-timer tick on the main thread as a periodic task.

#include <cstdint>

#include "core/shell/exception_font.h"
#include "core/shell/exception_strings.h"

// Running flag and start time (milliseconds) of the video timer, which the
// error screens stop while they hold the picture.
class cVideoTimer {
public:
    void StopTimer() { mRunning = 0; }
    void StartTimer();
    bool IsRunning() const { return mRunning != 0; }

private:
    int32_t mRunning = 0;
    uint32_t mStartTime = 0;
};

class cNGCException {
public:
    static constexpr int kSpinUpFileCount = 3;
    static constexpr uint32_t kDummyBufferSize = 512;
    static constexpr int32_t kProbeStep = 30'000;
    static constexpr int32_t kProbeLimit = 5'000'000;
    static constexpr int32_t kPleaseWaitMilliseconds = 60;
    static constexpr float kBoxHeight = 208.0f;

    cNGCException() = default;

    void InitNGCExceptions();
    static void _NGCSpecialChecks(void* user, int32_t ticksLate);
    void NGCSpecialChecks(void* user, int32_t ticksLate);

    static bool isDVDErrorDetected();
    void triggerDvdEjectScreen();
    void displayNGCError(eExceptionMessage message);
    void closeNGCError();
    int spinUpReadFile(const char* path);
    void updateHomeButton();
    bool isPowerOffDetected();
    bool isResetDetected();
    static void ResetAllPads(int unused);
    static void IOWaitLoop(cNGCException* self);

    // Completions of the file system (device thread or interrupt context).
    static void AsyncFileOperationCallback();
    static void AsyncFileClosedCallback();
    static void triggerDvdEjectAsyncFileOperationCallback();

    void RM_enableMessageBox(eExceptionMessage message);
    void VMGL_popUp(int x, int y, int w, int h);
    void VMGLINIT_copyEfbToXfb(int x, int y, int w, int h);

    // The row of kExceptionString for the player's language.
    static int8_t ChooseLanguageRow();

    // What the tests look at.
    int32_t GetMessage() const { return mMessage; }
    int8_t GetLanguageRow() const { return mLanguageRow; }
    int32_t GetPleaseWaitFrame() const { return mPleaseWaitFrame; }
    bool IsIconShowing() const { return mIconShowing; }
    float GetIconAlpha() const { return mIconAlpha; }
    int32_t GetEjectProbeOffset() const { return mEjectProbeOffset; }
    bool IsEjectProbeArmed() const { return mEjectProbeArmed; }
    bool IsSpinUpReady() const { return mSpinUpReady; }
    const cVideoTimer& GetVideoTimer() const { return mVideoTimer; }
    cExceptionFont& GetFont() { return mFont; }

    // Back to the state of static initialisation, for a new machine (tests).
    void ResetState();

private:
    void DrawMessageBox(eExceptionMessage message, float x0, float y0, float boxWidth);
    void DrawIcon(float width, float height);
    void PresentFrameBuffer();
    void TakeOverHomeNotice();
    void PauseEverything();

    bool mSpinUpReady = true;
    bool mSpinUpWaiting = false;
    cExceptionFont mFont;
    int8_t mLanguageRow = kExceptionRowEnglish;
    int32_t mPleaseWaitFrame = 0;
    bool mIconShowing = false;
    uint32_t mIconStartTick = 0;
    int32_t mIconOffset = 0;
    float mIconAlpha = 0.0f;
    int32_t mMessage = kExceptionNone;
    bool mEjectProbeArmed = true;
    int32_t mEjectProbeOffset = 0;
    cVideoTimer mVideoTimer;
};

// Fades picture and master volume to black and silence and stops the system
// timer.
void FadeScreen();
// Platform callbacks (interrupt context).
void ResetCallback();
void PowerCallback();

extern cNGCException gNGCException;

// 0 nothing requested, 1 pressed, 2 deferred while a save was running.
extern volatile int32_t HWResetPressed;
extern volatile int32_t HWPowerPressed;
extern bool bEnableReset;
extern bool bWasDiscEjectedInHomeMenu;
extern bool firstLoopNandError;
