// The appearance tables: colour rows by key and by position, preset outfits
// per character, capacities, and the files read from the disc.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "characters/appearance/CharOutfit.h"
#include "characters/appearance/CharTexture.h"
#include "gamedata/characters/CharBodyRows.h"
#include "gamedata/characters/CharRecipe.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

void ReadSkin(CharTexture& table, const std::string& text) {
    table.readSkinColors(text.data(), static_cast<int>(text.size()));
}
void ReadParts(CharTexture& table, const std::string& text) {
    table.readPartColors(text.data(), static_cast<int>(text.size()));
}
void ReadOutfits(CharOutfit& table, const std::string& text) {
    table.readOutfits(text.data(), static_cast<int>(text.size()));
}

// A part-colour row: the key, then the primary base red and 17 more reals
// numbered from `tag`, so each row's values are told apart.
std::string PartRow(int character, int part, int mesh, int variation, float tag) {
    std::string row = std::to_string(character) + " " + std::to_string(part) + " " +
                      std::to_string(mesh) + " " + std::to_string(variation);
    for (int i = 0; i < 18; ++i) {
        row += " " + std::to_string(tag + static_cast<float>(i));
    }
    return row + "\n";
}

TEST(CharTexture, PartRowsMatchOnlyTheirExactKeyAndTheFirstOfEqualRowsWins) {
    CharTexture table;
    ReadParts(table, "4 trailing words are skipped\n" + PartRow(0, 2, 2, 1, 100.0f) +
                         PartRow(0, 2, 2, 1, 200.0f) + PartRow(1, 0, 0, 0, 300.0f) +
                         PartRow(0, 2, 2, 3, 400.0f));
    EXPECT_EQ(table.partColorCount(), 4);
    const CharTexture::PartColor* row =
        table.getPartColor(kCharacterKit, kBodyPartLegs, static_cast<eCharacterMesh>(2), 1);
    EXPECT_FLOAT_EQ(row->primaryBase.r, 100.0f) << "the first of two equal rows";
    EXPECT_FLOAT_EQ(row->primaryB.l, 108.0f);
    EXPECT_FLOAT_EQ(row->secondaryB.l, 117.0f);
    EXPECT_FLOAT_EQ(
        table.getPartColor(kCharacterKit, kBodyPartLegs, static_cast<eCharacterMesh>(2), 3)
            ->primaryBase.r,
        400.0f);

    // Any key that differs in one of its four ints falls to the default.
    const struct {
        eCharacter character;
        eBodyPart part;
        int mesh;
        int variation;
    } misses[] = {{kCharacterKit, kBodyPartLegs, 2, 0},
                  {kCharacterKit, kBodyPartLegs, 1, 1},
                  {kCharacterKit, kBodyPartBody, 2, 1},
                  {kCharacterJuno, kBodyPartLegs, 2, 1}};
    for (const auto& miss : misses) {
        const CharTexture::PartColor* fallback = table.getPartColor(
            miss.character, miss.part, static_cast<eCharacterMesh>(miss.mesh), miss.variation);
        EXPECT_EQ(fallback->character, -1);
        EXPECT_EQ(fallback->primaryBase.r, 1.0f) << "red primary";
        EXPECT_EQ(fallback->primaryBase.g, 0.0f);
        EXPECT_EQ(fallback->secondaryBase.b, 1.0f) << "blue secondary";
        EXPECT_EQ(fallback->secondaryBase.r, 0.0f);
        EXPECT_EQ(fallback->primaryA.h, 60.0f);
        EXPECT_EQ(fallback->primaryB.h, -60.0f);
    }
}

