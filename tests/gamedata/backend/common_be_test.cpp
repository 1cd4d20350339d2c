// The common back-end data: profile slots, the persistent block and the
// relative difficulty.

#include <gtest/gtest.h>

#include <cstring>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameDataServices.h"

namespace {

class OutfitServices final : public iGameDataServices {
public:
    int GetLanguage() override { return 1; }
    const char16_t* GetStringByName(const char* key, bool) override {
        lastKey = key;
        return u"Petronella";
    }
    void GetStringByName(const char*, const tSwitchableTags*, int, char*, int, bool) override {}
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return &outfit; }
    void VexCallFunction(const char*, int, const char* const*) override {}
    int PushInputState() override { return -1; }
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override {}
    void ActivateBEOptions() override {}
    void ClearLockedControllers() override {}

    tPresetOutfit outfit{};
    std::string lastKey;
};

class CommonBETest : public ::testing::Test {
protected:
    void SetUp() override { cCommonBE::init(); }
};

TEST_F(CommonBETest, InitLeavesEverySlotFreeWithPlayerZeroOnSlotZero) {
    const auto& persist = cCommonBE::Data.persist;
    EXPECT_EQ(persist.playerSlots[0], 0);
    EXPECT_EQ(persist.playerSlots[1], -1);
    EXPECT_EQ(persist.numChallenges, 3);
    EXPECT_FALSE(persist.showSabotagesEnabled);
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        EXPECT_EQ(cCommonBE::getCustomCharacterBySlot(slot), nullptr);
        EXPECT_EQ(persist.customCharacters[slot].meshes[3], -1);
        EXPECT_EQ(persist.stats[slot].styleLevel[2], 1);
    }
    EXPECT_EQ(cCommonBE::Data.stage, kStageNone);
    EXPECT_EQ(cCommonBE::Data.players[3].controllerIndex, -1);
}

TEST_F(CommonBETest, NewProfilesTakeTheLowestFreeSlotAndStartAtLevelOne) {
    EXPECT_EQ(cCommonBE::addCustomCharacter(eCharacter{0}, eOutfit{0}, 1, 0), 0);
    EXPECT_EQ(cCommonBE::addCustomCharacter(eCharacter{1}, eOutfit{0}, 2, 2), 2);
    cCommonBE::Data.persist.stats[1].totalTokens = 50;
    cCommonBE::Data.persist.scores[1].numScores = 4;
    EXPECT_EQ(cCommonBE::addCustomCharacter(eCharacter{4}, eOutfit{0}, 3, -1), 1);
    const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->character, 4);
    EXPECT_EQ(record->orderOfAppearance, 3);
    EXPECT_EQ(record->skinCoord[0], 1.0f);
    const tBEStats& stats = cCommonBE::Data.persist.stats[1];
    EXPECT_EQ(stats.totalTokens, 0);
    EXPECT_EQ(cCommonBE::Data.persist.scores[1].numScores, 0);
    for (int style = 0; style < kBEDanceStyleCount; ++style) {
        EXPECT_EQ(stats.styleLevel[style], 1);
    }
}

TEST_F(CommonBETest, AFullTableRefusesANewProfileWithoutWriting) {
    for (int slot = 0; slot < kProfileSlotCount; ++slot) {
        ASSERT_EQ(cCommonBE::addCustomCharacter(eCharacter{slot % 11}, eOutfit{0}, 0, -1), slot);
    }
    const auto before = cCommonBE::Data.persist;
    EXPECT_EQ(cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{0}, 0, -1), -1);
    EXPECT_EQ(cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{0}, 0, 20), -1);
    EXPECT_EQ(std::memcmp(&before.customCharacters, &cCommonBE::Data.persist.customCharacters,
                          sizeof(before.customCharacters)),
              0);
}

TEST_F(CommonBETest, ADeletedSlotIsFreeWithStyleLevelsZero) {
    cCommonBE::addCustomCharacter(eCharacter{6}, eOutfit{0}, 0, 4);
    cCommonBE::setCustomCharacterName(4, u"Zed");
    cCommonBE::deleteCustomCharacter(4);
    EXPECT_EQ(cCommonBE::getCustomCharacterBySlot(4), nullptr);
    const tBECustomCharacterData& record = cCommonBE::Data.persist.customCharacters[4];
    EXPECT_EQ(record.character, -1);
    EXPECT_EQ(record.name[0], u'\0');
    EXPECT_EQ(record.textures[0], -1);
    for (int style = 0; style < kBEDanceStyleCount; ++style) {
        EXPECT_EQ(cCommonBE::Data.persist.stats[4].styleLevel[style], 0);
    }
    // Setters on a free slot change nothing.
    cCommonBE::setCustomCharacterName(4, u"Zed");
    EXPECT_EQ(record.name[0], u'\0');
}

