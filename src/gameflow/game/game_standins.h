#pragma once

// The services the in-game module drives that other work builds: the
// in-game overlay (pause menus, help and results screens, the load-screen
// movie), the visual effects (camera effects, screen
// transitions, gamma, render states, depth fog and tint, the scene-effect
// manager), the microphone's update and the practice manager. Each answers
// as an idle service until its owner installs a real one with
// SetGameStandIns; the do-nothing answers keep a game running to its end.

#include <cstdint>

class cOverlayMediator;
class cRider;

class iGameStandIns {
public:
    virtual ~iGameStandIns() = default;

    // The overlay module.
    virtual void CreateOverlay() {}
    virtual void PurgeOverlay() {}
    virtual void UpdateOverlay() {}
    virtual void OverlayFlushedInputFrame() {}
    virtual bool OverlayShowsScreen() { return false; }
    virtual bool OverlayAllowsPause() { return true; }
    virtual bool OverlayExitPending() { return false; }
    // False when the overlay cannot show the screen (no movie package).
    virtual bool DisplayScreen(const char* /*name*/, int32_t /*mode*/, bool /*noCapture*/,
                               bool /*flag*/) {
        return false;
    }
    virtual void PurgeScreen() {}
    // The event's overlay mediator, told when a screen is left with exit
    // mode 3 or 8 (cOverlayMediator::overlayExited); null when none listens.
    virtual void SetOverlayMediator(cOverlayMediator* /*mediator*/) {}
    // The UI integration's screen-complete status (2 complete, 3 skipped).
    virtual int32_t ScreenCompleteStatus() { return mScreenStatus; }
    virtual void SetScreenCompleteStatus(int32_t status) { mScreenStatus = status; }

    // The overlay's part of the game's frame.
    virtual void RenderOverlay() {}
    virtual void CleanOverlayTextures() {}

    // The visual effects.
    virtual void CreateTransitionManagers() {}
    virtual void EndScreenTransitions() {}
    virtual void UpdateGamma() {}
    virtual void InitRenderStates() {}
    virtual void PurgeRenderStates() {}
    virtual void CreateVisualEffects() {}
    virtual void UpdateVisualEffects() {}
    virtual void RenderVisualEffects() {}
    virtual void DestroyVisualEffects() {}
    virtual void ResetVisualEffects() {}
    virtual void EnableScreenTint(bool /*on*/) {}
    // The camera effect of a view follows the character of its viewport
    // (null: none); reset puts the effect back at rest.
    virtual void LinkCameraEffect(int32_t /*view*/, cRider* /*rider*/) {}
    virtual void ResetCameraEffect(int32_t /*view*/) {}
    // The lit stage objects that this update's culling found visible: those
    // whose template carries the on-fire bit get the first opacity, the
    // others with the top bit the second.
    virtual void ApplyFlourishOpacities(float /*onFire*/, float /*luminaro*/) {}
    // The visible beat-stepped stage objects, advanced by one beat of
    // `beatSeconds`; stopped on the last beat.
    virtual void StepBeatAnimations(float /*beatSeconds*/, bool /*lastBeat*/) {}

    // The microphone, read each update while a game needs it.
    virtual void UpdateMicrophone() {}

    // The practice manager.
    virtual bool PracticeBusy() { return false; }
    virtual void PracticePause() {}
    virtual int32_t PracticeMoveType() { return 0; }
    virtual void ClearPracticePendingMove() {}
    virtual void ClearDanceFeedbackHud() {}

private:
    int32_t mScreenStatus = 0;
};

iGameStandIns& GameStandIns();
// Null puts the idle one back.
void SetGameStandIns(iGameStandIns* standIns);
