#pragma once

// The enumerations of the back-end data. Every one is stored as a 32-bit
// signed integer, in memory and in the profile save.

#include <cstdint>

#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/itemdb/DanceTypes.h"

// A stage, -1 none. The value picks the world the game flow loads.
enum eStage : int32_t {
    kStageNone = -1,
    kStageTraining = 9,  // practice and tutorial
    kStageCount = 11,
};

// An integer skill level; a new profile starts at 1 in each dance style.
enum ePlayerSkillLevel : int32_t {
    kSkillLevelStart = 1,
};

// How hard a played level is against the player's own: 0 to 6.
enum eRelativeDifficulty : int32_t {
    kRelativeDifficultyNormal = 4,
    kRelativeDifficultyCount = 7,
};

// The index of a preset outfit of a roster character.
enum eOutfit : int32_t {};

// The game type, owned by the game flow; kept here as the current game type.
enum tBEGameType : int32_t {
    kGameTypeInvalid = 0,
    kGameTypeDance = 1,
    kGameTypeKaraokeSolo = 2,
    kGameTypeDanceCoop = 5,
    kGameTypeKaraokeCoop = 6,
    kGameTypeCutScene = 32,
};

// The active front-end flow.
enum eFEFlow : int32_t {
    kFEFlowNone = -1,
    kFEFlowAcademy = 0,
    kFEFlowPrepare = 1,
    kFEFlowShow = 2,
    kFEFlowChoreography = 3,
    kFEFlowMain = 4,
    kFEFlowTrial = 5,
    kFEFlowAudition = 6,
};

// A front-end screen, the index of cScreensBE's table of UI movie paths.
enum eFEScreen : int32_t {
    kFEScreenMainMenu = 12,
    kFEScreenCount = 20,
};

constexpr int kProfileSlotCount = 20;
constexpr int kBEPlayerCount = 4;
constexpr int kBESongCount = 72;
constexpr int kBEAwardCount = 25;
constexpr int kBERankingCount = 4;
constexpr int kBEDanceStyleCount = 3;
constexpr int kBEEventTypeCount = 4;
constexpr int kBECheatCount = 4;
constexpr int kCustomCharacterNameUnits = 9;  // 8 characters and the terminator