// The dancers the dressing room offers, Kit and Cody, have a colour row of
// their own for each body part in both of mesh 1's texture variations (the
// ones their styles dress), so each picker shows that texture's triangles
// and not the default's.
TEST(CharTexture, TheDiscColoursEveryPartOfTheOfferedDancers) {
    std::ifstream in(std::string(ENCORE_SOURCE_DIR) + "/content/data/char/partcolors.txt",
                     std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(text.empty());
    CharTexture table;
    ReadParts(table, text);
    for (eCharacter character : {kCharacterKit, kCharacterCody}) {
        for (eBodyPart part : {kBodyPartHead, kBodyPartBody, kBodyPartLegs, kBodyPartShoe}) {
            for (int variation : {0, 1}) {
                const CharTexture::PartColor* row =
                    table.getPartColor(character, part, static_cast<eCharacterMesh>(1), variation);
                EXPECT_EQ(row->character, static_cast<int>(character))
                    << "character " << character << " part " << part << " variation " << variation
                    << " has no row";
            }
        }
    }
}

TEST(CharTexture, PartRowsStopAtTheirCountAndIgnoreBlankLinesAtTheEnd) {
    CharTexture table;
    ReadParts(table, "1\n" + PartRow(0, 0, 0, 0, 1.0f) + PartRow(0, 1, 0, 0, 2.0f));
    EXPECT_EQ(table.partColorCount(), 1) << "a row past the count has no room";

    ReadParts(table, "3\n" + PartRow(0, 0, 0, 0, 1.0f) + "\n\n  \n");
    EXPECT_EQ(table.partColorCount(), 1) << "blank lines are not rows of zeros";

    ReadParts(table, "");
    EXPECT_EQ(table.partColorCount(), 0);
    ReadParts(table, "-5\n" + PartRow(0, 0, 0, 0, 1.0f));
    EXPECT_EQ(table.partColorCount(), 0) << "a negative count holds no rows";
}

TEST(CharTexture, SkinRowsGoByPositionAndShortRowsBorrowFromTheNextLine) {
    CharTexture table;
    EXPECT_EQ(table.getSkinColor(kCharacterKit)->character, -1);
    EXPECT_EQ(table.getSkinColor(kCharacterKit)->base.g, 1.0f) << "default green";
    EXPECT_EQ(table.getSkinColor(kCharacterKit)->directionB.h, 90.0f);

    // Row 0 names character 1 and still describes character 0; row 1 has
    // only 8 reals, so it takes row 2's first value and row 2's rest is lost
    // with the skipped line.
    ReadSkin(table,
             "1 0.1 0.2 0.3 1 2 3 4 5 6 extra\n"
             "0 0.5 0.5 0.5 7 8 9 10 11\n"
             "99 98 97 96 95 94 93 92 91 90\n"
             "3 0 0 0 0 0 0 0 0 13\n"
             "4 0 0 0 0 0 0 0 0 14\n"
             "5 0 0 0 0 0 0 0 0 15\n"
             "6 0 0 0 0 0 0 0 0 16\n"
             "7 0 0 0 0 0 0 0 0 17\n"
             "\n");
    const CharTexture::SkinColor* kit = table.getSkinColor(kCharacterKit);
    EXPECT_EQ(kit->character, 1);
    EXPECT_FLOAT_EQ(kit->base.r, 0.1f);
    EXPECT_FLOAT_EQ(kit->directionB.l, 6.0f);
    const CharTexture::SkinColor* juno = table.getSkinColor(kCharacterJuno);
    EXPECT_EQ(juno->character, 0);
    EXPECT_FLOAT_EQ(juno->directionB.s, 11.0f);
    EXPECT_FLOAT_EQ(juno->directionB.l, 99.0f) << "the next line's first value";
    EXPECT_EQ(table.getSkinColor(kCharacterPetra)->character, 3) << "row 2 was swallowed";
    EXPECT_FLOAT_EQ(table.getSkinColor(kCharacterTavi)->directionB.l, 16.0f) << "row 7 unread";
    // A seventh row has no record; characters outside 0-5 get the default.
    EXPECT_EQ(table.getSkinColor(kCharacterTGirl)->character, -1);
    EXPECT_EQ(table.getSkinColor(kCharacterNone)->character, -1);
}

// One outfit row: the character, then per body part mesh, texture and the
// two coordinates; `tag` tells the rows apart.
std::string OutfitRow(int character, int tag) {
    std::string row = std::to_string(character);
    for (int part = 0; part < 4; ++part) {
        row += " " + std::to_string(part) + " " + std::to_string(tag);
        for (int i = 0; i < 6; ++i) {
            row += " 0.5";
        }
    }
    return row + "\n";
}

TEST(CharOutfit, OutfitsAreNumberedPerCharacterInRowOrder) {
    CharOutfit table;
    ReadOutfits(table, "0 2 0 1 0 0 ignored\n" + OutfitRow(3, 30) + OutfitRow(1, 10) +
                           OutfitRow(1, 11) + OutfitRow(7, 70) + OutfitRow(1, 12) +
                           OutfitRow(-1, 99) + "\n\n");
    EXPECT_EQ(table.outfitCount(kCharacterJuno), 2);
    EXPECT_EQ(table.outfitCount(kCharacterOren), 1);
    EXPECT_EQ(table.getPresetOutfit(kCharacterOren, static_cast<eOutfit>(0))->parts[0].texture, 30);
    const CharOutfit::tPresetOufit* second =
        table.getPresetOutfit(kCharacterJuno, static_cast<eOutfit>(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parts[3].mesh, 3);
    EXPECT_EQ(second->parts[3].texture, 11);
    EXPECT_FLOAT_EQ(second->parts[3].secondary[2], 0.5f);
    // The third row of character 1 has no room; rows of characters outside
    // 0-5 are ignored; out-of-range queries answer null.
    EXPECT_EQ(table.getPresetOutfit(kCharacterJuno, static_cast<eOutfit>(2)), nullptr);
    EXPECT_EQ(table.getPresetOutfit(kCharacterKit, static_cast<eOutfit>(0)), nullptr);
    EXPECT_EQ(table.getPresetOutfit(kCharacterTGirl, static_cast<eOutfit>(0)), nullptr);
    EXPECT_EQ(table.getPresetOutfit(kCharacterJuno, static_cast<eOutfit>(-1)), nullptr);
}

class AppearanceFiles : public support::TempFolderTest {
protected:
    AppearanceFiles() : TempFolderTest("appearance") {}
    void Write(const std::string& name, const std::string& text) {
        std::filesystem::create_directories(mFolder / "data/char");
        std::ofstream(mFolder / "data/char" / name, std::ios::binary) << text;
    }
};

TEST_F(AppearanceFiles, LoadedTablesAnswerTheRecipesQueries) {
    Write("skincolors.txt", "0 0.25 0.5 0.75 10 0 0 20 0 0\n");
    Write("partcolors.txt", "1\n" + PartRow(0, 1, 0, 2, 5.0f));
    Write("presetoutfits.txt", "1 0 0 0 0 0\n" + OutfitRow(0, 4));
    ASSERT_EQ(
        support::RunWithEngineFiles(
            mFolder.string(),
            [] {
                {
                    CharTexture colours;
                    CharOutfit outfits;
                    colours.load();
                    outfits.load();
                    ICharColourSource& source = GetCharColourSource();
                    EXPECT_FLOAT_EQ(source.getSkinColor(kCharacterKit)->base.g, 0.5f);
                    EXPECT_FLOAT_EQ(source
                                        .getPartColor(kCharacterKit, kBodyPartBody,
                                                      static_cast<eCharacterMesh>(0), 2)
                                        ->primaryBase.r,
                                    5.0f);
                    const tPresetOutfit* outfit =
                        GameDataServices().GetPresetOutfit(kCharacterKit, static_cast<eOutfit>(0));
                    ASSERT_NE(outfit, nullptr);
                    EXPECT_EQ(outfit->parts[2].texture, 4);
                }
                // Gone with the tables: the built-in answers come back.
                EXPECT_FLOAT_EQ(GetCharColourSource().getSkinColor(kCharacterKit)->base.g, 1.0f);
                EXPECT_EQ(
                    GameDataServices().GetPresetOutfit(kCharacterKit, static_cast<eOutfit>(0)),
                    nullptr);
            }),
        0);
}

TEST_F(AppearanceFiles, MissingFilesLeaveTheDefaults) {
    ASSERT_EQ(support::RunWithEngineFiles(
                  mFolder.string(),
                  [] {
                      CharTexture colours;
                      CharOutfit outfits;
                      colours.load();
                      outfits.load();
                      EXPECT_EQ(colours.partColorCount(), 0);
                      EXPECT_EQ(colours.getSkinColor(kCharacterKit)->directionA.h, 30.0f);
                      EXPECT_EQ(outfits.outfitCount(kCharacterKit), 0);
                  }),
              0);
}

// Body rows: each names its character; a later row replaces an earlier one,
// rows of characters outside the roster are dropped and values out of range
// are held to the limits.
TEST(CharTexture, BodyRowsAreHeldToTheirLimits) {
    CharTexture table;
    const std::string text =
        "1 0.5 1.1 0.9 1.2\n"
        "11 1 1.5 1.5 1.5\n"
        "-1 1 1.5 1.5 1.5\n"
        "3 -4 0 9 0.75\n"
        "1 -0.25 1 1 1.05\n";
    table.readBodyShapes(text.data(), static_cast<int>(text.size()));
    const tCharBodyRow& juno = table.getBodyRow(kCharacterJuno);
    EXPECT_FLOAT_EQ(juno.bodyShape, -0.25f);
    EXPECT_FLOAT_EQ(juno.scale[2], 1.05f);
    const tCharBodyRow& oren = table.getBodyRow(static_cast<eCharacter>(3));
    EXPECT_FLOAT_EQ(oren.bodyShape, -1.0f);
    EXPECT_FLOAT_EQ(oren.scale[0], CharTexture::kMinBodyScale);
    EXPECT_FLOAT_EQ(oren.scale[1], CharTexture::kMaxBodyScale);
    EXPECT_FLOAT_EQ(oren.scale[2], 0.75f);
    for (const eCharacter untouched :
         {kCharacterKit, kCharacterMarisa, static_cast<eCharacter>(11)}) {
        EXPECT_FLOAT_EQ(table.getBodyRow(untouched).bodyShape, 0.0f) << untouched;
        EXPECT_FLOAT_EQ(table.getBodyRow(untouched).scale[1], 1.0f) << untouched;
    }
}

// Loaded, the body rows reach the recipes: the character's body shape, and
// its scales over the one its outfit set. Unloaded, recipes are built as
// modelled again.
TEST_F(AppearanceFiles, LoadedBodyRowsShapeAndScaleTheRecipes) {
    Write("bodyshapes.txt", "1 0.5 1.25 0.8 1.1\n");
    ASSERT_EQ(support::RunWithEngineFiles(mFolder.string(),
                                          [] {
                                              {
                                                  CharTexture tables;
                                                  tables.load();
                                                  cCharRecipe recipe;
                                                  recipe.SetCharacter(kCharacterJuno);
                                                  recipe.SetScale(0.8f);
                                                  ApplyCharBodyRow(recipe);
                                                  EXPECT_FLOAT_EQ(recipe.GetBodyShape(), 0.5f);
                                                  EXPECT_FLOAT_EQ(recipe.GetScales()[0], 1.0f);
                                                  EXPECT_FLOAT_EQ(recipe.GetScales()[1], 0.64f);
                                                  EXPECT_FLOAT_EQ(recipe.GetScales()[2], 0.88f);
                                                  cCharRecipe* copy = recipe.Clone();
                                                  ASSERT_NE(copy, nullptr);
                                                  EXPECT_FLOAT_EQ(copy->GetScales()[2], 0.88f);
                                                  delete copy;
                                              }
                                              cCharRecipe recipe;
                                              recipe.SetCharacter(kCharacterJuno);
                                              ApplyCharBodyRow(recipe);
                                              EXPECT_FLOAT_EQ(recipe.GetBodyShape(), 0.0f);
                                              EXPECT_FLOAT_EQ(recipe.GetScales()[1], 1.0f);
                                          }),
              0);
}

}  // namespace
