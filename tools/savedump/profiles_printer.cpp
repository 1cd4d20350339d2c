#include <memory>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/saves/SaveFileImage.h"
#include "save_printers.h"
#include "save_text.h"

namespace savedump {

namespace {

double D(float value) {
    return static_cast<double>(value);
}

void PrintInts(std::FILE* out, const char* label, const int32_t* values, int count) {
    std::fprintf(out, "  %s:", label);
    for (int i = 0; i < count; ++i) {
        std::fprintf(out, " %d", values[i]);
    }
    std::fprintf(out, "\n");
}

void PrintCharacter(std::FILE* out, const tBECustomCharacterData& record) {
    // The name goes through the same big-endian field the file holds, so the
    // quoting rules are those of every other text in the dump.
    uint8_t name[2 * kCustomCharacterNameUnits];
    for (int unit = 0; unit < kCustomCharacterNameUnits; ++unit) {
        name[2 * unit] = static_cast<uint8_t>(record.name[unit] >> 8);
        name[2 * unit + 1] = static_cast<uint8_t>(record.name[unit]);
    }
    const char* characterName = cCommonBE::getCharacterNameByID(record.character);
    std::fprintf(out, "  name %s character %d (%s) order %d avatar %d\n",
                 QuoteUtf16(name, kCustomCharacterNameUnits).c_str(),
                 static_cast<int>(record.character),
                 characterName != nullptr ? characterName : "none",
                 static_cast<int>(record.orderOfAppearance), record.avatarId);
    std::fprintf(out, "  meshes:");
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        std::fprintf(out, " %d", static_cast<int>(record.meshes[part]));
    }
    std::fprintf(out, "\n");
    PrintInts(out, "textures", record.textures, kRecipeBodyParts);
    std::fprintf(out, "  skin colour: %.3f %.3f %.3f\n", D(record.skinCoord[0]),
                 D(record.skinCoord[1]), D(record.skinCoord[2]));
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        const float* primary = record.primaryCoord[part];
        const float* secondary = record.secondaryCoord[part];
        std::fprintf(out, "  part %d colours: primary %.3f %.3f %.3f secondary %.3f %.3f %.3f\n",
                     part, D(primary[0]), D(primary[1]), D(primary[2]), D(secondary[0]),
                     D(secondary[1]), D(secondary[2]));
    }
}

void PrintScore(std::FILE* out, const tBEScoreData& score) {
    std::fprintf(out, "  score: average %d total points %d scores %d\n", score.averageScore,
                 score.totalPoints, score.numScores);
    PrintInts(out, "scores by event type", score.numScoresForEventType, kBEEventTypeCount);
    PrintInts(out, "averages by event type", score.averageScoreForEventType, kBEEventTypeCount);
}

void PrintStats(std::FILE* out, const tBEStats& stats) {
    std::fprintf(out, "  stats: tokens %d spent %d star shows %d favourite song %d luminaro %s\n",
                 stats.totalTokens, stats.spentTokens, stats.numStarShowsCompleted,
                 stats.favoriteSong, stats.isLuminaro ? "yes" : "no");
    std::fprintf(out, "  style levels: pop %d hip-hop %d teck %d\n",
                 static_cast<int>(stats.styleLevel[0]), static_cast<int>(stats.styleLevel[1]),
                 static_cast<int>(stats.styleLevel[2]));
    // Most of the 72 play counts are 0 in any real profile: list the others.
    std::fprintf(out, "  songs played:");
    bool any = false;
    for (int song = 0; song < kBESongCount; ++song) {
        if (stats.songPlayed[song] != 0) {
            std::fprintf(out, " %d:%d", song, stats.songPlayed[song]);
            any = true;
        }
    }
    std::fprintf(out, any ? "\n" : " none\n");
    PrintInts(out, "awards", stats.awardsCount, kBEAwardCount);
    PrintInts(out, "rankings", stats.rankingCount, kBERankingCount);
}

}  // namespace

bool PrintProfiles(const std::vector<uint8_t>& bytes, std::FILE* out, std::FILE* err) {
    auto persist = std::make_unique<cCommonBE::tPersistGameData>();
    cOptionsBE::tOptionsData options{};
    const SaveFileImage::eResult result =
        SaveFileImage::ReadProfiles(bytes.data(), bytes.size(), *persist, options);
    switch (result) {
        case SaveFileImage::eResult::kOk:
            break;
        case SaveFileImage::eResult::kWrongSize:
            std::fprintf(err, "prof.pro: wrong size: %s bytes, a profiles file has %s\n",
                         Grouped(bytes.size()).c_str(),
                         Grouped(SaveFileImage::kProfilesFileSize).c_str());
            return false;
        case SaveFileImage::eResult::kWrongVersion:
            std::fprintf(err, "prof.pro: wrong version %u, the game reads version %u\n",
                         (unsigned{bytes[0]} << 24) | (unsigned{bytes[1]} << 16) |
                             (unsigned{bytes[2]} << 8) | unsigned{bytes[3]},
                         SaveFileImage::kProfilesVersion);
            return false;
        default:
            std::fprintf(err, "prof.pro: %s: the game refuses the profiles or options\n",
                         SaveFileImage::ResultName(result));
            return false;
    }

    std::fprintf(out, "prof.pro: version %u, %s bytes\n", SaveFileImage::kProfilesVersion,
                 Grouped(bytes.size()).c_str());
    std::fprintf(out,
                 "options: music volume %.3f sound volume %.3f mic volume %.3f vocal assist %u\n",
                 D(options.musicVolume), D(options.soundVolume), D(options.micVolume),
                 options.vocalAssistType);
    std::fprintf(out, "player slots:");
    for (int player = 0; player < kBEPlayerCount; ++player) {
        std::fprintf(out, " %d", persist->playerSlots[player]);
    }
    std::fprintf(out, "\n");
    std::fprintf(out, "challenges per show: %d\n", persist->numChallenges);
    std::fprintf(out, "show sabotages: %s\n", persist->showSabotagesEnabled ? "on" : "off");
    std::fprintf(out, "cheats unlocked:");
    for (int cheat = 0; cheat < kBECheatCount; ++cheat) {
        std::fprintf(out, " %d", persist->cheatUnlocked[cheat] ? 1 : 0);
    }
    std::fprintf(out, "\n");

    int used = 0;
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        const tBECustomCharacterData& record = persist->customCharacters[slot];
        // The same rule as the game's slot lookup: no character, no profile.
        if (record.character == kCharacterNone) {
            std::fprintf(out, "slot %d: free\n", slot);
            continue;
        }
        ++used;
        std::fprintf(out, "slot %d: profile\n", slot);
        PrintCharacter(out, record);
        PrintScore(out, persist->scores[slot]);
        PrintStats(out, persist->stats[slot]);
    }
    std::fprintf(out, "profiles: %d of %d slots\n", used, kProfileSlotCount);
    return true;
}

}  // namespace savedump
