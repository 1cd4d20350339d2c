#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cacdb_writer.h"
#include "core/hash/HashName.h"
#include "engine_heap.h"
#include "gamedata/characters/CharAssembly.h"

namespace {

using cacdbwriter::tCacdb;
using cacdbwriter::tCacdbPart;
using gamedatatest::CopyToEngineHeap;
using gamedatatest::RunWithEngineHeap;

enum Zone { kBody, kHead, kLegs, kCoat, kShirt, kCollar, kShoe };
enum Hash : uint32_t {
    kBodyPartHash = 100,
    kHeadPartHash,
    kLegsPartHash,
    kCoatHash,
    kShirtHash,
    kShoeHash,
    kCollarHash,
};

uint32_t Tag(const char* text) {
    return GetHashValue32(text);
}

// A small body: the coat hides the shirt below it and the collar below that;
// the shoe's fit depends on whether the legs hold a part.
tCacdb FixtureDatabase() {
    tCacdb db;
    db.zones = {
        {"body", 10, {}, {}, false},
        {"head", 11, {}, {}, false},
        {"legs", 12, {}, {}, false},
        {"coat", 13, {kShirt}, {}, true},
        {"shirt", 14, {kCollar}, {}, false},
        {"collar", 15, {}, {}, false},
        {"shoe", 16, {}, {{7, {kLegs, -1}}, {3, {-1, -1}}}, false},
    };
    db.clothDefs = 2;
    db.texDefs = {{500, {50, 10, 20}}, {501, {90, 90, 90}}};
    const uint32_t any = Tag("cast");
    tCacdbPart body{"Body_Kit_M1", kBodyPartHash, {any}, true, {kBody, -1, -1, -1}};
    body.entries = {{"kit_body", -1, 1, 8 | 1, 2}};
    body.texDef = 0;
    tCacdbPart head{"head_kit_m1", kHeadPartHash, {any}, true, {kHead, -1, -1, -1}};
    head.entries = {
        {"kit_head_f", -1, -1, 8, 1}, {"kit_head_m", -1, -1, 8, 0}, {"kit_head_any", -1, -1, 4, 2}};
    head.texDef = 1;
    tCacdbPart legs{"legs_kit_m1", kLegsPartHash, {}, true, {kLegs, -1, -1, -1}};
    legs.entries = {{"kit_legs"}};
    tCacdbPart coat{"coat_long", kCoatHash, {any}, true, {kCoat, -1, -1, -1}};
    coat.entries = {{"coat"}};
    tCacdbPart shirt{
        "shirt_plain", kShirtHash, {any, Tag("set_scale")}, true, {kShirt, -1, -1, -1}};
    shirt.scale = 204;
    shirt.entries = {{"shirt"}};
    tCacdbPart shoe{"shoe_x", kShoeHash, {any}, true, {kShoe, -1, -1, -1}};
    shoe.entries = {{"shoe_with_legs", 7}, {"shoe_bare", 3}};
    tCacdbPart collar{"collar_x", kCollarHash, {any}, true, {kCollar, -1, -1, -1}};
    collar.entries = {{"collar", -1, -1, static_cast<int8_t>(0x80), 2}};
    db.parts = {body, head, legs, coat, shirt, shoe, collar};
    return db;
}

struct Loaded {
    cBECAC assembly;
    bool ok = false;
    explicit Loaded(const tCacdb& db) {
        ok = assembly.LoadImage(CopyToEngineHeap(cacdbwriter::WriteCacdb(db)),
                                static_cast<uint32_t>(cacdbwriter::WriteCacdb(db).size())) ==
             eCACLoadResult::kOk;
    }
};

std::vector<std::string> PartFiles(const cCharRecipe& recipe) {
    std::vector<std::string> files;
    for (int i = 0; i < recipe.GetPartCount(); ++i) {
        files.push_back(recipe.GetParts()[i].fileName);
    }
    return files;
}

tBECustomCharacterData Record(int character) {
    tBECustomCharacterData record;
    std::memset(&record, 0, sizeof(record));
    record.character = static_cast<eCharacter>(character);
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        record.meshes[part] = static_cast<eCharacterMesh>(1);
        record.textures[part] = 2;
        record.primaryCoord[part][0] = 1;
        record.secondaryCoord[part][0] = 1;
    }
    record.skinCoord[0] = 1;
    return record;
}

