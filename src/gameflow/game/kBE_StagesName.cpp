/*
 * Keeps the stage names in fixed 32-byte rows and checks both ends of the range before reading
 * one.
 */
#include "gameflow/game/kBE_StagesName.h"

const char kBE_StagesName[kStageCount][kStageNameLength] = {
    "vaduzaderozurid", "academyd", "arenad",   "discod",    "humunukud", "lounged",
    "poold",           "terraced", "theaterd", "trainingd", "yachtd",
};

const char* StageName(eStage stage) {
    return stage >= 0 && stage < kStageCount ? kBE_StagesName[stage] : nullptr;
}
