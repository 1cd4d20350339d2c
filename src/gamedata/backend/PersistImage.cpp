#include "gamedata/backend/PersistImage.h"

#include <cmath>
#include <cstring>

#include "gamedata/backend/BEImage.h"

namespace BESaveImage {

namespace {

using BEImage::GetF32;
using BEImage::GetI32;
using BEImage::PutF32;
using BEImage::PutI32;

void PutI32s(uint8_t* out, const int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        PutI32(out + 4 * i, values[i]);
    }
}

void GetI32s(const uint8_t* image, int32_t* values, int count) {
    for (int i = 0; i < count; ++i) {
        values[i] = GetI32(image + 4 * i);
    }
}

bool ReadFlag(uint8_t byte, bool& flag) {
    if (byte > 1) {
        return false;
    }
    flag = byte == 1;
    return true;
}

void WriteScore(const tBEScoreData& score, uint8_t* out) {
    PutI32(out + 0, score.averageScore);
    PutI32(out + 4, score.totalPoints);
    PutI32(out + 8, score.numScores);
    PutI32s(out + kScoreForEventType, score.numScoresForEventType, kBEEventTypeCount);
    PutI32s(out + kScoreAverageForEventType, score.averageScoreForEventType, kBEEventTypeCount);
}

void ReadScore(const uint8_t* image, tBEScoreData& score) {
    score.averageScore = GetI32(image + 0);
    score.totalPoints = GetI32(image + 4);
    score.numScores = GetI32(image + 8);
    GetI32s(image + kScoreForEventType, score.numScoresForEventType, kBEEventTypeCount);
    GetI32s(image + kScoreAverageForEventType, score.averageScoreForEventType, kBEEventTypeCount);
}

void WriteStats(const tBEStats& stats, uint8_t* out) {
    PutI32(out + 0, stats.totalTokens);
    PutI32(out + 4, stats.spentTokens);
    PutI32(out + 8, stats.numStarShowsCompleted);
    PutI32(out + 12, stats.favoriteSong);
    PutI32s(out + kStatsSongPlayed, stats.songPlayed, kBESongCount);
    PutI32s(out + kStatsAwards, stats.awardsCount, kBEAwardCount);
    PutI32s(out + kStatsRanking, stats.rankingCount, kBERankingCount);
    for (int style = 0; style < kBEDanceStyleCount; ++style) {
        PutI32(out + kStatsStyleLevel + 4 * style, stats.styleLevel[style]);
    }
    out[kStatsLuminaro] = stats.isLuminaro ? 1 : 0;
}

bool ReadStats(const uint8_t* image, tBEStats& stats) {
    stats.totalTokens = GetI32(image + 0);
    stats.spentTokens = GetI32(image + 4);
    stats.numStarShowsCompleted = GetI32(image + 8);
    stats.favoriteSong = GetI32(image + 12);
    GetI32s(image + kStatsSongPlayed, stats.songPlayed, kBESongCount);
    GetI32s(image + kStatsAwards, stats.awardsCount, kBEAwardCount);
    GetI32s(image + kStatsRanking, stats.rankingCount, kBERankingCount);
    for (int style = 0; style < kBEDanceStyleCount; ++style) {
        stats.styleLevel[style] = ePlayerSkillLevel{GetI32(image + kStatsStyleLevel + 4 * style)};
    }
    return ReadFlag(image[kStatsLuminaro], stats.isLuminaro);
}

}  // namespace

void WriteCustomCharacter(const tBECustomCharacterData& record, uint8_t* out) {
    std::memset(out, 0, kCustomCharacterSize);
    for (int unit = 0; unit < kCustomCharacterNameUnits; ++unit) {
        BEImage::Put16(out + kCharName + 2 * unit, static_cast<uint16_t>(record.name[unit]));
    }
    PutI32(out + kCharCharacter, record.character);
    out[kCharOrder] = static_cast<uint8_t>(record.orderOfAppearance);
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        PutI32(out + kCharMeshes + 4 * part, record.meshes[part]);
        PutI32(out + kCharTextures + 4 * part, record.textures[part]);
    }
    for (int axis = 0; axis < 3; ++axis) {
        PutF32(out + kCharSkin + 4 * axis, record.skinCoord[axis]);
    }
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        for (int axis = 0; axis < 3; ++axis) {
            PutF32(out + kCharPrimary + 12 * part + 4 * axis, record.primaryCoord[part][axis]);
            PutF32(out + kCharSecondary + 12 * part + 4 * axis, record.secondaryCoord[part][axis]);
        }
    }
    PutI32(out + kCharAvatar, record.avatarId);
}

