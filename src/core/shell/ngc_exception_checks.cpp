// The periodic disc check, the language choice, the Home-button icon
// timeline, the spin-up reads and the eject probe.

#include <cstdio>

#include "core/shell/console_config.h"
#include "core/shell/ngc_exception.h"
#include "core/shell/shell_links.h"
#include "rvl/dvd.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"

cNGCException gNGCException;

namespace {

constexpr uint32_t kTicksPerMillisecond = OS_TIMER_CLOCK / 1000;
constexpr int32_t kSystemPause = 2;

// Targets of the spin-up read and of the eject probe; the drive transfers
// into 32-byte aligned memory.
alignas(32) unsigned char gSpinUpBuffer[cNGCException::kDummyBufferSize];
alignas(32) unsigned char gProbeBuffer[cNGCException::kDummyBufferSize];

// Folders of the three spin-up files, read in this order.
constexpr const char* kSpinUpFolders[cNGCException::kSpinUpFileCount] = {
    "\\data\\audio\\Music\\00_BeatTrack",
    "\\data\\char",
    "\\data\\worlds",
};

bool AudioInGameOrFrontEnd() {
    shell::IAudioLink& audio = *shell::GetLinks().audio;
    return audio.IsInGame() || audio.IsInFE();
}

bool IsErrorStatus(int32_t status) {
    return status == DVD_STATE_FATAL_ERROR || status == DVD_STATE_NO_DISK ||
           status == DVD_STATE_WRONG_DISK || status == DVD_STATE_MOTOR_STOPPED ||
           status == DVD_STATE_RETRY;
}

}  // namespace

void cVideoTimer::StartTimer() {
    mRunning = 1;
    mStartTime = static_cast<uint32_t>(OSGetTime()) / kTicksPerMillisecond;
}

void cNGCException::InitNGCExceptions() {
    // The game shows its own disc messages instead of the platform's.
    DVDSetAutoFatalMessaging(FALSE);
    mFont.LoadFont();
    if (!shell::GetLinks().system->AddSyncTask(_NGCSpecialChecks, 1, 1, nullptr))
        OSReport("exceptions: the periodic disc check could not be registered\n");
    OSSetResetCallback(ResetCallback);
    OSSetPowerCallback(PowerCallback);
}

void cNGCException::_NGCSpecialChecks(void* user, int32_t ticksLate) {
    gNGCException.NGCSpecialChecks(user, ticksLate);
}

int8_t cNGCException::ChooseLanguageRow() {
    const shell::Links& links = shell::GetLinks();
    int32_t language = 0;
    if (links.localization->GetLanguage(&language)) {
        switch (language) {
            case 1:
                return kExceptionRowFrench;
            case 2:
                return kExceptionRowGerman;
            case 3:
                return kExceptionRowSpanish;
            case 4:
                return kExceptionRowItalian;
            case 5:
                return kExceptionRowDutch;
            default:
                return kExceptionRowEnglish;
        }
    }
    cConsoleConfig* config = links.app->GetConsoleConfig();
    switch (config != nullptr ? config->getLanguageCode() : cConsoleConfig::kLanguageEnglish) {
        case cConsoleConfig::kLanguageFrench:
            return kExceptionRowFrench;
        case cConsoleConfig::kLanguageSpanish:
            return kExceptionRowSpanish;
        case cConsoleConfig::kLanguageGerman:
            return kExceptionRowGerman;
        case cConsoleConfig::kLanguageItalian:
            return kExceptionRowItalian;
        case cConsoleConfig::kLanguageDutch:
            return kExceptionRowDutch;
        default:
            return kExceptionRowEnglish;
    }
}

bool cNGCException::isDVDErrorDetected() {
    return IsErrorStatus(DVDGetDriveStatus());
}

void cNGCException::PauseEverything() {
    const shell::Links& links = shell::GetLinks();
    links.movie->PauseMovie();
    if (AudioInGameOrFrontEnd())
        links.audio->Pause(kSystemPause);
    ResetAllPads(0);
}

void cNGCException::TakeOverHomeNotice() {
    shell::IAppLink& app = *shell::GetLinks().app;
    shell::tExceptionHomeNotice notice;
    if (mIconShowing || !app.GetHomeNotice(&notice) || !notice.active)
        return;
    // The application's notice goes on as this checker's icon, at the same
    // point of its timeline.
    notice.active = false;
    app.SetHomeNotice(notice);
    mIconShowing = true;
    mIconStartTick = notice.phaseStartTick;
    mIconAlpha = static_cast<float>(notice.alpha) / 255.0f;
    mIconOffset = notice.phase == 1 ? 250 : notice.phase == 2 ? 1250 : 0;
}

