#pragma once

// The game flow's answers to the "Game" and "FEOverlay" natives
// (ui/natives/fe_game_links.h): the game load screen as the next module,
// the load-screen choice and transition, the UI host's screen-complete
// status, the current event, the running game and mission control, and the
// stage names; the in-game overlay module's exit modes, resume and
// allow-pause flag, and the in-game anti-aliasing switch, reach the running
// game and its overlay.

#include "ui/natives/fe_game_links.h"

class cFEGameBinding : public iFEGameLinks {
public:
    void SetNextModuleGameLoadScreen() override;
    void ResetLoadScreen() override;
    cVKString GetLoadScreen(int32_t type) override;
    int32_t GetLoadScreenTransitionType() override;
    void ReadyLoadScreenAnimation(int32_t type, bool fromGame) override;
    void TakeLoadScreenGrab() override;
    void SetScreenCompleteStatus(int32_t status) override;
    int32_t GetScreenCompleteStatus() override;

    bool HasCurrentEvent() override;
    int32_t CurrentEventGameType() override;
    int32_t CurrentEventDanceStyle() override;
    int32_t CurrentEventContestants() override;
    void SetCurrentEventSkillLevel(int32_t slot, int32_t level) override;
    void ChangeCurrentEventDanceStyle(int32_t style) override;
    // Only the choreography editor's event replays what it recorded.
    bool RequestChoreographyReplay() override;

    bool HasRunningGame() override;
    void ResumeOverlay() override;
    void SetOverlayExitModeAndPurge(int32_t mode) override;
    void SetOverlayAllowPause(bool allow) override;
    void OnUnpauseFocus(bool flag) override;
    void SwitchInGameAntiAliasing(bool on, bool fade, bool noCapture) override;
    int32_t GetPauseController() override;
    void SetInitialScreenTarget(int32_t screen) override;

    const char* StageName(int32_t index) override;
};

// Installs the binding (kept for the whole run).
void InstallFEGameBinding();
