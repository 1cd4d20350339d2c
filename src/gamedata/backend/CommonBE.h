#pragma once

// The common back-end data: the game set-up (game type, stage, song,
// players), the stage locations and the persistent game data with the 20
// profile slots that the profiles save carries. A holder of static members
// only; the front end, the game flow and the save layer read and write the
// fields directly.

#include <cstdint>

#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "gamedata/backend/BETypes.h"

// A player's score record (44 bytes as saved).
struct tBEScoreData {
    int32_t averageScore;
    int32_t totalPoints;
    int32_t numScores;
    int32_t numScoresForEventType[kBEEventTypeCount];
    int32_t averageScoreForEventType[kBEEventTypeCount];
};

// A player's statistics record (436 bytes as saved).
struct tBEStats {
    int32_t totalTokens;
    int32_t spentTokens;
    int32_t numStarShowsCompleted;
    int32_t favoriteSong;
    int32_t songPlayed[kBESongCount];
    int32_t awardsCount[kBEAwardCount];
    int32_t rankingCount[kBERankingCount];
    ePlayerSkillLevel styleLevel[kBEDanceStyleCount];  // pop, hip-hop, teck
    bool isLuminaro;
};

// A stage location, filled by the world's hull manager (memory only).
struct tBELocationData {
    t4Vector first;
    t4Vector second;
    char name[12];
};

class cCommonBE {
public:
    // The persistent game data (13,068 bytes as saved).
    struct tPersistGameData {
        tBECustomCharacterData customCharacters[kProfileSlotCount];
        int32_t playerSlots[kBEPlayerCount];
        int32_t numChallenges;
        bool showSabotagesEnabled;
        tBEScoreData scores[kProfileSlotCount];
        tBEStats stats[kProfileSlotCount];
        bool cheatUnlocked[kBECheatCount];
    };

    struct tPlayerRecord {
        int32_t controllerIndex;  // -1 none
        int32_t second;
    };

    static constexpr int kMaxLocations = 256;

    struct tData {
        uint32_t launchMode;
        int32_t activePlayerCount;
        tPlayerRecord players[kBEPlayerCount];
        eCharacter storyCharacter;
        int32_t locationCount;
        tBELocationData locations[kMaxLocations];
        int32_t song;
        bool songSet;
        int32_t difficultyLevel;
        int32_t choreoQueryIndex;
        int32_t choreoMode;
        int32_t danceStyle;
        int32_t cutsceneNumber;
        tBEGameType gameType;
        int32_t watchMode;
        tPersistGameData persist;
        eStage stage;
    };

    static tData Data;
    // Debug switch: while set, the renderer outlines the TV-safe area at the
    // end of every frame.
    static inline uint8_t Cheat_IsSafeZoneBoxDisplayed = 0;

    static void init();
    static void initMissionData() {}
    static void initCharacterData() {}
    static void purge() {}

    // Appends a location; a full table keeps its 256 and ignores the rest.
    static void addLocationData(const tBELocationData& location);
    static void setPersistGameData(const tPersistGameData* data);
    static void initPersistGameData();

    static const char* getCharacterNameByID(eCharacter character);
    static const char16_t* getLocalizedCharacterNameByID(eCharacter character);
    static bool isCharacterFemale(eCharacter character);
    static const char* getGameTypeNameByID(tBEGameType type);

    // Creates a profile and returns its slot; -1 (nothing written) when
    // `slot` is -1 and every slot is taken, or `slot` is outside 0 to 19.
    static int addCustomCharacter(eCharacter character, eOutfit outfit, char order, int slot);
    static void fillDefaultCharacter(tBECustomCharacterData* record, eCharacter character,
                                     eOutfit outfit);
    static void deleteCustomCharacter(int slot);
    // The slot's record, or null when the slot is free or outside 0 to 19.
    static tBECustomCharacterData* getCustomCharacterBySlot(int slot);

    // The slot setters do nothing for a free slot.
    static void setCustomCharacterName(int slot, const char16_t* name);
    static void setCustomCharacterMesh(int slot, eBodyPart part, eCharacterMesh mesh);
    static eCharacterMesh getCustomCharacterMesh(tBECustomCharacterData* record, eBodyPart part);
    static void setCustomCharacterTexture(int slot, eBodyPart part, int texture);
    static int getCustomCharacterTexture(tBECustomCharacterData* record, eBodyPart part);
    static void setCustomCharacterPaletteCoordSkin(int slot, const t3Vector& coord);
    static float* getCustomCharacterPaletteCoordSkin(tBECustomCharacterData* record);
    static void setCustomCharacterPaletteCoordPrimary(int slot, eBodyPart part,
                                                      const t3Vector& coord);
    static float* getCustomCharacterPaletteCoordPrimary(tBECustomCharacterData* record,
                                                        eBodyPart part);
    static void setCustomCharacterPaletteCoordSecondary(int slot, eBodyPart part,
                                                        const t3Vector& coord);
    static float* getCustomCharacterPaletteCoordSecondary(tBECustomCharacterData* record,
                                                          eBodyPart part);

    static void setPlayerCharacterSlot(int player, int slot);
    static void setPlayerStoryCharacter(eCharacter character);

    static eRelativeDifficulty getRelativeDifficulty(ePlayerSkillLevel own,
                                                     ePlayerSkillLevel played);
    static const char16_t* getRelativeDifficultyName(eRelativeDifficulty difficulty);
    static int getRelativeDifficultyModifier(eRelativeDifficulty difficulty);

    static bool isPadVibration(int unused);

    // The profile slot of a dancer in the active front-end flow.
    static int getDancerSlot(eDancer dancer);
};
