#pragma once

// The show's part of the front end's mode managers: the "Game" natives'
// show calls reach cStarShowMan. The game's mode binding derives from it.

#include "ui/natives/fe_game_links.h"

class cShowModeBinding : public iFEModeManagers {
public:
    void ClearStarShow() override;
    void KillStarShow() override;
    void RestartStarShow() override;
    void GenerateEvents(tStarShow& show) override;
    void LaunchNextChallenge(tStarShow& show) override;
    bool GoToNextChallenge(tStarShow& show) override;
    bool GoToNextEvent(tStarShow& show) override;
    void SaveData(tStarShow& show) override;
    void LaunchIntroCutScene(tStarShow& show) override;
    void LaunchOutroCutScene(tStarShow& show) override;
    cVKString JudgeComments() override;
    int32_t AllowedGameTypes(int32_t* table, int32_t players, int32_t remotes) override;
    int32_t CpuStyleLevel(const tStarShow& show, const tContestant& contestant,
                          int32_t style) override;
    void PushEventSongAndChoreography(const tStarShow& show, int32_t eventIndex) override;
};