cCharRecipe* Cast(cBECAC& assembly, int character, std::vector<const char*> requested) {
    tCACRequestedNames names = {};
    for (size_t i = 0; i < requested.size(); ++i) {
        std::strncpy(names[i], requested[i], kCACNameSize - 1);
    }
    const tBECustomCharacterData record = Record(character);
    return assembly.CreateFECastRecipe(&record, names, 255);
}

TEST(CharAssembly, SelectsPartsByNameIgnoringCaseButNeverUntagged) {
    RunWithEngineHeap([] {
        Loaded db(FixtureDatabase());
        ASSERT_TRUE(db.ok);
        // Juno (1) is female. "legs_kit_m1" has no tags and is never selected.
        cCharRecipe* recipe = Cast(db.assembly, 1, {"BODY_kit_m1", "head_KIT_m1", "legs_kit_m1"});
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(PartFiles(*recipe),
                  (std::vector<std::string>{"big:kit_body.mnf", "big:kit_body.mnf",
                                            "big:kit_head_f.mnf", "big:kit_head_any.mnf"}));
        EXPECT_EQ(db.assembly.GetZoneState(kLegs).part, nullptr);
        delete recipe;
    });
}

TEST(CharAssembly, SlotBitsGenderAndCloth) {
    RunWithEngineHeap([] {
        Loaded db(FixtureDatabase());
        ASSERT_TRUE(db.ok);
        cCharRecipe* male = Cast(db.assembly, 4, {"body_kit_m1", "head_kit_m1", "collar_x"});
        ASSERT_NE(male, nullptr);
        const tBECharModelPart* parts = male->GetParts();
        ASSERT_EQ(male->GetPartCount(), 5);
        // Slot bits 8 | 1: the same file in slot 0, then slot 3.
        EXPECT_STREQ(parts[0].fileName, "big:kit_body.mnf");
        EXPECT_EQ(parts[0].partAndSlot, (kBodyPartHash << 4) | 0);
        EXPECT_STREQ(parts[1].fileName, "big:kit_body.mnf");
        EXPECT_EQ(parts[1].partAndSlot, (kBodyPartHash << 4) | 3);
        EXPECT_EQ(parts[0].clothIndex, 0);
        EXPECT_EQ(parts[1].clothIndex, 1);
        ASSERT_EQ(male->GetClothCount(), 2);
        EXPECT_EQ(male->GetCloths()[0].clothDef->bytes[0], 1) << "cloth record 1 of the file";
        // The female-only head entry is skipped for a male; "either" is kept.
        EXPECT_STREQ(parts[2].fileName, "big:kit_head_m.mnf");
        EXPECT_EQ(parts[2].partAndSlot & 0xF, 0u);
        EXPECT_STREQ(parts[3].fileName, "big:kit_head_any.mnf");
        EXPECT_EQ(parts[3].partAndSlot & 0xF, 1u) << "bit 4 is slot 1";
        // Bit 128 is slot 7 even though the byte reads as a negative number.
        EXPECT_STREQ(parts[4].fileName, "big:collar.mnf");
        EXPECT_EQ(parts[4].partAndSlot & 0xF, 7u);
        delete male;

        // A slot mask without bits 8 and 1 leaves the body out.
        const tBECustomCharacterData record = Record(4);
        tCACRequestedNames names = {"body_kit_m1"};
        cCharRecipe* masked = db.assembly.CreateFECastRecipe(&record, names, 0x76);
        ASSERT_NE(masked, nullptr);
        EXPECT_EQ(masked->GetPartCount(), 0);
        delete masked;
    });
}

TEST(CharAssembly, HidingZoneGhostsDescendantsButScaleStillApplies) {
    RunWithEngineHeap([] {
        Loaded db(FixtureDatabase());
        ASSERT_TRUE(db.ok);
        cCharRecipe* recipe = Cast(db.assembly, 4, {"shirt_plain", "collar_x", "coat_long"});
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(db.assembly.GetZoneState(kShirt).ghost, 1);
        EXPECT_EQ(db.assembly.GetZoneState(kCollar).ghost, 1) << "grandchildren too";
        EXPECT_EQ(db.assembly.GetZoneState(kCoat).ghost, 0);
        EXPECT_EQ(PartFiles(*recipe), (std::vector<std::string>{"big:coat.mnf"}));
        EXPECT_FLOAT_EQ(recipe->GetScale(), 204.0f / 255.0f)
            << "the hidden shirt's set_scale still counts";
        delete recipe;
    });
}

