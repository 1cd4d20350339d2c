#include "gamedata/backend/CommonBE.h"

#include <cstdio>
#include <cstring>

#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "rvl/wpad.h"

cCommonBE::tData cCommonBE::Data{};

namespace {

const char* const kCharacterNames[kCharacterCount] = {
    "Kit", "Juno", "Petra", "Oren", "Cody", "Tavi", "tGirl", "Lucian", "Dorian", "Selma", "Marisa",
};

bool IsSlot(int slot) {
    return slot >= 0 && slot < kProfileSlotCount;
}

bool IsRecipePart(eBodyPart part) {
    return part >= 0 && part < kRecipeBodyParts;
}

// A free slot: no name, no character, every mesh and texture variation with
// all bytes 0xFF, palette coordinates and avatar 0.
void ClearCustomCharacter(tBECustomCharacterData& record) {
    std::memset(&record, 0, sizeof(record));
    record.character = kCharacterNone;
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        record.meshes[part] = kCharacterMeshNone;
        record.textures[part] = -1;
    }
}

void StartStats(tBEStats& stats) {
    stats = tBEStats{};
    for (auto& level : stats.styleLevel) {
        level = kSkillLevelStart;
    }
}

// d = played - own, from -4 to +4.
constexpr eRelativeDifficulty kDifficultyByDifference[9] = {
    eRelativeDifficulty{0}, eRelativeDifficulty{1}, eRelativeDifficulty{2},
    eRelativeDifficulty{3}, eRelativeDifficulty{4}, eRelativeDifficulty{5},
    eRelativeDifficulty{5}, eRelativeDifficulty{6}, eRelativeDifficulty{6},
};

const char* const kDifficultyKeys[kRelativeDifficultyCount] = {
    "REL_DIFF_VERY_EASY", "REL_DIFF_VERY_EASY", "REL_DIFF_EASY",      "REL_DIFF_EASY",
    "REL_DIFF_NORMAL",    "REL_DIFF_HARD",      "REL_DIFF_VERY_HARD",
};

constexpr int kDifficultyModifiers[kRelativeDifficultyCount] = {-20, -15, -10, -5, 0, 0, 0};

}  // namespace

void cCommonBE::init() {
    for (auto& player : Data.players) {
        player = tPlayerRecord{-1, 0};
    }
    Data.storyCharacter = kCharacterNone;
    initPersistGameData();
    std::memset(static_cast<void*>(Data.locations), 0, sizeof(Data.locations));
    Data.song = 0;
    Data.stage = kStageNone;
}

void cCommonBE::addLocationData(const tBELocationData& location) {
    if (Data.locationCount < 0 || Data.locationCount >= kMaxLocations) {
        return;
    }
    tBELocationData& entry = Data.locations[Data.locationCount];
    entry.first = location.first;
    entry.second = location.second;
    std::memcpy(entry.name, location.name, sizeof(entry.name));
    ++Data.locationCount;
}

void cCommonBE::setPersistGameData(const tPersistGameData* data) {
    if (data != nullptr) {
        Data.persist = *data;
    }
}

void cCommonBE::initPersistGameData() {
    tPersistGameData& persist = Data.persist;
    std::memset(static_cast<void*>(&persist), 0, sizeof(persist));
    for (auto& record : persist.customCharacters) {
        ClearCustomCharacter(record);
    }
    persist.playerSlots[0] = 0;
    persist.playerSlots[1] = -1;
    persist.playerSlots[2] = 0;
    persist.playerSlots[3] = 0;
    persist.numChallenges = 3;
    persist.showSabotagesEnabled = false;
    for (auto& stats : persist.stats) {
        StartStats(stats);
    }
}

const char* cCommonBE::getCharacterNameByID(eCharacter character) {
    if (character < 0 || character >= kCharacterCount) {
        return nullptr;
    }
    return kCharacterNames[character];
}

const char16_t* cCommonBE::getLocalizedCharacterNameByID(eCharacter character) {
    char key[32];
    std::snprintf(key, sizeof(key), "~CHARACTER_NAME_%d", static_cast<int>(character));
    return GameDataServices().GetStringByName(key, true);
}

bool cCommonBE::isCharacterFemale(eCharacter character) {
    switch (character) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 6:
        case 9:
        case 10:
            return true;
        default:
            return false;
    }
}

