#pragma once

// The stage names, indexed by eStage: the world archive of a stage is
// "data/worlds/" + name + ".big". One table for the game module and the
// world mediator.

#include "gamedata/backend/BETypes.h"

constexpr int kStageNameLength = 32;
extern const char kBE_StagesName[kStageCount][kStageNameLength];

// The stage's name; null for a value outside the table.
const char* StageName(eStage stage);