namespace {

// The message the picture shows now, told once on the host's error output
// for whoever runs the game without looking at the screen.
void ReportDiscError(int32_t message) {
    switch (message) {
        case kExceptionInsertDisc:
            HOSTReportProblem(
                "disc error on screen: no disc in the drive; the game waits for the "
                "disc");
            break;
        case kExceptionWrongDisc:
            HOSTReportProblem("disc error on screen: wrong disc; the game waits for its own disc");
            break;
        case kExceptionCannotRead:
            HOSTReportProblem(
                "disc error on screen: the disc cannot be read; the game waits and "
                "reads again");
            break;
        case kExceptionFatal:
            HOSTReportProblem(
                "disc error on screen: the drive failed; the game stops until the "
                "console is switched off");
            break;
        default:
            break;
    }
}

}  // namespace

void cNGCException::NGCSpecialChecks(void*, int32_t) {
    const shell::Links& links = shell::GetLinks();
    mIconShowing = false;
    mMessage = kExceptionNone;
    bool errorFrameSeen = false;
    bool recoveryNeeded = false;
    int spinUpResult = 0;
    bool firstPass = true;
    // The message last told on the host's error output: each one once while
    // it stays up.
    int32_t reported = kExceptionNone;

    for (;;) {
        int32_t driveStatus = 0;
        bool discError = false;
        bool storageError = false;
        if (!links.graphics->IsInitialized())
            return;
        mLanguageRow = ChooseLanguageRow();

        do {
            const bool saving = links.save->Exists() && links.save->IsBusy();
            isPowerOffDetected();
            isResetDetected();

            if (links.save->BlockHomeMenu()) {
                bEnableReset = false;
                storageError = true;
                if (AudioInGameOrFrontEnd())
                    links.audio->SetMasterVolume(0.0f);
            }

            if (!saving) {
                if (links.homeButton->IsHBMDisplayed() || mIconShowing) {
                    // The menu or the icon is up: only remember an ejected
                    // disc, shown once they are gone.
                    if (DVDGetDriveStatus() == DVD_STATE_NO_DISK)
                        bWasDiscEjectedInHomeMenu = true;
                } else {
                    driveStatus = DVDGetDriveStatus();
                    switch (driveStatus) {
                        case DVD_STATE_FATAL_ERROR:
                            mMessage = kExceptionFatal;
                            discError = true;
                            bEnableReset = false;
                            if (AudioInGameOrFrontEnd())
                                links.audio->SetMasterVolume(0.0f);
                            break;
                        case DVD_STATE_NO_DISK:
                            mMessage = kExceptionInsertDisc;
                            discError = true;
                            break;
                        case DVD_STATE_WRONG_DISK:
                            mMessage = kExceptionWrongDisc;
                            discError = true;
                            break;
                        case DVD_STATE_MOTOR_STOPPED:
                        case DVD_STATE_RETRY:
                            mMessage = kExceptionCannotRead;
                            discError = true;
                            break;
                        default:
                            discError = false;
                            if (bWasDiscEjectedInHomeMenu) {
                                bWasDiscEjectedInHomeMenu = false;
                                discError = true;
                            }
                            break;
                    }
                }
            }

            if (discError && driveStatus != DVD_STATE_FATAL_ERROR) {
                updateHomeButton();
                recoveryNeeded = true;
            }
            if (storageError)
                updateHomeButton();

            if (mMessage != kExceptionNone) {
                TakeOverHomeNotice();
                if (mMessage != reported) {
                    ReportDiscError(mMessage);
                    reported = mMessage;
                }
                displayNGCError(static_cast<eExceptionMessage>(mMessage));
            }

            if (storageError) {
                mVideoTimer.StopTimer();
                if (firstLoopNandError)
                    PauseEverything();
                firstLoopNandError = false;
                errorFrameSeen = true;
                links.system->RunSyncTasks();
                links.system->YieldTicks(1);
            }
            if (discError) {
                mVideoTimer.StopTimer();
                if (firstPass)
                    PauseEverything();
                errorFrameSeen = true;
                links.system->RunSyncTasks();
                links.system->YieldTicks(1);
            }
            firstPass = false;
        } while (discError || driveStatus == DVD_STATE_FATAL_ERROR);

        mIconShowing = false;

        if (recoveryNeeded && links.audio->IsAudioInited() && AudioInGameOrFrontEnd()) {
            mPleaseWaitFrame = 0;
            for (int i = 0; i < kSpinUpFileCount; ++i) {
                char path[128];
                std::snprintf(path, sizeof(path), "%s\\stream-info%da-start.txt", kSpinUpFolders[i],
                              i);
                spinUpResult = spinUpReadFile(path);
            }
            if (spinUpResult == 0)
                links.audio->Resume(kSystemPause);
        }
        if (spinUpResult != 1)
            break;
    }

    closeNGCError();
    if (mMessage != kExceptionNone)
        links.app->SetHomeNotice(shell::tExceptionHomeNotice{});
    if (errorFrameSeen)
        mVideoTimer.StartTimer();
}