const char* cCommonBE::getGameTypeNameByID(tBEGameType type) {
    switch (type) {
        case kGameTypeInvalid:
            return "Invalid";
        case kGameTypeDance:
            return "Dance";
        case kGameTypeKaraokeSolo:
            return "KaraokeSolo";
        case kGameTypeDanceCoop:
            return "DanceCoop";
        case kGameTypeKaraokeCoop:
            return "KaraokeCoop";
        case kGameTypeCutScene:
            return "CutScene";
        default:
            return nullptr;
    }
}

int cCommonBE::addCustomCharacter(eCharacter character, eOutfit outfit, char order, int slot) {
    tPersistGameData& persist = Data.persist;
    if (slot == -1) {
        for (int candidate = 0; candidate < kProfileSlotCount; ++candidate) {
            if (persist.customCharacters[candidate].character == kCharacterNone) {
                slot = candidate;
                break;
            }
        }
    }
    if (!IsSlot(slot)) {
        return -1;
    }
    tBECustomCharacterData& record = persist.customCharacters[slot];
    fillDefaultCharacter(&record, character, outfit);
    record.orderOfAppearance = static_cast<int8_t>(order);
    StartStats(persist.stats[slot]);
    persist.scores[slot] = tBEScoreData{};
    return slot;
}

void cCommonBE::fillDefaultCharacter(tBECustomCharacterData* record, eCharacter character,
                                     eOutfit outfit) {
    if (record == nullptr) {
        return;
    }
    record->character = character;
    record->skinCoord[0] = 1.0f;
    record->skinCoord[1] = 0.0f;
    record->skinCoord[2] = 0.0f;
    // Without the appearance tables (they come with the character code) the
    // parts keep what the record held.
    if (const tPresetOutfit* preset = GameDataServices().GetPresetOutfit(character, outfit)) {
        for (int part = 0; part < kRecipeBodyParts; ++part) {
            const tPresetOutfitPart& from = preset->parts[part];
            record->meshes[part] = eCharacterMesh{from.mesh};
            record->textures[part] = from.texture;
            for (int axis = 0; axis < 3; ++axis) {
                record->primaryCoord[part][axis] = from.primary[axis];
                record->secondaryCoord[part][axis] = from.secondary[axis];
            }
        }
    }
    // The name entry offers 7 characters; the localised name is cut there.
    std::memset(record->name, 0, sizeof(record->name));
    if (const char16_t* name = getLocalizedCharacterNameByID(character)) {
        for (int unit = 0; unit < 7 && name[unit] != u'\0'; ++unit) {
            record->name[unit] = name[unit];
        }
    }
    record->avatarId = 0;
}

void cCommonBE::deleteCustomCharacter(int slot) {
    if (!IsSlot(slot)) {
        return;
    }
    ClearCustomCharacter(Data.persist.customCharacters[slot]);
    // Unlike a new profile, a deleted one keeps style levels of 0.
    Data.persist.stats[slot] = tBEStats{};
    Data.persist.scores[slot] = tBEScoreData{};
}

tBECustomCharacterData* cCommonBE::getCustomCharacterBySlot(int slot) {
    if (!IsSlot(slot)) {
        return nullptr;
    }
    tBECustomCharacterData& record = Data.persist.customCharacters[slot];
    return record.character == kCharacterNone ? nullptr : &record;
}

void cCommonBE::setCustomCharacterName(int slot, const char16_t* name) {
    tBECustomCharacterData* record = getCustomCharacterBySlot(slot);
    if (record == nullptr || name == nullptr) {
        return;
    }
    // At most 8 units and the terminator fit the field.
    std::memset(record->name, 0, sizeof(record->name));
    for (int unit = 0; unit < kCustomCharacterNameUnits - 1 && name[unit] != u'\0'; ++unit) {
        record->name[unit] = name[unit];
    }
}

void cCommonBE::setCustomCharacterMesh(int slot, eBodyPart part, eCharacterMesh mesh) {
    tBECustomCharacterData* record = getCustomCharacterBySlot(slot);
    if (record != nullptr && IsRecipePart(part)) {
        record->meshes[part] = mesh;
    }
}

eCharacterMesh cCommonBE::getCustomCharacterMesh(tBECustomCharacterData* record, eBodyPart part) {
    if (record == nullptr || !IsRecipePart(part)) {
        return kCharacterMeshNone;
    }
    return record->meshes[part];
}

void cCommonBE::setCustomCharacterTexture(int slot, eBodyPart part, int texture) {
    tBECustomCharacterData* record = getCustomCharacterBySlot(slot);
    if (record != nullptr && IsRecipePart(part)) {
        record->textures[part] = texture;
    }
}