TEST(CharAssembly, PlacementRefusesOccupiedZonesUnlessForced) {
    RunWithEngineHeap([] {
        tCacdb fixture = FixtureDatabase();
        tCacdbPart other{"other_body", 900, {Tag("cast")}, true, {kBody, -1, -1, -1}};
        other.entries = {{"other"}};
        fixture.parts.push_back(other);
        Loaded db(fixture);
        ASSERT_TRUE(db.ok);
        cBECAC& assembly = db.assembly;
        assembly.ClearParts();
        assembly.AddPartToZone(kBodyPartHash, false);
        assembly.AddPartToZone(900u, false);
        EXPECT_EQ(assembly.GetZoneState(kBody).part->hash, kBodyPartHash);
        assembly.AddPartToZone(900u, true);
        EXPECT_EQ(assembly.GetZoneState(kBody).part->hash, 900u);
        assembly.AddPartToZone(12345u, true);  // not in the database
        EXPECT_EQ(assembly.GetZoneState(kBody).part->hash, 900u);
        assembly.ClearParts();
        EXPECT_EQ(assembly.GetZoneState(kBody).part, nullptr);
    });
}

TEST(CharAssembly, FitsChooseGeometryByNeighbours) {
    RunWithEngineHeap([] {
        tCacdb fixture = FixtureDatabase();
        fixture.parts[kLegsPartHash - kBodyPartHash].tagHashes = {Tag("cast")};
        Loaded db(fixture);
        ASSERT_TRUE(db.ok);
        cCharRecipe* bare = Cast(db.assembly, 4, {"shoe_x"});
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(db.assembly.GetZoneState(kShoe).fit, 3u);
        EXPECT_EQ(PartFiles(*bare), (std::vector<std::string>{"big:shoe_bare.mnf"}));
        cCharRecipe* withLegs = Cast(db.assembly, 4, {"shoe_x", "legs_kit_m1"});
        ASSERT_NE(withLegs, nullptr);
        EXPECT_EQ(db.assembly.GetZoneState(kShoe).fit, 7u);
        EXPECT_EQ(PartFiles(*withLegs),
                  (std::vector<std::string>{"big:kit_legs.mnf", "big:shoe_with_legs.mnf"}));
        delete bare;
        delete withLegs;
    });
}

TEST(CharAssembly, TexturesAndMaterialsFromTextureDefinitions) {
    RunWithEngineHeap([] {
        Loaded db(FixtureDatabase());
        ASSERT_TRUE(db.ok);
        cCharRecipe* recipe = Cast(db.assembly, 4, {"body_kit_m1", "head_kit_m1"});
        ASSERT_NE(recipe, nullptr);
        ASSERT_EQ(recipe->GetTextureCount(), 2);
        EXPECT_STREQ(recipe->GetTextures()[0].path, "big:body_cody_m1t2.gsh");
        EXPECT_STREQ(recipe->GetTextures()[1].path, "big:head_cody_m1t2.gsh");
        // The first definition with a positive first percentage wins.
        EXPECT_FLOAT_EQ(recipe->GetMaterialValues()[0], 0.5f);
        EXPECT_FLOAT_EQ(recipe->GetMaterialValues()[1], 1.0f + 63.0f * 10.0f / 100.0f);
        EXPECT_FLOAT_EQ(recipe->GetMaterialValues()[2], 0.2f);
        delete recipe;
    });
}

