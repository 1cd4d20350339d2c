#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hash/HashName.h"
#include "engine_heap.h"
#include "gamedata/characters/CACEquipState.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/characters/CharColourRows.h"
#include "gamedata/characters/CharRecipe.h"

namespace {

using gamedatatest::RunWithEngineHeap;

TEST(CharTexture, NamesBecomePathsAndPaletteCodes) {
    struct Case {
        const char* name;
        const char* path;
        uint8_t isPalette;
        uint8_t code[4];
    };
    const Case cases[] = {
        {"^hair01.ab?d", "big:hair01.gmp", 1, {'a', 'b', 0, 'd'}},
        {"body_x", "big:body_x.gsh", 0, {0, 0, 0, 0}},
        {"^hair02", "big:hair02.gmp", 1, {0, 0, 0, 0}},
        {"^Hair.AB", "big:Hair.gmp", 1, {'a', 'b', 0, 0}},       // only the code is lowered
        {"^a.b.cdefg", "big:a.b.gmp", 1, {'c', 'd', 'e', 'f'}},  // the last dot splits
        {"plain.name", "big:plain.name.gsh", 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const tBECharTexture texture(c.name);
        EXPECT_STREQ(texture.path, c.path) << c.name;
        EXPECT_EQ(texture.isPalette, c.isPalette) << c.name;
        EXPECT_EQ(std::memcmp(texture.paletteCode, c.code, 4), 0) << c.name;
        EXPECT_EQ(texture.hash, GetHashValue32(c.path)) << c.name;
    }
    // 50 characters + "big:" + ".gsh" = 58 do not fit the 55-byte path.
    const tBECharTexture tooLong(std::string(50, 'x').c_str());
    EXPECT_STREQ(tooLong.path, "");
    const tBECharTexture fits(std::string(46, 'x').c_str());
    EXPECT_EQ(std::strlen(fits.path), 54u);
}

TEST(CharRecipe, NewRecipeDefaultsAndGender) {
    RunWithEngineHeap([] {
        cCharRecipe recipe;
        EXPECT_EQ(recipe.GetGender(), kCACGenderMale);
        EXPECT_EQ(recipe.GetScale(), 1.0f);
        EXPECT_TRUE(recipe.GetMipmaps());
        for (int part = 0; part < kRecipeBodyParts; ++part) {
            EXPECT_EQ(recipe.GetCharacterMesh(static_cast<eBodyPart>(part)), kCharacterMeshNone);
            EXPECT_EQ(recipe.GetTextureVariation(static_cast<eBodyPart>(part)), 0);
        }
        recipe.SetCharacter(static_cast<eCharacter>(0));
        EXPECT_EQ(recipe.GetGender(), kCACGenderMale) << "character 0 is already set: no change";

        struct Case {
            int character;
            CACGenderEnum gender;
        };
        const Case cases[] = {{4, kCACGenderMale},
                              {1, kCACGenderFemale},
                              {5, kCACGenderMale},
                              {6, kCACGenderFemale},
                              {8, kCACGenderMale},
                              {10, kCACGenderFemale},
                              {11, kCACGenderFemale} /* outside 0-10: unchanged */,
                              {7, kCACGenderMale},
                              {-1, kCACGenderMale}};
        for (const Case& c : cases) {
            recipe.SetCharacter(static_cast<eCharacter>(c.character));
            EXPECT_EQ(recipe.GetGender(), c.gender) << "character " << c.character;
        }
    });
}

TEST(CharRecipe, PartsCarryHashSlotKeyAndCloth) {
    RunWithEngineHeap([] {
        cCharRecipe recipe;
        ASSERT_TRUE(recipe.SetMax(3, 2));
        tCACClothDef cloths[2] = {};
        const auto smile = static_cast<CACFacialExpEnum>(5);
        EXPECT_EQ(recipe.AddPart("big:a.mnf", 3, 0xF1234567u, nullptr, smile), 0);
        EXPECT_EQ(recipe.AddPart("big:b.mnf", 7, 0x10u, &cloths[1], smile), 1);
        EXPECT_EQ(recipe.AddPart("big:c.mnf", 0, 0x20u, &cloths[0], smile), 2);
        EXPECT_EQ(recipe.AddPart("big:d.mnf", 0, 0x30u, nullptr, smile), -1) << "list is full";

        const tBECharModelPart* parts = recipe.GetParts();
        EXPECT_EQ(parts[0].partAndSlot, 0x12345673u) << "hash << 4 keeps the low 28 bits";
        EXPECT_EQ(parts[0].key, 0x12345673u ^ GetHashValue32("big:a.mnf"));
        EXPECT_EQ(parts[0].clothIndex, tBECharModelPart::kNoCloth);
        EXPECT_EQ(parts[1].clothIndex, 0) << "the previous cloth count";
        EXPECT_EQ(parts[2].clothIndex, 1);
        EXPECT_EQ(parts[1].facialExpression, smile);
        ASSERT_EQ(recipe.GetClothCount(), 2);
        EXPECT_EQ(recipe.GetCloths()[0].partIndex, 1u);
        EXPECT_EQ(recipe.GetCloths()[0].clothDef, &cloths[1]);
        EXPECT_EQ(recipe.GetCloths()[1].partIndex, 2u);

        cCharRecipe roomy;
        ASSERT_TRUE(roomy.SetMax(2, 0));
        EXPECT_EQ(roomy.AddPart(std::string(55, 'n').c_str(), 0, 1, nullptr, smile), -1)
            << "55 characters leave no room for the terminator";
        EXPECT_EQ(roomy.AddPart(std::string(54, 'n').c_str(), 0, 1, nullptr, smile), 0);
    });
}

TEST(CharRecipe, TexturesAreKeptOncePerPath) {
    RunWithEngineHeap([] {
        cCharRecipe recipe;
        ASSERT_TRUE(recipe.SetMax(1, 2));
        recipe.AddTexture(tBECharTexture("body_x"));
        recipe.AddTexture(tBECharTexture("body_x"));
        EXPECT_EQ(recipe.GetTextureCount(), 1);
        recipe.AddTexture(tBECharTexture(std::string(60, 'y').c_str()));
        EXPECT_EQ(recipe.GetTextureCount(), 1) << "an empty path is refused";
        recipe.AddTexture(tBECharTexture("^hair01.ab?d"));
        recipe.AddTexture(tBECharTexture("legs_x"));
        EXPECT_EQ(recipe.GetTextureCount(), 2) << "a full list takes no more";
        EXPECT_STREQ(recipe.GetTextures()[1].path, "big:hair01.gmp");
    });
}

TEST(CharRecipe, CloneCopiesListsAndSettings) {
    RunWithEngineHeap([] {
        cCharRecipe recipe;
        ASSERT_TRUE(recipe.SetMax(4, 4));
        tCACClothDef cloth = {};
        recipe.AddPart("big:a.mnf", 1, 7, &cloth, static_cast<CACFacialExpEnum>(2));
        recipe.AddTexture(tBECharTexture("body_x"));
        recipe.SetCharacter(static_cast<eCharacter>(4));
        recipe.SetScale(0.5f);
        recipe.SetCharacterMesh(kBodyPartLegs, static_cast<eCharacterMesh>(3));
        recipe.SetTextureVariation(kBodyPartShoe, 9);
        recipe.SetPaletteCoordPrimary(kBodyPartBody, t3Vector(0.25f, 0.5f, 0.25f));
        recipe.GetMaterialValues()[1] = 2.0f;

        cCharRecipe* copy = recipe.Clone();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetPartCount(), 1);
        EXPECT_EQ(std::memcmp(copy->GetParts(), recipe.GetParts(), sizeof(tBECharModelPart)), 0);
        EXPECT_EQ(copy->GetClothCount(), 1);
        EXPECT_EQ(copy->GetCloths()[0].clothDef, &cloth);
        EXPECT_EQ(copy->GetTextureCount(), 1);
        EXPECT_STREQ(copy->GetTextures()[0].path, "big:body_x.gsh");
        EXPECT_EQ(copy->GetCharacter(), 4);
        EXPECT_EQ(copy->GetGender(), kCACGenderMale);
        EXPECT_EQ(copy->GetScale(), 0.5f);
        EXPECT_EQ(copy->GetCharacterMesh(kBodyPartLegs), 3);
        EXPECT_EQ(copy->GetTextureVariation(kBodyPartShoe), 9);
        EXPECT_EQ(copy->GetMaterialValues()[1], 2.0f);
        EXPECT_EQ(copy->GetParts() == recipe.GetParts(), false) << "lists are copies";
        delete copy;
    });
}

TEST(CharRecipe, ScaleIsMultipliedByTheAssemblyFactor) {
    RunWithEngineHeap([] {
        cBECAC assembly;
        assembly.SetScaleFactor(2.0f);
        cBECAC::mpInstance = &assembly;
        cCharRecipe recipe;
        recipe.SetScale(0.75f);
        EXPECT_EQ(recipe.GetScale(), 1.5f);
        cBECAC::mpInstance = nullptr;
    });
}

TEST(CACEquipState, KeepsEachHashOnceUpToThirtyTwo) {
    tCACEquipState state;
    state.ClearParts();
    state.AddPart(5);
    state.AddPart(6);
    state.AddPart(5);
    EXPECT_EQ(state.parts[0], 5u);
    EXPECT_EQ(state.parts[1], 6u);
    EXPECT_EQ(state.parts[2], 0u);
    for (uint32_t hash = 100; hash < 140; ++hash) {
        state.AddPart(hash);
    }
    EXPECT_EQ(state.parts[31], 129u) << "the 33rd distinct hash is dropped";
}

// A colour source with one adjustable row for every request.
class cFixedRows final : public ICharColourSource {
public:
    const tCharSkinColorRow* getSkinColor(eCharacter) override { return &skin; }
    const tCharPartColorRow* getPartColor(eCharacter character, eBodyPart part, eCharacterMesh mesh,
                                          int variation) override {
        asked = {character, part, mesh, variation};
        return &row;
    }
    tCharSkinColorRow skin{};
    tCharPartColorRow row{};
    struct {
        int character, part, mesh, variation;
    } asked{};
};

TEST(CharRecipeColour, HslOffsetsOfTheReferenceCoordinates) {
    struct Case {
        float coord[3];
        tRGB base;
        tHSL a;
        tHSL b;
        tHSL expected;
        const char* why;
    };
    const Case cases[] = {
        {{1, 0, 0},
         {0.8f, 0.3f, 0.1f},
         {90, 0.5f, 0.4f},
         {-30, -0.2f, -0.3f},
         {0, 0, 0},
         "(1, 0, 0): the base colour, no offset"},
        {{0, 1, 0},
         {1, 0, 0},
         {200, 0, 0},
         {0, 0, 0},
         {-160, 0, 0},
         "a hue difference of 200 degrees reads -160"},
        {{0, 1, 0},
         {0.5f, 0.5f, 0.5f},
         {0, 0, 0.5f},
         {0, 0, 0},
         {0, 0, 0.5f},
         "lightness follows the direction; grey has no hue"},
        {{0, 0.5f, 0.5f},
         {0, 0, 1},
         {0, 0.4f, 0},
         {0, -0.2f, 0},
         {0, 0.05f, 0},
         "a positive saturation is halved"},
        {{0, 0.5f, 0.5f},
         {0, 0, 1},
         {0, -0.4f, 0},
         {0, 0, -0.2f},
         {0, -0.2f, -0.1f},
         "a negative saturation is not"},
    };
    for (const Case& c : cases) {
        const tHSL offset = GetInterpolatedHSL(c.coord, c.base, c.a, c.b);
        EXPECT_NEAR(offset.h, c.expected.h, 1e-3f) << c.why;
        EXPECT_NEAR(offset.s, c.expected.s, 1e-6f) << c.why;
        EXPECT_NEAR(offset.l, c.expected.l, 1e-6f) << c.why;
    }
}

TEST(CharRecipeColour, RecipeAsksTheRowsOfItsCharacterAndParts) {
    RunWithEngineHeap([] {
        cFixedRows rows;
        rows.skin = {0, {1, 0, 0}, {200, 0, 0}, {0, 0, 0}};
        rows.row.primaryBase = {1, 0, 0};
        rows.row.primaryA = {200, 0, 0};
        rows.row.secondaryBase = {0.5f, 0.5f, 0.5f};
        rows.row.secondaryB = {0, 0, 0.5f};
        SetCharColourSource(&rows);
        cCharRecipe recipe;
        recipe.SetCharacter(static_cast<eCharacter>(7));
        recipe.SetCharacterMesh(kBodyPartLegs, static_cast<eCharacterMesh>(2));
        recipe.SetTextureVariation(kBodyPartLegs, 5);
        EXPECT_NEAR(recipe.GetHSLOffsetSkin().h, 0.0f, 1e-6f) << "skin coordinate (1, 0, 0)";
        recipe.SetPaletteCoordSkin(t3Vector(0, 1, 0));
        EXPECT_NEAR(recipe.GetHSLOffsetSkin().h, -160.0f, 1e-3f);
        recipe.SetPaletteCoordPrimary(kBodyPartLegs, t3Vector(0, 1, 0));
        EXPECT_NEAR(recipe.GetHSLOffsetPrimary(kBodyPartLegs).h, -160.0f, 1e-3f);
        EXPECT_EQ(rows.asked.character, 7);
        EXPECT_EQ(rows.asked.part, 2);
        EXPECT_EQ(rows.asked.mesh, 2);
        EXPECT_EQ(rows.asked.variation, 5);
        recipe.SetPaletteCoordSecondary(kBodyPartLegs, t3Vector(0, 0, 1));
        EXPECT_NEAR(recipe.GetHSLOffsetSecondary(kBodyPartLegs).l, 0.5f, 1e-6f);
        SetCharColourSource(nullptr);
    });
}

}  // namespace
