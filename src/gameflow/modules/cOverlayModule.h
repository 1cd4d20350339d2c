#pragma once

// The in-game overlay: the pause menus, the event descriptions, the results
// and the load screens shown over a running game. The game module creates
// it during its own load (on the load thread) and drives it every frame; it
// is never switched by the main loop. Its UI host runs in overlay mode and
// draws over the game's picture. The root movie "mainoverlay" stays loaded
// for the whole game; each screen is loaded into it by DisplayScreen and
// unloaded by the purge that follows SetOverlayExitModeAndPurge.

#include <cstdint>

#include "core/app/app_module.h"
#include "ui/host/cVexIntegration.h"

class cFEHostLinks;
class iOverlayListener;

// The ways of leaving the overlay; the purge acts on the one stored last.
enum kOverlayExitMode : int32_t {
    kOverlayExitNone = 0,
    kOverlayExitReturnToGame = 3,  // the event's overlay listener is told
    kOverlayExitRestart = 4,       // the event sequence restarts
    kOverlayExitGame = 5,          // the event sequence ends
    kOverlayExitSkipTutorialSing = 7,
    kOverlayExitToLoading = 8,  // the event's overlay listener is told
};

class cOverlayModule final : public cAppModule {
public:
    // The packages the constructor waits for, in the order they are queued;
    // the root movie comes last.
    static constexpr int kPreloadCount = 8;
    static const char* const kPreloads[kPreloadCount];

    cOverlayModule();
    ~cOverlayModule() override;
    cOverlayModule(const cOverlayModule&) = delete;
    cOverlayModule& operator=(const cOverlayModule&) = delete;

    void load() override;
    void purge() override;
    bool loseFocus() override { return true; }
    void update() override;
    bool render() override;
    void handleFlushedInputFrame() override;
    bool isActive() const;

    // Shows `screen` (null: no new screen) with the display mode; the
    // background flag goes to the anti-aliasing switch and to the screens'
    // record, and `music` starts the interactive music.
    void DisplayScreen(const char* screen, eVexDisplayMode mode, bool background, bool music);
    // Leaves the overlay on the next update, with `mode`'s action.
    void SetOverlayExitModeAndPurge(kOverlayExitMode mode);
    // Closes the overlay on the next update with the exit mode stored.
    void Resume();
    void CleanTextures();

    bool IsShown() const { return mOverlayShown; }
    bool IsPurgeRequested() const { return mPurgeRequested; }
    bool AllowsPause() const { return mAllowPause; }
    void SetAllowPause(bool allow) { mAllowPause = allow; }
    kOverlayExitMode ExitMode() const { return mExitMode; }
    // The event's overlay mediator, told when the overlay closes with exit
    // mode 3 or 8 (null: nobody).
    void SetListener(iOverlayListener* listener) { mListener = listener; }
    cVexIntegration* GetVexIntegration() const { return mVexIntegration; }

private:
    void CompleteLoads();

    cVexIntegration* mVexIntegration = nullptr;
    cFEHostLinks* mLinks = nullptr;
    bool mPurgeRequested = false;
    bool mOverlayShown = false;
    bool mAllowPause = true;
    kOverlayExitMode mExitMode = kOverlayExitNone;
    iOverlayListener* mListener = nullptr;
};
