#pragma once

// The big-endian images of the back-end records that the profiles save
// carries: the custom character (172 bytes), the score record (44), the
// statistics record (436), the persistent game data (13,068) and the options
// (16). Writers fill every byte of the image, padding 0; readers take an image
// of exactly that size and refuse values the game cannot hold (an unterminated
// name, a character or profile slot out of range, a flag other than 0 or 1,
// a volume that is not a number), leaving the output untouched.

#include <cstdint>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"

namespace BESaveImage {

constexpr uint32_t kCustomCharacterSize = 172;
constexpr uint32_t kScoreSize = 44;
constexpr uint32_t kStatsSize = 436;
constexpr uint32_t kPersistSize = 13'068;
constexpr uint32_t kOptionsSize = 16;

// Offsets inside a custom character.
constexpr uint32_t kCharName = 0;
constexpr uint32_t kCharCharacter = 20;
constexpr uint32_t kCharOrder = 24;
constexpr uint32_t kCharMeshes = 28;
constexpr uint32_t kCharTextures = 44;
constexpr uint32_t kCharSkin = 60;
constexpr uint32_t kCharPrimary = 72;
constexpr uint32_t kCharSecondary = 120;
constexpr uint32_t kCharAvatar = 168;
static_assert(kCharName + 2 * kCustomCharacterNameUnits + 2 == kCharCharacter);
static_assert(kCharMeshes + 4 * kRecipeBodyParts == kCharTextures);
static_assert(kCharTextures + 4 * kRecipeBodyParts == kCharSkin);
static_assert(kCharSkin + 12 == kCharPrimary);
static_assert(kCharPrimary + 12 * kRecipeBodyParts == kCharSecondary);
static_assert(kCharSecondary + 12 * kRecipeBodyParts == kCharAvatar);
static_assert(kCharAvatar + 4 == kCustomCharacterSize);

// Offsets inside a score record.
constexpr uint32_t kScoreForEventType = 12;
constexpr uint32_t kScoreAverageForEventType = 28;
static_assert(kScoreAverageForEventType + 4 * kBEEventTypeCount == kScoreSize);

// Offsets inside a statistics record.
constexpr uint32_t kStatsSongPlayed = 16;
constexpr uint32_t kStatsAwards = 304;
constexpr uint32_t kStatsRanking = 404;
constexpr uint32_t kStatsStyleLevel = 420;
constexpr uint32_t kStatsLuminaro = 432;
static_assert(kStatsSongPlayed + 4 * kBESongCount == kStatsAwards);
static_assert(kStatsAwards + 4 * kBEAwardCount == kStatsRanking);
static_assert(kStatsRanking + 4 * kBERankingCount == kStatsStyleLevel);
static_assert(kStatsStyleLevel + 4 * kBEDanceStyleCount == kStatsLuminaro);
static_assert(kStatsLuminaro + 4 == kStatsSize);

// Offsets inside the persistent game data.
constexpr uint32_t kPersistCharacters = 0;
constexpr uint32_t kPersistPlayerSlots = 3'440;
constexpr uint32_t kPersistChallenges = 3'456;
constexpr uint32_t kPersistSabotages = 3'460;
constexpr uint32_t kPersistScores = 3'464;
constexpr uint32_t kPersistStats = 4'344;
constexpr uint32_t kPersistCheats = 13'064;
static_assert(kPersistCharacters + kProfileSlotCount * kCustomCharacterSize == kPersistPlayerSlots);
static_assert(kPersistPlayerSlots + 4 * kBEPlayerCount == kPersistChallenges);
static_assert(kPersistScores + kProfileSlotCount * kScoreSize == kPersistStats);
static_assert(kPersistStats + kProfileSlotCount * kStatsSize == kPersistCheats);
static_assert(kPersistCheats + kBECheatCount == kPersistSize);

void WriteCustomCharacter(const tBECustomCharacterData& record, uint8_t* out);
bool ReadCustomCharacter(const uint8_t* image, tBECustomCharacterData& record);

void WritePersist(const cCommonBE::tPersistGameData& data, uint8_t* out);
bool ReadPersist(const uint8_t* image, cCommonBE::tPersistGameData& data);

void WriteOptions(const cOptionsBE::tOptionsData& options, uint8_t* out);
bool ReadOptions(const uint8_t* image, cOptionsBE::tOptionsData& options);

}  // namespace BESaveImage
