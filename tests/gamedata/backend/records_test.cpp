// Options, screens, the saved images of the records and the memory-card
// record with its dirty test.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/PersistImage.h"
#include "gamedata/backend/ScreensBE.h"
#include "support/save_fixture.h"

namespace {

void InitHolders() {
    cCommonBE::init();
    cFeBE::init();
    cOptionsBE::init();
    cScreensBE::init();
    cMemCardBE::mMCOptionsDataState = cMemCardBE::tMCOptionsDataState{};
}

std::vector<uint8_t> FileImageOfBackEnd() {
    std::vector<uint8_t> file(support::kProfilesFileSize, 0);
    support::WriteBE32(file, 0, 351);
    BESaveImage::WritePersist(cCommonBE::Data.persist,
                              file.data() + support::kProfilesPersistOffset);
    BESaveImage::WriteOptions(cOptionsBE::Data, file.data() + support::kProfilesOptionsOffset);
    return file;
}

TEST(Options, InitialValuesAndTheResetThatKeepsTheAppliedOptions) {
    InitHolders();
    EXPECT_EQ(cOptionsBE::Data.musicVolume, 1.0f);
    EXPECT_EQ(cOptionsBE::Data.soundVolume, 1.0f);
    EXPECT_EQ(cOptionsBE::Data.micVolume, 0.4f);
    EXPECT_EQ(cOptionsBE::Data.vocalAssistType, 0u);
    EXPECT_TRUE(cOptionsBE::IsInitialized);

    cOptionsBE::Data.musicVolume = 0.3f;
    cOptionsBE::DataPrev = cOptionsBE::Data;  // accepted
    cFeBE::initNewOptions();
    EXPECT_EQ(cOptionsBE::Data.musicVolume, 1.0f);
    cOptionsBE::Data = cOptionsBE::DataPrev;  // the menu's cancel
    EXPECT_EQ(cOptionsBE::Data.musicVolume, 0.3f);
}

TEST(Screens, NamesAndTheCurrentScreenBuffer) {
    InitHolders();
    EXPECT_STREQ(cScreensBE::getScreenName(eFEScreen{12}), "screens/S06_Main_Menu/S06_Main_Menu");
    EXPECT_STREQ(cScreensBE::getInitialScreenName(), "screens/example/introtest");
    EXPECT_EQ(cScreensBE::getScreenName(eFEScreen{20}), nullptr);
    const std::string longPath(300, 'p');
    cScreensBE::setCurrentScreenName(longPath.c_str());
    EXPECT_EQ(std::string(cScreensBE::getCurrentScreenName()), std::string(127, 'p'));
}

TEST(Records, TheMemoryCardRecordOfFreshDataHasItsFixedBytes) {
    InitHolders();
    static tMCOptionsData record;
    cMemCardBE::FillMCOptionsData(record);
    struct Case {
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0, {0x00, 0x00, 0x01, 0x5F}},                       // version 351
        {4, {0x3F, 0x80, 0x00, 0x00}},                       // music volume 1.0
        {12, {0x3E, 0xCC, 0xCC, 0xCD}},                      // microphone 0.4
        {20, {0x00, 0x00, 0x00, 0x00}},                      // first name
        {40, {0xFF, 0xFF, 0xFF, 0xFF}},                      // first character, -1
        {48, {0xFF, 0xFF, 0xFF, 0xFF}},                      // its first mesh
        {20 + 3'440, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},  // player slots 0, -1
        {20 + 3'456, {0, 0, 0, 3}},                          // challenges
        {20 + 4'344 + 420, {0, 0, 0, 1}},                    // first style level
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            std::vector<uint8_t>(record.image + c.offset, record.image + c.offset + c.bytes.size()),
            c.bytes)
            << "offset " << c.offset;
    }
}

TEST(Records, TheGameWritesTheSameProfilesFileAsTheFormatDescribes) {
    InitHolders();
    EXPECT_EQ(FileImageOfBackEnd(), support::MakeProfilesFile({}));

    const int slot = cCommonBE::addCustomCharacter(eCharacter{9}, eOutfit{0}, 0, 6);
    cCommonBE::setCustomCharacterName(slot, u"Selma");
    cCommonBE::Data.persist.stats[slot].totalTokens = 300;
    cCommonBE::Data.persist.customCharacters[slot].skinCoord[0] = 1.0f;
    cCommonBE::setPlayerCharacterSlot(1, slot);
    // Without preset outfits the new profile keeps meshes and textures -1.
    support::ProfilesFileFixture fixture;
    fixture.profiles.push_back({6, 9, u"Selma", 300, 1});
    fixture.playerSlots[1] = 6;
    EXPECT_EQ(FileImageOfBackEnd(), support::MakeProfilesFile(fixture));
}

TEST(Records, ImagesReadBackToTheSameRecords) {
    InitHolders();
    const int slot = cCommonBE::addCustomCharacter(eCharacter{3}, eOutfit{0}, -2, -1);
    cCommonBE::setCustomCharacterName(slot, u"\u00c9mile");
    cCommonBE::setCustomCharacterPaletteCoordSecondary(slot, kBodyPartShoe,
                                                       t3Vector(-0.5f, 2.0f, 1e-20f));
    cCommonBE::Data.persist.stats[slot].awardsCount[24] = INT32_MIN;
    cCommonBE::Data.persist.scores[slot].averageScore = -1;
    cCommonBE::Data.persist.cheatUnlocked[3] = true;

    static uint8_t image[BESaveImage::kPersistSize];
    BESaveImage::WritePersist(cCommonBE::Data.persist, image);
    static cCommonBE::tPersistGameData read;
    ASSERT_TRUE(BESaveImage::ReadPersist(image, read));
    static uint8_t again[BESaveImage::kPersistSize];
    BESaveImage::WritePersist(read, again);
    EXPECT_EQ(std::memcmp(image, again, sizeof(image)), 0);
    EXPECT_EQ(read.customCharacters[slot].orderOfAppearance, -2);
    EXPECT_EQ(read.customCharacters[slot].secondaryCoord[kBodyPartShoe][2], 1e-20f);
    EXPECT_TRUE(read.cheatUnlocked[3]);
}

TEST(Records, TheDirtyTestIsStickyAndClearedBySavedImages) {
    InitHolders();
    // Nothing saved yet: fresh data differs from no reference.
    EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());

    static uint8_t persist[BESaveImage::kPersistSize];
    uint8_t options[BESaveImage::kOptionsSize];
    BESaveImage::WritePersist(cCommonBE::Data.persist, persist);
    BESaveImage::WriteOptions(cOptionsBE::Data, options);
    cMemCardBE::SetSavedImages(persist, options);
    EXPECT_FALSE(cMemCardBE::isMCOptionsDataDirty());

    cOptionsBE::Data.soundVolume = 0.5f;
    EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());
    cOptionsBE::Data.soundVolume = 1.0f;
    EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());  // sticky until saved
    cMemCardBE::SetSavedImages(persist, options);
    EXPECT_FALSE(cMemCardBE::isMCOptionsDataDirty());

    cCommonBE::Data.persist.numChallenges = 4;
    EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());
}

}  // namespace