void cNGCException::updateHomeButton() {
    shell::IHomeButtonLink& home = *shell::GetLinks().homeButton;
    bool mayStart = true;
    if (mIconStartTick != 0) {
        const uint32_t elapsedTicks = OSGetTick() - mIconStartTick;
        const int32_t elapsed =
            static_cast<int32_t>(elapsedTicks / kTicksPerMillisecond) + mIconOffset;
        if (mIconShowing) {
            mayStart = false;
            if (elapsed <= 250)
                mIconAlpha = static_cast<float>(elapsed) / 250.0f;
            else if (elapsed <= 1250)
                mIconAlpha = 1.0f;
            else if (elapsed <= 1500)
                mIconAlpha = 1.0f - static_cast<float>(elapsed - 1250) / 250.0f;
            else
                mIconShowing = false;
        }
        if (!mIconShowing) {
            if (elapsed <= 2000)
                mayStart = false;
            else
                mIconStartTick = 0;
        }
    }
    if (home.Exists() && home.IsHomeButtonPressed() && home.HasTextures() && mayStart) {
        mIconOffset = 0;
        mIconShowing = true;
        mIconStartTick = OSGetTick();
    }
}

int cNGCException::spinUpReadFile(const char* path) {
    shell::IFileLink& files = *shell::GetLinks().files;
    if (mSpinUpReady) {
        mSpinUpReady = false;
        if (!files.SpinUpLoad(path, gSpinUpBuffer, kDummyBufferSize, AsyncFileOperationCallback)) {
            mSpinUpReady = true;
            // A spin-up file that is simply not on the disc must not keep the
            // recovery going for ever: while the drive reads, it counts as
            // read.
            return isDVDErrorDetected() ? 1 : 0;
        }
    }
    for (;;) {
        if (mSpinUpReady && !mIconShowing) {
            mSpinUpWaiting = false;
            return 0;
        }
        mSpinUpWaiting = true;
        if (!mSpinUpReady) {
            if ((isDVDErrorDetected() && !mIconShowing) || isPowerOffDetected() ||
                isResetDetected()) {
                mSpinUpWaiting = false;
                return 1;
            }
        }
        IOWaitLoop(this);
        updateHomeButton();
    }
}

void cNGCException::IOWaitLoop(cNGCException* self) {
    self->displayNGCError(static_cast<eExceptionMessage>(self->mPleaseWaitFrame + 4));
    OSSleepMilliseconds(kPleaseWaitMilliseconds);
    self->mPleaseWaitFrame = (self->mPleaseWaitFrame + 1) % 5;
}

void cNGCException::AsyncFileOperationCallback() {
    shell::GetLinks().files->SpinUpRelease(AsyncFileClosedCallback);
}

void cNGCException::AsyncFileClosedCallback() {
    shell::IFileLink& files = *shell::GetLinks().files;
    files.LockMutex();
    gNGCException.mSpinUpReady = true;
    files.UnlockMutex();
}

void cNGCException::triggerDvdEjectScreen() {
    if (!mEjectProbeArmed)
        return;
    mEjectProbeArmed = false;
    if (!shell::GetLinks().files->ProbeRead(mEjectProbeOffset, gProbeBuffer, kDummyBufferSize,
                                            triggerDvdEjectAsyncFileOperationCallback)) {
        // No read was started, so no completion will re-arm the probe.
        mEjectProbeArmed = true;
    }
    mEjectProbeOffset += kProbeStep;
    if (mEjectProbeOffset + static_cast<int32_t>(kDummyBufferSize) >= kProbeLimit)
        mEjectProbeOffset = 0;
}

void cNGCException::triggerDvdEjectAsyncFileOperationCallback() {
    gNGCException.mEjectProbeArmed = true;
}

void cNGCException::ResetState() {
    mSpinUpReady = true;
    mSpinUpWaiting = false;
    mFont.PurgeFont();
    mLanguageRow = kExceptionRowEnglish;
    mPleaseWaitFrame = 0;
    mIconShowing = false;
    mIconStartTick = 0;
    mIconOffset = 0;
    mIconAlpha = 0.0f;
    mMessage = kExceptionNone;
    mEjectProbeArmed = true;
    mEjectProbeOffset = 0;
    mVideoTimer = cVideoTimer();
    HWResetPressed = 0;
    HWPowerPressed = 0;
    bEnableReset = true;
    bWasDiscEjectedInHomeMenu = false;
    firstLoopNandError = true;
}
