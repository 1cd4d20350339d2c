// The reset and power buttons: their callbacks, the deferral while a save
// runs, the fade to black and silence, and the way out of the program.

#include <algorithm>

#include "core/shell/ngc_exception.h"
#include "core/shell/shell_links.h"
#include "rvl/dvd.h"
#include "rvl/hostpoll.h"
#include "rvl/hostreport.h"
#include "rvl/kpad.h"
#include "rvl/os.h"
#include "rvl/vi.h"

volatile int32_t HWResetPressed = 0;
volatile int32_t HWPowerPressed = 0;
bool bEnableReset = true;
bool bWasDiscEjectedInHomeMenu = false;
bool firstLoopNandError = true;

namespace {

// One step of the volume fade: a 127th of full volume.
constexpr float kVolumeStep = 0.007874016f;

bool AudioInGameOrFrontEnd() {
    shell::IAudioLink& audio = *shell::GetLinks().audio;
    return audio.IsInGame() || audio.IsInFE();
}

bool IsSaving() {
    shell::ISaveLink& save = *shell::GetLinks().save;
    return save.Exists() && save.IsBusy();
}

void WaitForIdleRenderer() {
    while (!shell::GetLinks().graphics->IsRenderIdle())
        HOSTPoll();
}

// Walks the frame buffer (Y0 U Y1 V) one step towards black: luma down to 16,
// colour differences into 124-132. True when any byte changed.
bool FadeFrameBufferStep(uint8_t* bytes, size_t size) {
    bool changed = false;
    for (size_t i = 0; i < size; ++i) {
        uint8_t& byte = bytes[i];
        if (i & 1) {
            if (byte > 132) {
                byte = static_cast<uint8_t>(byte - 4);
                changed = true;
            } else if (byte < 124) {
                byte = static_cast<uint8_t>(byte + 4);
                changed = true;
            }
        } else if (byte > 16) {
            byte = static_cast<uint8_t>(byte - 4);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

void ResetCallback() {
    if (HWResetPressed == 0)
        HWResetPressed = 1;
}

void PowerCallback() {
    if (HWPowerPressed == 0)
        HWPowerPressed = 1;
}

void cNGCException::ResetAllPads(int) {
    shell::GetLinks().pads->ClearAllVibrations();
    KPADReset();
}

void FadeScreen() {
    const shell::Links& links = shell::GetLinks();
    links.graphics->SetVICheckEnabled(false);
    auto* frameBuffer = static_cast<uint8_t*>(links.graphics->GetCurrentFrameBuffer());
    const size_t size =
        size_t{links.graphics->GetScreenWidth()} * links.graphics->GetScreenHeight() * 2;

    const bool audioActive = AudioInGameOrFrontEnd();
    float volume = audioActive ? links.audio->GetMasterVolume() : 0.0f;
    // A NaN volume counts as silence.
    volume = volume > 0.0f ? std::min(volume, 1.0f) : 0.0f;
    for (;;) {
        if (volume > 0.0f)
            volume = std::max(volume - kVolumeStep, 0.0f);
        if (audioActive)
            links.audio->SetMasterVolume(volume);
        bool changed = false;
        if (frameBuffer != nullptr) {
            changed = FadeFrameBufferStep(frameBuffer, size);
            DCFlushRange(frameBuffer, static_cast<uint32_t>(size));
        }
        if (!changed && volume == 0.0f)
            break;
    }

    links.system->RestoreTimer();
    VISetBlack(TRUE);
    VISetGamma(VI_GM_1_0);
    VIFlush();
    VIWaitForRetrace();
    VIWaitForRetrace();
    links.graphics->SetVICheckEnabled(true);
}

bool cNGCException::isResetDetected() {
    const bool saving = IsSaving();
    if (HWResetPressed != 1 && HWResetPressed != 2)
        return false;
    if (!bEnableReset)
        return false;
    if (saving) {
        if (HWResetPressed == 1)
            HOSTReportProblem(
                "reset pressed while the game saves; it waits until the save is "
                "complete");
        HWResetPressed = 2;
        return false;
    }
    if (shell::GetLinks().save->BlockReset())
        return false;

    WaitForIdleRenderer();
    ResetAllPads(0);
    FadeScreen();
    if (isDVDErrorDetected())
        OSReturnToMenu();
    // With a message on screen, or a spin-up read waiting, the disc may not
    // be readable: back to the system menu rather than a restart.
    if ((mMessage >= kExceptionInsertDisc && mMessage <= kExceptionPleaseWait4) ||
        ((mMessage == 9 || mMessage == kExceptionNone) && mSpinUpWaiting))
        OSReturnToMenu();
    OSRestart(0);
}

bool cNGCException::isPowerOffDetected() {
    const shell::Links& links = shell::GetLinks();
    const bool saving = IsSaving();
    if (links.save->ReturnToMenuRequested()) {
        WaitForIdleRenderer();
        ResetAllPads(0);
        FadeScreen();
        OSReturnToMenu();
    }
    if (HWPowerPressed != 1 && HWPowerPressed != 2)
        return false;
    if (saving) {
        if (HWPowerPressed == 1)
            HOSTReportProblem(
                "power pressed while the game saves; it waits until the save is "
                "complete");
        HWPowerPressed = 2;
        return false;
    }
    // The fatal screen stays up: only the console's forced power-off ends it.
    if (mMessage == kExceptionFatal)
        return false;
    if (links.save->BlockPowerOff())
        return false;

    WaitForIdleRenderer();
    ResetAllPads(0);
    FadeScreen();
    OSShutdownSystem();
}
