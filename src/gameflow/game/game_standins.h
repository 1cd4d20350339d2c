#pragma once

// The services the in-game module drives that other work builds: the
// in-game overlay (pause menus, help and results screens, the load-screen
// movie), the visual effects' reset, the microphone's update and the
// practice manager. The overlay part runs the real overlay module
// (game_overlay.cpp), the reset reaches the scene's visual effects manager,
// the microphone's update polls the real microphone, and the practice's
// pause, busy flag and pending move and the feedback clear reach the running
// event (nothing outside one; the move type is the prepare flow's). Tests
// replace any part with fakes through SetGameStandIns.

#include <cstdint>

#include "effects/cVisualEffectsMan.h"

class cRider;

// The event's overlay mediator hears when an overlay screen is left back to
// the game or to a load.
class iOverlayListener {
public:
    virtual ~iOverlayListener() = default;
    virtual void overlayExited() = 0;
};

class iGameStandIns {
public:
    virtual ~iGameStandIns() = default;

    // The overlay module, made by the game's load and deleted by its purge.
    virtual void CreateOverlay();
    virtual void PurgeOverlay();
    virtual void UpdateOverlay();
    virtual void OverlayFlushedInputFrame();
    virtual bool OverlayShowsScreen();
    virtual bool OverlayAllowsPause();
    virtual void SetOverlayAllowPause(bool allow);
    // A purge of the overlay is requested for the next update.
    virtual bool OverlayExitPending();
    // Shows a screen over the game: display mode, the background flag (for
    // the anti-aliasing switch and the screens) and whether the interactive
    // music starts. False when there is no overlay or the screen's movie is
    // not on the disc (it would never complete).
    virtual bool DisplayScreen(const char* name, int32_t mode, bool background, bool music);
    // Takes the showing screen down at once.
    virtual void PurgeScreen();
    // Leaves the overlay on its next update with the exit mode's action
    // (3 or 8 tell the listener, 4 restarts the sequence, 5 ends it).
    virtual void SetOverlayExitModeAndPurge(int32_t mode);
    // Closes the overlay on its next update, keeping the stored exit mode.
    virtual void ResumeOverlay();
    // The listener stays until it is replaced; a listener that goes away
    // sets null first.
    virtual void SetOverlayListener(iOverlayListener* listener);
    // The UI integration's screen-complete status (2 complete, 3 skipped);
    // kept here while no overlay runs.
    virtual int32_t ScreenCompleteStatus();
    virtual void SetScreenCompleteStatus(int32_t status);

    // The overlay's part of the game's frame.
    virtual void RenderOverlay();
    virtual void CleanOverlayTextures();

    // An event's restart resets the scene effects through here.
    virtual void ResetVisualEffects() {
        if (cVisualEffectsMan* effects = visualEffectsMan()) {
            effects->reset();
        }
    }
    // The microphone, polled each update while a game needs it (so a
    // microphone plugged back in is seen).
    virtual void UpdateMicrophone();

    // The practice manager. The pause reaches the running practice event's
    // manager (nothing outside a practice). Busy while the lesson's combo
    // runs; the move type is the prepare flow's (0 a groovy, else a combo);
    // clearing the pending move makes the first beat after the game resumes
    // restart the lesson.
    virtual bool PracticeBusy();
    virtual void PracticePause();
    virtual int32_t PracticeMoveType();
    virtual void ClearPracticePendingMove();
    // The feedback words of the current event's HUD mediator are cleared.
    virtual void ClearDanceFeedbackHud();

private:
    int32_t mScreenStatus = 0;
};

iGameStandIns& GameStandIns();
// Null puts the idle one back.
void SetGameStandIns(iGameStandIns* standIns);
