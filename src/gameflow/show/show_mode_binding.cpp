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