TEST_F(CommonBETest, NamesAreCutToTheirFields) {
    cCommonBE::addCustomCharacter(eCharacter{0}, eOutfit{0}, 0, 0);
    cCommonBE::setCustomCharacterName(0, u"ABCDEFGHIJKLMNOP");
    EXPECT_EQ(std::u16string(cCommonBE::getCustomCharacterBySlot(0)->name), u"ABCDEFGH");

    // The preset name entry offers 7 characters.
    OutfitServices services;
    services.outfit.parts[2] = tPresetOutfitPart{5, 2, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}};
    SetGameDataServices(&services);
    cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{1}, 0, 1);
    SetGameDataServices(nullptr);
    const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(1);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::u16string(record->name), u"Petrone");
    EXPECT_EQ(services.lastKey, "~CHARACTER_NAME_2");
    EXPECT_EQ(record->meshes[kBodyPartLegs], 5);
    EXPECT_EQ(record->textures[kBodyPartLegs], 2);
    EXPECT_EQ(record->secondaryCoord[kBodyPartLegs][2], 0.6f);
}

TEST(CommonBE, RelativeDifficultyByTheDifferenceOfLevels) {
    struct Case {
        int own, played, difficulty, modifier;
    };
    const Case cases[] = {
        {3, 3, 4, 0},  {5, 1, 0, -20}, {1, 3, 5, 0},   {1, 2, 5, 0},
        {1, 4, 6, 0},  {1, 5, 6, 0},   {4, 1, 1, -15}, {3, 1, 2, -10},
        {2, 1, 3, -5}, {1, 8, 4, 0},   {8, 1, 4, 0},   {INT32_MIN, INT32_MAX, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.own << " playing " << c.played);
        const eRelativeDifficulty difficulty =
            cCommonBE::getRelativeDifficulty(ePlayerSkillLevel{c.own}, ePlayerSkillLevel{c.played});
        EXPECT_EQ(difficulty, c.difficulty);
        EXPECT_EQ(cCommonBE::getRelativeDifficultyModifier(difficulty), c.modifier);
    }
}

TEST(CommonBE, NameTables) {
    EXPECT_STREQ(cCommonBE::getCharacterNameByID(eCharacter{0}), "Kit");
    EXPECT_STREQ(cCommonBE::getCharacterNameByID(eCharacter{10}), "Marisa");
    EXPECT_EQ(cCommonBE::getCharacterNameByID(eCharacter{11}), nullptr);
    EXPECT_EQ(cCommonBE::getCharacterNameByID(kCharacterNone), nullptr);
    EXPECT_STREQ(cCommonBE::getGameTypeNameByID(tBEGameType{6}), "KaraokeCoop");
    EXPECT_STREQ(cCommonBE::getGameTypeNameByID(tBEGameType{32}), "CutScene");
    EXPECT_EQ(cCommonBE::getGameTypeNameByID(tBEGameType{9}), nullptr);
    EXPECT_EQ(cCommonBE::getGameTypeNameByID(tBEGameType{17}), nullptr);
    int females = 0;
    for (int character = 0; character < kCharacterCount; ++character) {
        females += cCommonBE::isCharacterFemale(eCharacter{character}) ? 1 : 0;
    }
    EXPECT_EQ(females, 7);
    EXPECT_FALSE(cCommonBE::isCharacterFemale(eCharacter{4}));
}

TEST(CommonBE, LocationsStopAtTheTableSize) {
    cCommonBE::Data.locationCount = 0;
    tBELocationData location{};
    std::memcpy(location.name, "stage-left", 11);
    for (int i = 0; i < cCommonBE::kMaxLocations + 5; ++i) {
        cCommonBE::addLocationData(location);
    }
    EXPECT_EQ(cCommonBE::Data.locationCount, cCommonBE::kMaxLocations);
    EXPECT_STREQ(cCommonBE::Data.locations[255].name, "stage-left");
}

TEST(CommonBE, DancerSlotsComeFromTheActiveFlow) {
    cFeBE::init();
    cFeBE::Data.choreographyFlow.slotId[0] = 7;
    cFeBE::Data.choreographyFlow.slotId[1] = 9;
    cFeBE::Data.trialFlow.slotId = 4;
    struct Case {
        eFEFlow flow;
        int dancer;
        int slot;
    };
    const Case cases[] = {
        {kFEFlowChoreography, 0, 7}, {kFEFlowChoreography, 1, 9}, {kFEFlowTrial, 1, 4},
        {kFEFlowShow, 1, 1},         {kFEFlowNone, 1, 1},         {kFEFlowMain, 0, -1},
    };
    for (const Case& c : cases) {
        cFeBE::Data.currentFlow = c.flow;
        EXPECT_EQ(cCommonBE::getDancerSlot(eDancer{c.dancer}), c.slot) << c.flow;
    }
}

}  // namespace
