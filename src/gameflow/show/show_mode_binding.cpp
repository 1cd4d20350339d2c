#include "gameflow/show/show_mode_binding.h"

#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/show/cStarShowMan.h"

void cShowModeBinding::ClearStarShow() {
    cStarShowMan::ClearStarShow();
}

void cShowModeBinding::KillStarShow() {
    cStarShowMan::KillStarShow();
}

void cShowModeBinding::RestartStarShow() {
    cStarShowMan::RestartStarShow();
}

void cShowModeBinding::GenerateEvents(tStarShow& show) {
    cStarShowMan::GenerateEvents(show);
}

void cShowModeBinding::LaunchNextChallenge(tStarShow& show) {
    cStarShowMan::LaunchNextChallenge(show);
}

bool cShowModeBinding::GoToNextChallenge(tStarShow& show) {
    return cStarShowMan::GoToNextChallenge(show);
}

bool cShowModeBinding::GoToNextEvent(tStarShow& show) {
    return cStarShowMan::GoToNextEvent(show);
}

void cShowModeBinding::SaveData(tStarShow& show) {
    cStarShowMan::SaveData(show);
}

void cShowModeBinding::LaunchIntroCutScene(tStarShow& show) {
    cStarShowMan::LaunchIntroCutScene(show);
}

void cShowModeBinding::LaunchOutroCutScene(tStarShow& show) {
    cStarShowMan::LaunchOutroCutScene(show);
}

cVKString cShowModeBinding::JudgeComments() {
    return cStarShowMan::judgeComments();
}

void cShowModeBinding::PushEventSongAndChoreography(const tStarShow& show, int32_t eventIndex) {
    cStarShowMan::PushEventSongAndChoreography(show, eventIndex,
                                               cGameFlowMan::get()->getCurrentEvent());
}

int32_t cShowModeBinding::AllowedGameTypes(int32_t* table, int32_t players, int32_t remotes) {
    tBEGameType types[cStarShowMan::kMaxParticipants] = {};
    const int32_t count = cStarShowMan::GeneratePossibleEventsTable(types, players, remotes);
    for (int32_t i = 0; i < count; ++i) {
        table[i] = static_cast<int32_t>(types[i]);
    }
    return count;
}

int32_t cShowModeBinding::CpuStyleLevel(const tStarShow& show, const tContestant& contestant,
                                        int32_t style) {
    return static_cast<int32_t>(
        cStarShowMan::GetCpuStyleLevel(show, contestant, static_cast<DanceStyle>(style)));
}