TEST(CharAssembly, NpcRecipesRequestTheCharactersOwnParts) {
    RunWithEngineHeap([] {
        tCacdb fixture;
        fixture.zones = {{"head"}, {"body"}, {"legs"}, {"shoe"}};
        const char* bodyParts[] = {"head", "body", "legs", "shoe"};
        uint32_t hash = 1;
        for (const char* character : {"Selma", "Cody"}) {
            for (int zone = 0; zone < 4; ++zone) {
                for (int mesh = 1; mesh <= 2; ++mesh) {
                    const std::string name = std::string(bodyParts[zone]) + "_" + character + "_m" +
                                             std::to_string(mesh);
                    tCacdbPart part{name, hash++, {Tag("npc")}, true, {zone, -1, -1, -1}};
                    part.entries = {{name}};
                    fixture.parts.push_back(part);
                }
            }
        }
        Loaded db(fixture);
        ASSERT_TRUE(db.ok);
        struct Case {
            int character;
            bool alternative;
            std::vector<std::string> files;
        };
        const Case cases[] = {
            {9,
             false,
             {"big:head_Selma_m1.mnf", "big:body_Selma_m1.mnf", "big:legs_Selma_m1.mnf",
              "big:shoe_Selma_m1.mnf"}},
            {4, false, {"big:head_Cody_m1.mnf", "big:body_Cody_m1.mnf"}},
            {9, true, {"big:head_Selma_m2.mnf", "big:body_Selma_m2.mnf"}},
        };
        for (const Case& c : cases) {
            cCharRecipe* recipe = db.assembly.CreateNPCRecipe(static_cast<eCharacter>(c.character),
                                                              255, c.alternative);
            ASSERT_NE(recipe, nullptr);
            EXPECT_EQ(PartFiles(*recipe), c.files) << c.character << " " << c.alternative;
            EXPECT_EQ(recipe->GetCharacterMesh(kBodyPartShoe), 1);
            EXPECT_EQ(recipe->GetTextureVariation(kBodyPartHead), 1);
            delete recipe;
        }
    });
}

TEST(CharAssembly, CustomRecipeAndNames) {
    RunWithEngineHeap([] {
        Loaded db(FixtureDatabase());
        ASSERT_TRUE(db.ok);
        tBECustomCharacterData record = Record(0);
        record.meshes[kBodyPartLegs] = static_cast<eCharacterMesh>(4);
        record.primaryCoord[kBodyPartBody][1] = 0.5f;
        cCharRecipe* recipe = db.assembly.CreateCustomRecipe(&record, 255);
        ASSERT_NE(recipe, nullptr);
        // "body_Kit_m1" and "head_Kit_m1" match the database's names in any case.
        // A new recipe already holds character 0, so Kit's recipe keeps the
        // male gender of a new recipe and takes the male head.
        EXPECT_EQ(recipe->GetGender(), kCACGenderMale);
        EXPECT_EQ(PartFiles(*recipe),
                  (std::vector<std::string>{"big:kit_body.mnf", "big:kit_body.mnf",
                                            "big:kit_head_m.mnf", "big:kit_head_any.mnf"}));
        EXPECT_EQ(recipe->GetCharacterMesh(kBodyPartLegs), 4);
        EXPECT_EQ(recipe->GetTextureVariation(kBodyPartBody), 2);
        delete recipe;

        char name[kCACNameSize];
        cBECAC::GetMeshVariantPartName(static_cast<eCharacter>(10), kBodyPartRightEye,
                                       static_cast<eCharacterMesh>(3), name);
        EXPECT_STREQ(name, "reye_Marisa_m3");
        cBECAC::GetMeshVariantPartName(static_cast<eCharacter>(11), kBodyPartHead,
                                       static_cast<eCharacterMesh>(3), name);
        EXPECT_STREQ(name, "") << "no character 11";
        EXPECT_STREQ(cBECAC::GetTextureName(static_cast<eCharacter>(6), kBodyPartShoe,
                                            static_cast<eCharacterMesh>(12), 3)
                         .c_str(),
                     "shoe_tgirl_m12t3");
        EXPECT_STREQ(CACFilenameUtil("a", ".mnf"), "big:a.mnf");
        EXPECT_EQ(CACFilenameUtil(std::string(96, 'a').c_str(), ".mnf"), nullptr);
    });
}

TEST(CharAssembly, WithoutDatabaseRecipesHaveNoParts) {
    RunWithEngineHeap([] {
        cBECAC assembly;
        EXPECT_EQ(assembly.Load("data/char/cacdb.dat"), eCACLoadResult::kNoFile);
        cCharRecipe* recipe = assembly.CreateNPCRecipe(static_cast<eCharacter>(4), 255, false);
        ASSERT_NE(recipe, nullptr);
        EXPECT_EQ(recipe->GetPartCount(), 0);
        EXPECT_EQ(recipe->GetCharacter(), 4);
        delete recipe;
    });
}

}  // namespace