int cCommonBE::getCustomCharacterTexture(tBECustomCharacterData* record, eBodyPart part) {
    if (record == nullptr || !IsRecipePart(part)) {
        return -1;
    }
    return record->textures[part];
}

void cCommonBE::setCustomCharacterPaletteCoordSkin(int slot, const t3Vector& coord) {
    if (tBECustomCharacterData* record = getCustomCharacterBySlot(slot)) {
        record->skinCoord[0] = coord.x;
        record->skinCoord[1] = coord.y;
        record->skinCoord[2] = coord.z;
    }
}

float* cCommonBE::getCustomCharacterPaletteCoordSkin(tBECustomCharacterData* record) {
    return record == nullptr ? nullptr : record->skinCoord;
}

void cCommonBE::setCustomCharacterPaletteCoordPrimary(int slot, eBodyPart part,
                                                      const t3Vector& coord) {
    tBECustomCharacterData* record = getCustomCharacterBySlot(slot);
    if (record != nullptr && IsRecipePart(part)) {
        record->primaryCoord[part][0] = coord.x;
        record->primaryCoord[part][1] = coord.y;
        record->primaryCoord[part][2] = coord.z;
    }
}

float* cCommonBE::getCustomCharacterPaletteCoordPrimary(tBECustomCharacterData* record,
                                                        eBodyPart part) {
    if (record == nullptr || !IsRecipePart(part)) {
        return nullptr;
    }
    return record->primaryCoord[part];
}

void cCommonBE::setCustomCharacterPaletteCoordSecondary(int slot, eBodyPart part,
                                                        const t3Vector& coord) {
    tBECustomCharacterData* record = getCustomCharacterBySlot(slot);
    if (record != nullptr && IsRecipePart(part)) {
        record->secondaryCoord[part][0] = coord.x;
        record->secondaryCoord[part][1] = coord.y;
        record->secondaryCoord[part][2] = coord.z;
    }
}

float* cCommonBE::getCustomCharacterPaletteCoordSecondary(tBECustomCharacterData* record,
                                                          eBodyPart part) {
    if (record == nullptr || !IsRecipePart(part)) {
        return nullptr;
    }
    return record->secondaryCoord[part];
}

void cCommonBE::setPlayerCharacterSlot(int player, int slot) {
    if (player >= 0 && player < kBEPlayerCount) {
        Data.persist.playerSlots[player] = slot;
    }
}

void cCommonBE::setPlayerStoryCharacter(eCharacter character) {
    Data.storyCharacter = character;
}

eRelativeDifficulty cCommonBE::getRelativeDifficulty(ePlayerSkillLevel own,
                                                     ePlayerSkillLevel played) {
    // Skill levels are small; the 64-bit difference cannot overflow.
    const int64_t difference = int64_t{played} - int64_t{own};
    if (difference < -4 || difference > 4) {
        return kRelativeDifficultyNormal;
    }
    return kDifficultyByDifference[difference + 4];
}

const char16_t* cCommonBE::getRelativeDifficultyName(eRelativeDifficulty difficulty) {
    if (difficulty < 0 || difficulty >= kRelativeDifficultyCount) {
        return nullptr;
    }
    return GameDataServices().GetStringByName(kDifficultyKeys[difficulty], true);
}

int cCommonBE::getRelativeDifficultyModifier(eRelativeDifficulty difficulty) {
    if (difficulty < 0 || difficulty >= kRelativeDifficultyCount) {
        return 0;
    }
    return kDifficultyModifiers[difficulty];
}

bool cCommonBE::isPadVibration(int) {
    return WPADIsMotorEnabled() != 0;
}

int cCommonBE::getDancerSlot(eDancer dancer) {
    const cFeBE::tFeData& fe = cFeBE::Data;
    switch (fe.currentFlow) {
        case kFEFlowAcademy:
            return fe.academyFlow.slotId;
        case kFEFlowPrepare:
            return fe.prepareFlow.slotId;
        case kFEFlowMain:
            return fe.mainFlow.slotId;
        case kFEFlowTrial:
            return fe.trialFlow.slotId;
        case kFEFlowAudition:
            return fe.auditionFlow.slotId;
        case kFEFlowChoreography:
            return dancer == kDancerFirst ? fe.choreographyFlow.slotId[0]
                                          : fe.choreographyFlow.slotId[1];
        default:
            return dancer;
    }
}