bool ReadCustomCharacter(const uint8_t* image, tBECustomCharacterData& record) {
    tBECustomCharacterData read{};
    bool terminated = false;
    for (int unit = 0; unit < kCustomCharacterNameUnits; ++unit) {
        read.name[unit] = static_cast<char16_t>(BEImage::Get16(image + kCharName + 2 * unit));
        terminated = terminated || read.name[unit] == u'\0';
    }
    read.character = eCharacter{GetI32(image + kCharCharacter)};
    if (!terminated || read.character < kCharacterNone || read.character >= kCharacterCount) {
        return false;
    }
    read.orderOfAppearance = static_cast<int8_t>(image[kCharOrder]);
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        read.meshes[part] = eCharacterMesh{GetI32(image + kCharMeshes + 4 * part)};
        read.textures[part] = GetI32(image + kCharTextures + 4 * part);
    }
    for (int axis = 0; axis < 3; ++axis) {
        read.skinCoord[axis] = GetF32(image + kCharSkin + 4 * axis);
    }
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        for (int axis = 0; axis < 3; ++axis) {
            read.primaryCoord[part][axis] = GetF32(image + kCharPrimary + 12 * part + 4 * axis);
            read.secondaryCoord[part][axis] = GetF32(image + kCharSecondary + 12 * part + 4 * axis);
        }
    }
    read.avatarId = GetI32(image + kCharAvatar);
    record = read;
    return true;
}

void WritePersist(const cCommonBE::tPersistGameData& data, uint8_t* out) {
    std::memset(out, 0, kPersistSize);
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        WriteCustomCharacter(data.customCharacters[slot],
                             out + kPersistCharacters + slot * kCustomCharacterSize);
        WriteScore(data.scores[slot], out + kPersistScores + slot * kScoreSize);
        WriteStats(data.stats[slot], out + kPersistStats + slot * kStatsSize);
    }
    PutI32s(out + kPersistPlayerSlots, data.playerSlots, kBEPlayerCount);
    PutI32(out + kPersistChallenges, data.numChallenges);
    out[kPersistSabotages] = data.showSabotagesEnabled ? 1 : 0;
    for (int cheat = 0; cheat < kBECheatCount; ++cheat) {
        out[kPersistCheats + cheat] = data.cheatUnlocked[cheat] ? 1 : 0;
    }
}

bool ReadPersist(const uint8_t* image, cCommonBE::tPersistGameData& data) {
    // Read into a scratch record so that a refused image changes nothing.
    cCommonBE::tPersistGameData read{};
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        if (!ReadCustomCharacter(image + kPersistCharacters + slot * kCustomCharacterSize,
                                 read.customCharacters[slot]) ||
            !ReadStats(image + kPersistStats + slot * kStatsSize, read.stats[slot])) {
            return false;
        }
        ReadScore(image + kPersistScores + slot * kScoreSize, read.scores[slot]);
    }
    GetI32s(image + kPersistPlayerSlots, read.playerSlots, kBEPlayerCount);
    for (int32_t slot : read.playerSlots) {
        if (slot < -1 || slot >= kProfileSlotCount) {
            return false;
        }
    }
    read.numChallenges = GetI32(image + kPersistChallenges);
    if (!ReadFlag(image[kPersistSabotages], read.showSabotagesEnabled)) {
        return false;
    }
    for (int cheat = 0; cheat < kBECheatCount; ++cheat) {
        if (!ReadFlag(image[kPersistCheats + cheat], read.cheatUnlocked[cheat])) {
            return false;
        }
    }
    data = read;
    return true;
}

void WriteOptions(const cOptionsBE::tOptionsData& options, uint8_t* out) {
    PutF32(out + 0, options.musicVolume);
    PutF32(out + 4, options.soundVolume);
    PutF32(out + 8, options.micVolume);
    BEImage::Put32(out + 12, options.vocalAssistType);
}

bool ReadOptions(const uint8_t* image, cOptionsBE::tOptionsData& options) {
    cOptionsBE::tOptionsData read{};
    read.musicVolume = GetF32(image + 0);
    read.soundVolume = GetF32(image + 4);
    read.micVolume = GetF32(image + 8);
    read.vocalAssistType = BEImage::Get32(image + 12);
    if (!std::isfinite(read.musicVolume) || !std::isfinite(read.soundVolume) ||
        !std::isfinite(read.micVolume)) {
        return false;
    }
    options = read;
    return true;
}

}  // namespace BESaveImage
