// The character-model manager: slots streaming their parts and textures
// through the shared caches, the build (in game on the calling thread, in the
// front end on its own thread) and the release rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "big_writer.h"
#include "cacdb_writer.h"
#include "char_textures.h"
#include "characters/model/AnimModel.h"
#include "characters/population/CharModelMan.h"
#include "characters/population/CharPaletteRecolour.h"
#include "characters/population/FEFastLoad.h"
#include "core/files/ByteOrder.h"
#include "core/hash/HashName.h"
#include "core/memory/VKAllocators.h"
#include "figure_archives.h"
#include "gamedata/characters/CACFileSource.h"
#include "gamedata/characters/CharAssembly.h"
#include "host/host_file.h"
#include "parts_source.h"
#include "population_fixture.h"
#include "render/ngc_graphics_man.h"
#include "render/shape/MemObject.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "shape_file_writer.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using Population::cCharModelMan;
using Population::FEFastLoad;
using Population::tAsyncLoader;

bool gFrontEnd = false;

int32_t Word(const char* four) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(four);
    return static_cast<int32_t>(JX::Endian::big_get(bytes, 4));
}

// A recipe of these model files (each at level 0 unless given) and textures.
struct PartFile {
    const char* file;
    int level = 0;
};
cCharRecipe* Recipe(eCharacter character, const std::vector<PartFile>& parts,
                    const std::vector<const char*>& textures) {
    auto* recipe = new cCharRecipe();
    EXPECT_TRUE(recipe->SetMax(16, 16));
    recipe->SetCharacter(character);
    for (const PartFile& part : parts) {
        EXPECT_GE(recipe->AddPart(part.file, part.level, GetHashValue32(part.file), nullptr,
                                  static_cast<CACFacialExpEnum>(0)),
                  0);
    }
    for (const char* texture : textures) {
        recipe->AddTexture(tBECharTexture(texture));
    }
    return recipe;
}

int TakeSlot(const cCharRecipe* recipe) {
    const int slot = cCharModelMan::setupModel(recipe);
    EXPECT_GE(slot, 0);
    return slot;
}

// Runs the manager until the slot is complete (or a generous bound passes).
void WaitLoaded(int slot) {
    for (int step = 0; step < 20000 && !cCharModelMan::isModelLoaded(slot); ++step) {
        cCharModelMan::update();
        OSYieldThread();
        OSSleepMilliseconds(1);
    }
    ASSERT_TRUE(cCharModelMan::isModelLoaded(slot));
}

const Population::tRefCountedArray<Population::tPartHandle>::tEntry* PartEntry(const char* file,
                                                                               int level) {
    const uint32_t key =
        ((GetHashValue32(file) << 4) | static_cast<uint32_t>(level)) ^ GetHashValue32(file);
    const auto& cache = cCharModelMan::partCache();
    const int32_t at = cache.Find(key);
    return at >= 0 ? &cache.entries[at] : nullptr;
}

const Population::tRefCountedArray<Population::tTextureHandle>::tEntry* TextureEntry(
    const char* name) {
    const tBECharTexture record(name);
    const auto& cache = cCharModelMan::textureCache();
    const int32_t at = cache.Find(record.hash);
    return at >= 0 ? &cache.entries[at] : nullptr;
}

// The texture a slot registered under a name key, or -1.
int SlotTexture(int slot, const char* key) {
    const auto& dictionary = cCharModelMan::textureIndexDictionary();
    const cCharModelMan::tCharModel* model = cCharModelMan::slot(slot);
    for (size_t i = 0; i < dictionary.size(); ++i) {
        if (dictionary[i] == Word(key) && static_cast<int32_t>(i) < model->textureIdCount) {
            return model->textureIds[i];
        }
    }
    return -1;
}

std::vector<uint8_t> PaletteBytes(int textureId) {
    const tTextureRecord* texture = GrMan->TextureRecord(textureId);
    if (texture == nullptr || texture->paletteId < 0) {
        return {};
    }
    const tPaletteRecord* palette = GrMan->PaletteRecord(texture->paletteId);
    return {palette->data, palette->data + palette->dataSize};
}

// Shape files of character textures, as the content tool writes them.
std::vector<bigtool::Member> TextureFiles(const std::string& source, bool companions) {
    std::vector<chartex::CharTexture> textures;
    std::vector<bigtool::Member> members;
    std::string error;
    EXPECT_TRUE(chartex::ParseTextures(source, textures, &error)) << error;
    EXPECT_TRUE(chartex::TextureMembers(textures, members, &error)) << error;
    if (!companions) {
        std::erase_if(members, [](const bigtool::Member& m) { return m.name[4] == 'g'; });
    }
    return members;
}

const char* const kExtraTextures =
    "texture shoe_plain 16 8\nprimary 3366CC\nsecondary CC3333\nfill primary 40\n"
    "rect 0 0 16 2 secondary 20\nrect 0 6 16 2 skin 50\nend\n"
    "texture head_plain 8 8\nskin F0C0A0\nfill skin 30\nend\n";

class ModelMan : public support::TempFolderTest {
protected:
    ModelMan() : TempFolderTest("modelman") {}

    void WriteArchive(const std::string& path, const std::vector<bigtool::Member>& members) {
        population_test::WriteArchiveFile(mFolder / path, members);
    }

    void SetUp() override {
        TempFolderTest::SetUp();
        mdfgen::Figure figure;
        std::string error;
        ASSERT_TRUE(mdfgen::ReadFigure(
            std::string(ENCORE_SOURCE_DIR) + "/content/char/kit/figure.txt", figure, &error))
            << error;
        WriteArchive("data/char/kit_mdlngc.big", mdfgen::FigureMembers(figure));
        std::string kit;
        ASSERT_TRUE(host::ReadHostFile(
            std::string(ENCORE_SOURCE_DIR) + "/content/char/kit/textures.txt", kit));
        WriteArchive("data/char/kit_texngc.big", TextureFiles(kit, true));

        // Juno's archive holds textures without companions, one whose name
        // word is not a body part, and a palette file with a header.
        std::vector<bigtool::Member> extra = TextureFiles(kExtraTextures, false);
        std::vector<bigtool::Member> hair =
            TextureFiles("texture head_x 8 8\nprimary 20A040\nfill primary 60\nend\n", false);
        // The same picture under the name "hair_x": entry and file renamed.
        shapetool::ShpEntry entry{"hair_x", {}};
        const KilnShape::ShapeFile file(hair[0].data.data(), static_cast<int>(hair[0].data.size()));
        int offset = 0;
        int size = 0;
        const char* name = nullptr;
        file.GetEntry(0, offset, size, name);
        entry.bytes.assign(hair[0].data.begin() + offset, hair[0].data.begin() + offset + size);
        mHairFile = shapetool::WriteShpFile({entry});
        extra.push_back({"hair_x.gsh", mHairFile, false});
        // A palette file: 32 bytes of header, its length at bytes 4-7.
        std::vector<bigtool::Member> legs =
            TextureFiles("texture legs_hdr 8 8\nfill secondary 10\nend\n", false);
        mPaletteFile.assign(32, 0);
        JX::Endian::big_put(mPaletteFile.data() + 4, 32, 4);
        mPaletteFile.insert(mPaletteFile.end(), legs[0].data.begin(), legs[0].data.end());
        extra.push_back({"legs_hdr.gmp", mPaletteFile, false});
        WriteArchive("data/char/juno_texngc.big", extra);
        FEFastLoad::SetFrontEndQuery([] { return gFrontEnd; });
    }

    void TearDown() override {
        FEFastLoad::SetFrontEndQuery(nullptr);
        cCharModelMan::SetBuildStepHook(nullptr);
        gFrontEnd = false;
        TempFolderTest::TearDown();
    }

    void Run(bool frontEnd, const std::function<void()>& body) {
        gFrontEnd = frontEnd;
        ASSERT_EQ(support::RunWithEngineFiles(mFolder.string(),
                                              [&] {
                                                  VIInit();
                                                  KilnShape::GraphObject::SetAllocator(
                                                      cVKIAllocator::GetTheAllocator());
                                                  GrMan = cNGCGraphicsMan::construct();
                                                  GrMan->Init();
                                                  cCharModelMan::registerBigFile();
                                                  cCharModelMan::init(frontEnd ? 2 : 12, frontEnd);
                                                  body();
                                                  cCharModelMan::purge();
                                                  cCharModelMan::unregisterBigFile();
                                                  GrMan = nullptr;
                                                  KilnShape::GraphObject::SetAllocator(nullptr);
                                              }),
                  0);
    }

    std::vector<uint8_t> mHairFile;
    std::vector<uint8_t> mPaletteFile;
};

TEST_F(ModelMan, SlotsShareCachedPartsAndTexturesByReference) {
    Run(false, [] {
        cCharRecipe* first =
            Recipe(kCharacterKit, {{"big:kit_head.mnf"}, {"big:kit_legs.mnf"}}, {"head_kit_m1t0"});
        cCharRecipe* second =
            Recipe(kCharacterKit, {{"big:kit_head.mnf"}, {"big:kit_feet.mnf"}}, {"head_kit_m1t0"});
        const int a = TakeSlot(first);
        const int b = TakeSlot(second);
        cCharModelMan::loadNewModels(false);
        ASSERT_TRUE(cCharModelMan::loadInProgress());
        // One loader for the shared file, one handle in its chain.
        tAsyncLoader* loader =
            cCharModelMan::addFileToLoadList("big:kit_head.mnf", cCharModelMan::kFilePart);
        ASSERT_NE(loader, nullptr);
        ASSERT_NE(loader->parts, nullptr);
        EXPECT_EQ(loader->parts->next, nullptr);
        EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 2);
        EXPECT_EQ(TextureEntry("head_kit_m1t0")->refCount, 2);
        WaitLoaded(a);
        WaitLoaded(b);

        cCharModelMan::purgeModel(a);
        EXPECT_EQ(cCharModelMan::slotState(a), 0);
        ASSERT_NE(PartEntry("big:kit_head.mnf", 0), nullptr);
        EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 1);
        EXPECT_NE(PartEntry("big:kit_head.mnf", 0)->handle->header(), nullptr);
        EXPECT_EQ(PartEntry("big:kit_legs.mnf", 0)->refCount, 0) << "kept cached";
        EXPECT_EQ(TextureEntry("head_kit_m1t0")->refCount, 1);

        // The last user of a texture takes it along; parts wait for a purge.
        cCharModelMan::purgeModel(b);
        EXPECT_EQ(TextureEntry("head_kit_m1t0"), nullptr);
        EXPECT_EQ(cCharModelMan::textureCache().count, 0);
        ASSERT_NE(PartEntry("big:kit_head.mnf", 0), nullptr);
        EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 0);
        cCharModelMan::purgeCache(0);
        EXPECT_EQ(cCharModelMan::partCache().count, 3) << "enough memory: nothing to purge";
        cCharModelMan::purgeCache(-1);
        EXPECT_EQ(cCharModelMan::partCache().count, 0);
        delete first;
        delete second;
    });
}

TEST_F(ModelMan, HandlesOfOneFileShareALoaderNewestFirstAndCachedSlotsBuildAtOnce) {
    Run(false, [] {
        cCharRecipe* recipe =
            Recipe(kCharacterKit, {{"big:kit_head.mnf", 0}, {"big:kit_head.mnf", 1}}, {});
        const int a = TakeSlot(recipe);
        const int b = TakeSlot(recipe);
        cCharModelMan::loadNewModels(false);
        tAsyncLoader* loader =
            cCharModelMan::addFileToLoadList("big:kit_head.mnf", cCharModelMan::kFilePart);
        ASSERT_NE(loader, nullptr);
        const Population::tPartHandle* newest = loader->parts;
        ASSERT_NE(newest, nullptr);
        ASSERT_NE(newest->next, nullptr);
        EXPECT_EQ(newest, PartEntry("big:kit_head.mnf", 1)->handle);
        EXPECT_EQ(newest->next, PartEntry("big:kit_head.mnf", 0)->handle);
        EXPECT_EQ(newest->next->next, nullptr) << "the second slot chains nothing again";
        WaitLoaded(a);
        WaitLoaded(b);
        EXPECT_NE(PartEntry("big:kit_head.mnf", 1)->handle->header(),
                  PartEntry("big:kit_head.mnf", 0)->handle->header())
            << "each handle has its own copy";

        // Everything cached: requested, nothing pending, built in the call.
        const int c = TakeSlot(recipe);
        cCharModelMan::loadNewModels(false);
        EXPECT_EQ(cCharModelMan::slotState(c), 4);
        EXPECT_FALSE(cCharModelMan::loadInProgress());

        // A slot released while only set up gives nothing back.
        const int d = TakeSlot(recipe);
        cCharModelMan::purgeModel(d);
        EXPECT_EQ(cCharModelMan::slotState(d), 0);
        EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 3);
        EXPECT_TRUE(cCharModelMan::isFreeModel());
        delete recipe;
    });
}

TEST_F(ModelMan, BuildRegistersTexturesCompanionsAndBodyPartPalettes) {
    Run(false, [this] {
        cCharRecipe* recipe = Recipe(kCharacterJuno, {{"big:kit_body.mnf"}, {"big:kit_head.mnf"}},
                                     {"shoe_plain", "hair_x", "^legs_hdr.pal", "head_kit_m1t0"});
        const int slot = TakeSlot(recipe);
        cCharModelMan::loadNewModels(true);
        ASSERT_TRUE(cCharModelMan::isModelLoaded(slot));

        // A texture without companion gets 8 x 8 luminance texels of 0.
        const int blank = SlotTexture(slot, "sho1");
        ASSERT_GE(blank, 0);
        const tTextureRecord* record = GrMan->TextureRecord(blank);
        EXPECT_EQ(record->width, 8);
        EXPECT_EQ(record->height, 8);
        ASSERT_NE(record->texels, nullptr);
        EXPECT_TRUE(std::all_of(record->texels, record->texels + record->dataSize,
                                [](uint8_t t) { return t == 0; }));
        // One with a companion gets the companion's picture.
        const int companion = SlotTexture(slot, "hea1");
        ASSERT_GE(companion, 0);
        EXPECT_EQ(GrMan->TextureRecord(companion)->width, 32);

        // Body parts by the name word; "hair" is none of them.
        EXPECT_EQ(cCharModelMan::paletteTextureId(slot, kBodyPartShoe), SlotTexture(slot, "shoe"));
        EXPECT_EQ(cCharModelMan::paletteTextureId(slot, kBodyPartLegs), SlotTexture(slot, "legs"));
        EXPECT_EQ(cCharModelMan::paletteTextureId(slot, kBodyPartHead), SlotTexture(slot, "head"));
        EXPECT_EQ(cCharModelMan::paletteTextureId(slot, kBodyPartBody), -1);
        const int hair = SlotTexture(slot, "hair");
        ASSERT_GE(hair, 0);
        for (int part = 0; part < 4; ++part) {
            EXPECT_NE(cCharModelMan::paletteTextureId(slot, static_cast<eBodyPart>(part)), hair);
        }
        // Its palette is the file's, untouched.
        const KilnShape::ShapeFile file(mHairFile.data(), static_cast<int>(mHairFile.size()));
        int offset = 0;
        int size = 0;
        const char* name = nullptr;
        file.GetEntry(0, offset, size, name);
        const KilnShape::ClutElement clut =
            KilnShape::Shape::InImage(mHairFile.data() + offset, size).GetClut();
        ASSERT_TRUE(clut);
        const std::vector<uint8_t> stored(clut.GetData(), clut.GetData() + 512);
        EXPECT_EQ(PaletteBytes(hair), stored);

        // The palette file's name key came from the shape after its header;
        // the handle keeps the whole file.
        const auto* legs = TextureEntry("^legs_hdr.pal");
        ASSERT_NE(legs, nullptr);
        EXPECT_EQ(legs->handle->nameKey, Word("legs"));
        EXPECT_EQ(legs->handle->size, mPaletteFile.size());

        EXPECT_TRUE(cCharModelMan::getModel(slot)->isCompiled());
        delete recipe;
    });
}

TEST_F(ModelMan, MissingFilesAreLeftOutAndOverfullRequestsFailTheirSlot) {
    Run(false, [] {
        // A file that cannot be read completes without data: the slot still
        // builds, without it.
        cCharRecipe* gaps = Recipe(kCharacterKit, {{"big:kit_body.mnf"}, {"big:missing.mnf"}},
                                   {"head_kit_m1t0", "body_missing"});
        const int built = TakeSlot(gaps);
        cCharModelMan::loadNewModels(false);
        WaitLoaded(built);
        EXPECT_EQ(cCharModelMan::getModel(built)->totalBones(), 45);
        EXPECT_GE(SlotTexture(built, "head"), 0);
        EXPECT_EQ(SlotTexture(built, "body"), -1);

        // More parts than the cache holds (one place is the first slot's
        // missing part): the slot stays unbuilt, and its release gives back
        // exactly the references it took.
        auto* crowd = new cCharRecipe();
        ASSERT_TRUE(crowd->SetMax(300, 1));
        crowd->SetCharacter(kCharacterKit);
        for (int i = 0; i < 300; ++i) {
            const std::string file = "big:crowd_" + std::to_string(i) + ".mnf";
            ASSERT_GE(crowd->AddPart(file.c_str(), 0, static_cast<uint32_t>(i), nullptr,
                                     static_cast<CACFacialExpEnum>(0)),
                      0);
        }
        const int failed = TakeSlot(crowd);
        cCharModelMan::loadNewModels(false);
        for (int step = 0; step < 2000 && cCharModelMan::loadInProgress(); ++step) {
            cCharModelMan::update();
            OSSleepMilliseconds(1);
        }
        EXPECT_FALSE(cCharModelMan::loadInProgress());
        EXPECT_TRUE(cCharModelMan::slot(failed)->failed);
        EXPECT_FALSE(cCharModelMan::isModelLoaded(failed));
        const auto& parts = cCharModelMan::partCache();
        int referenced = 0;
        for (int32_t i = 0; i < parts.count; ++i) {
            referenced += parts.entries[i].refCount;
        }
        EXPECT_EQ(referenced, 256) << "every place of the cache, then the request stopped";
        cCharModelMan::purgeModel(failed);
        referenced = 0;
        for (int32_t i = 0; i < parts.count; ++i) {
            referenced += parts.entries[i].refCount;
        }
        EXPECT_EQ(referenced, 1) << "the first slot keeps its (missing) part";
        EXPECT_TRUE(cCharModelMan::isModelLoaded(built));
        delete crowd;
        delete gaps;
    });
}

// The registered palettes of a slot's shoe texture against the file's.
struct ShoePalettes {
    std::vector<uint8_t> registered;
    std::vector<uint8_t> recoloured;  // the file's, recoloured with the recipe's offsets
    std::vector<uint8_t> file;
};

ShoePalettes BuildShoe(eCharacter character) {
    ShoePalettes out;
    cCharRecipe* recipe = Recipe(character, {}, {"shoe_plain"});
    recipe->SetPaletteCoordPrimary(kBodyPartShoe, t3Vector(0.2f, 0.7f, 0.1f));
    recipe->SetPaletteCoordSecondary(kBodyPartShoe, t3Vector(0.6f, 0.1f, 0.3f));
    const int slot = TakeSlot(recipe);
    cCharModelMan::loadNewModels(true);
    EXPECT_TRUE(cCharModelMan::isModelLoaded(slot));
    const int id = cCharModelMan::paletteTextureId(slot, kBodyPartShoe);
    out.registered = PaletteBytes(id);
    const cCharModelMan::tCharModel* model = cCharModelMan::slot(slot);
    const KilnShape::ClutElement& copy = model->paletteCopies[kBodyPartShoe];
    EXPECT_TRUE(copy);
    if (copy) {
        out.file.assign(copy.GetData(), copy.GetData() + 2 * copy.GetCount());
        out.recoloured = out.file;
        tPaletteRecord record;
        record.data = out.recoloured.data();
        record.dataSize = static_cast<uint32_t>(out.recoloured.size());
        Population::recolour::RecolourPalette(copy, record, recipe->GetHSLOffsetSkin(),
                                              recipe->GetHSLOffsetPrimary(kBodyPartShoe),
                                              recipe->GetHSLOffsetSecondary(kBodyPartShoe));
    }
    cCharModelMan::purgeModel(slot);
    delete recipe;
    return out;
}

TEST_F(ModelMan, CharactersBelowSixAreRecolouredAndTheOthersKeepTheirPalettes) {
    Run(false, [] {
        const ShoePalettes juno = BuildShoe(kCharacterJuno);
        ASSERT_EQ(juno.file.size(), 512u);
        ASSERT_NE(juno.recoloured, juno.file) << "the offsets change the palette";
        EXPECT_EQ(juno.registered, juno.recoloured);
        const ShoePalettes lucian = BuildShoe(kCharacterLucian);
        EXPECT_EQ(lucian.registered, lucian.file);
    });
}

TEST_F(ModelMan, BodyShapePartsAreLetGoAtBuildTimeInGameOnly) {
    for (const bool frontEnd : {false, true}) {
        Run(frontEnd, [frontEnd] {
            cCharRecipe* recipe =
                Recipe(kCharacterKit, {{"big:kit_body.mnf"}, {"big:kit_head.mnf"}}, {});
            const int slot = TakeSlot(recipe);
            cCharModelMan::loadNewModels(false);
            WaitLoaded(slot);
            EXPECT_EQ(cCharModelMan::getModel(slot)->totalBones(), 75);
            const auto* body = PartEntry("big:kit_body.mnf", 0);
            if (frontEnd) {
                ASSERT_NE(body, nullptr) << "the front end keeps it cached";
                EXPECT_EQ(body->refCount, 0);
            } else {
                EXPECT_EQ(body, nullptr) << "in game its last reference destroyed it";
            }
            EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 1);
            cCharModelMan::purgeModel(slot);
            EXPECT_EQ(PartEntry("big:kit_head.mnf", 0)->refCount, 0);
            if (frontEnd) {
                EXPECT_EQ(PartEntry("big:kit_body.mnf", 0)->refCount, 0) << "not released twice";
            }
            delete recipe;
        });
    }
}

// The recipe's body-shape value reaches the morph: Kit's body built big
// stands on other vertices than the one built as modelled, and the clone the
// manager keeps carries the value.
TEST_F(ModelMan, TheRecipesBodyShapeMorphsTheBuiltParts) {
    Run(false, [] {
        std::vector<std::vector<uint8_t>> vertices;
        for (const float shape : {0.0f, 1.0f, 0.0f}) {
            cCharRecipe* recipe = Recipe(kCharacterKit, {{"big:kit_body.mnf"}}, {});
            recipe->SetBodyShape(shape);
            const int slot = TakeSlot(recipe);
            cCharModelMan::loadNewModels(false);
            WaitLoaded(slot);
            const tMdfModelHeader& header =
                cCharModelMan::getModel(slot)->part(0).levels[0]->header;
            ASSERT_GT(header.vertexCount, 0);
            vertices.emplace_back(header.Vertices(), header.Vertices() + 16 * header.vertexCount);
            cCharModelMan::purgeModel(slot);
            delete recipe;
        }
        EXPECT_NE(vertices[0], vertices[1]) << "built big";
        EXPECT_EQ(vertices[0], vertices[2]) << "as modelled, both times";
    });
}

// The recipe's three scales reach the built model and stretch its skeleton
// along the character's own axes about its root: with the root turned a
// quarter about Z, the model's x runs along the world's y. The root's
// position stays where it was put.
TEST_F(ModelMan, TheRecipesScalesStretchTheBuiltSkeletonsBoundsPerAxis) {
    Run(false, [] {
        const float quarter = std::sqrt(0.5f);
        const tPose root(t4Vector(100.0f, 50.0f, 0.0f, 1.0f),
                         tQuaternion(0.0f, 0.0f, quarter, quarter));
        const struct {
            float scale[3];
        } cases[] = {{{1.0f, 1.0f, 1.0f}},
                     {{1.25f, 1.0f, 1.0f}},
                     {{1.0f, 0.8f, 1.0f}},
                     {{1.0f, 1.0f, 1.5f}}};
        std::vector<tBoundBox> bounds;
        for (const auto& c : cases) {
            cCharRecipe* recipe = Recipe(kCharacterKit, {{"big:kit_body.mnf"}}, {});
            recipe->SetScale(c.scale[0], c.scale[1], c.scale[2]);
            const int slot = TakeSlot(recipe);
            cCharModelMan::loadNewModels(false);
            WaitLoaded(slot);
            cAnimModel* model = cCharModelMan::getModel(slot);
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->mScale[0], c.scale[0]);
            model->blend(0, nullptr, ~0ull);
            model->transform(&root, 1, ~0ull);
            model->buildSkelMatrices();
            bounds.push_back(model->mBoundBox);
            cCharModelMan::purgeModel(slot);
            delete recipe;
        }
        const auto extent = [](const tBoundBox& box, int axis) {
            const float min[3] = {box.min.x, box.min.y, box.min.z};
            const float max[3] = {box.max.x, box.max.y, box.max.z};
            return max[axis] - min[axis];
        };
        const tBoundBox& plain = bounds[0];
        ASSERT_GT(extent(plain, 0), 1.0f);
        ASSERT_GT(extent(plain, 1), 1.0f);
        ASSERT_GT(extent(plain, 2), 1.0f);
        // World axis w follows model axis: world x <- model y, world y <- model x.
        const int modelAxisOf[3] = {1, 0, 2};
        for (size_t i = 1; i < bounds.size(); ++i) {
            for (int world = 0; world < 3; ++world) {
                const float expected = extent(plain, world) * cases[i].scale[modelAxisOf[world]];
                EXPECT_NEAR(extent(bounds[i], world), expected, 0.02f * expected)
                    << "case " << i << ", world axis " << world;
            }
        }
        // Stretched about the root: along the root's own z (world z), the
        // bounds' distance from the root grows by the scale on both sides.
        EXPECT_NEAR(bounds[3].max.z - root.position.z, 1.5f * (plain.max.z - root.position.z),
                    0.5f);
        EXPECT_NEAR(bounds[3].min.z - root.position.z, 1.5f * (plain.min.z - root.position.z),
                    0.5f);
    });
}

// Every roster character of the demo disc, its own archives written from its
// figure and textures, builds in game as a roster character and as a
// profile's character, each into a compiled model with its four palettes
// for a profile.
TEST_F(ModelMan, EveryRosterCharacterOfTheDemoDiscBuilds) {
    std::string source;
    ASSERT_TRUE(host::ReadHostFile(
        std::string(ENCORE_SOURCE_DIR) + "/content/data/char/cacdb.dat.parts-source", source));
    cacdbwriter::tCacdb db;
    std::string error;
    ASSERT_TRUE(mkdisc::ParsePartsSource(source, "cacdb", db, &error)) << error;
    ASSERT_TRUE(host::WriteHostFile((mFolder / "data/char/cacdb.dat").string(),
                                    cacdbwriter::WriteCacdb(db)));
    for (int c = 0; c < kCharacterCount; ++c) {
        std::string name = CACCharacterName(c);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char letter) {
            return static_cast<char>(std::tolower(letter));
        });
        const std::string folder = std::string(ENCORE_SOURCE_DIR) + "/content/char/" + name;
        mdfgen::Figure figure;
        ASSERT_TRUE(mdfgen::ReadFigure(folder + "/figure.txt", figure, &error)) << error;
        WriteArchive("data/char/" + name + "_mdlngc.big", mdfgen::FigureMembers(figure));
        std::string textures;
        ASSERT_TRUE(host::ReadHostFile(folder + "/textures.txt", textures)) << name;
        WriteArchive("data/char/" + name + "_texngc.big", TextureFiles(textures, true));
    }
    Run(false, [] {
        CACSetFileLoader([](const char* path, uint32_t* size) {
            return static_cast<uint8_t*>(cVKFileSystem::Load(path, size, 0, true));
        });
        cBECAC assembly;
        ASSERT_EQ(assembly.Load("data/char/cacdb.dat"), eCACLoadResult::kOk);
        std::vector<int> bones;
        for (int c = 0; c < kCharacterCount; ++c) {
            const auto character = static_cast<eCharacter>(c);
            SCOPED_TRACE(CACCharacterName(c));
            tBECustomCharacterData record{};
            record.character = character;
            for (int part = 0; part < kRecipeBodyParts; ++part) {
                record.meshes[part] = static_cast<eCharacterMesh>(1);
            }
            cCharRecipe* recipes[] = {assembly.CreateNPCRecipe(character, 255, false),
                                      assembly.CreateCustomRecipe(&record, 255)};
            for (cCharRecipe* recipe : recipes) {
                ASSERT_NE(recipe, nullptr);
                const int slot = TakeSlot(recipe);
                cCharModelMan::loadNewModels(true);
                ASSERT_TRUE(cCharModelMan::isModelLoaded(slot));
                const cAnimModel* model = cCharModelMan::getModel(slot);
                EXPECT_TRUE(model->isCompiled());
                EXPECT_GE(model->partCount(), 2);
                if (recipe == recipes[1]) {
                    bones.push_back(model->totalBones());
                    for (const char* key : {"head", "body", "legs", "shoe"}) {
                        EXPECT_GE(SlotTexture(slot, key), 0) << key;
                    }
                }
                cCharModelMan::purgeModel(slot);
                delete recipe;
            }
        }
        // The girls' and the guys' skeletons differ in size.
        ASSERT_EQ(bones.size(), static_cast<size_t>(kCharacterCount));
        EXPECT_EQ(bones[kCharacterKit], 85);
        EXPECT_NE(bones[4], bones[kCharacterKit]) << "Cody is on the guys' skeleton";
        CACSetFileLoader(nullptr);
    });
}

int gSteps = 0;

TEST_F(ModelMan, TheFrontEndBuildsOnAThreadOneAtATime) {
    cCharModelMan::SetBuildStepHook([] {
        ++gSteps;
        OSYieldThread();
    });
    Run(true, [] {
        cCharRecipe* recipe = Recipe(kCharacterKit, {{"big:kit_head.mnf"}}, {"head_kit_m1t0"});
        // A first build alone counts its steps.
        gSteps = 0;
        const int first = TakeSlot(recipe);
        cCharModelMan::loadNewModels(false);
        WaitLoaded(first);
        const int alone = gSteps;
        ASSERT_GT(alone, 0);
        EXPECT_TRUE(cCharModelMan::resolveAnimModelIsDone());
        cCharModelMan::purgeModel(first);

        // A second request while the thread runs starts nothing more.
        gSteps = 0;
        const int second = TakeSlot(recipe);
        cCharModelMan::loadNewModels(false);
        for (int step = 0; step < 20000 && !cCharModelMan::buildRunning(); ++step) {
            cCharModelMan::update();
            OSSleepMilliseconds(1);
        }
        ASSERT_TRUE(cCharModelMan::buildRunning());
        cCharModelMan::resolveAnimModel(true);
        EXPECT_FALSE(cCharModelMan::resolveAnimModelIsDone());
        WaitLoaded(second);
        EXPECT_EQ(gSteps, alone);
        EXPECT_TRUE(cCharModelMan::resolveAnimModelIsDone());
        EXPECT_FALSE(cCharModelMan::buildRunning());
        cCharModelMan::purgeModel(second);
        delete recipe;
    });
}

// What the main thread could change of the caches the build thread reads.
struct CacheView {
    std::vector<std::pair<const void*, int32_t>> parts, textures;
    bool operator==(const CacheView&) const = default;
};

CacheView View() {
    CacheView view;
    const auto& parts = cCharModelMan::partCache();
    for (int32_t i = 0; i < parts.count; ++i) {
        view.parts.emplace_back(parts.entries[i].handle, parts.entries[i].refCount);
    }
    const auto& textures = cCharModelMan::textureCache();
    for (int32_t i = 0; i < textures.count; ++i) {
        view.textures.emplace_back(textures.entries[i].handle, textures.entries[i].refCount);
    }
    return view;
}

TEST_F(ModelMan, WhileTheBuildThreadRunsTheMainThreadLeavesItsDataAlone) {
    cCharModelMan::SetBuildStepHook([] { OSYieldThread(); });
    Run(true, [] {
        cCharRecipe* older =
            Recipe(kCharacterKit, {{"big:kit_body.mnf"}, {"big:kit_legs.mnf"}}, {"legs_kit_m1t0"});
        cCharRecipe* newer =
            Recipe(kCharacterKit, {{"big:kit_body.mnf"}, {"big:kit_head.mnf"}}, {"head_kit_m1t0"});
        const int a = TakeSlot(older);
        cCharModelMan::loadNewModels(false);
        WaitLoaded(a);
        const int b = TakeSlot(newer);
        cCharModelMan::loadNewModels(false);
        for (int step = 0; step < 20000 && !cCharModelMan::buildRunning(); ++step) {
            cCharModelMan::update();
            OSSleepMilliseconds(1);
        }
        ASSERT_TRUE(cCharModelMan::buildRunning());
        const CacheView during = View();
        // Both releases wait: one slot is being built, the other's textures
        // and parts are in the caches the thread searches; the front end's
        // cache purge of every update waits too.
        cCharModelMan::purgeModel(a);
        cCharModelMan::purgeModel(b);
        EXPECT_NE(cCharModelMan::slotState(a), 0);
        int updates = 0;
        while (cCharModelMan::buildRunning() && updates < 20000) {
            EXPECT_EQ(View(), during) << "update " << updates;
            cCharModelMan::update();
            OSYieldThread();
            ++updates;
            if (cCharModelMan::slotState(b) == 0) {
                break;
            }
        }
        EXPECT_GT(updates, 1) << "the thread gave up the processor between its steps";
        EXPECT_EQ(cCharModelMan::slotState(a), 0) << "released once the build ended";
        EXPECT_EQ(cCharModelMan::slotState(b), 0);
        EXPECT_EQ(cCharModelMan::textureCache().count, 0);
        EXPECT_FALSE(cCharModelMan::isModelLoaded(b));
        delete older;
        delete newer;
    });
}

// Kit as the demo disc's parts database assembles her, streamed and built in
// game.
TEST_F(ModelMan, KitFromThePartsDatabaseBuildsInGame) {
    std::string source;
    ASSERT_TRUE(host::ReadHostFile(
        std::string(ENCORE_SOURCE_DIR) + "/content/data/char/cacdb.dat.parts-source", source));
    cacdbwriter::tCacdb db;
    std::string error;
    ASSERT_TRUE(mkdisc::ParsePartsSource(source, "cacdb", db, &error)) << error;
    ASSERT_TRUE(host::WriteHostFile((mFolder / "data/char/cacdb.dat").string(),
                                    cacdbwriter::WriteCacdb(db)));
    Run(false, [] {
        CACSetFileLoader([](const char* path, uint32_t* size) {
            return static_cast<uint8_t*>(cVKFileSystem::Load(path, size, 0, true));
        });
        cBECAC assembly;
        ASSERT_EQ(assembly.Load("data/char/cacdb.dat"), eCACLoadResult::kOk);
        tBECustomCharacterData kit{};
        kit.character = kCharacterKit;
        for (int part = 0; part < kRecipeBodyParts; ++part) {
            // Mesh 1, texture 0: what her preset outfits give a profile.
            kit.meshes[part] = static_cast<eCharacterMesh>(1);
            kit.textures[part] = 0;
        }
        cCharRecipe* recipe = assembly.CreateCustomRecipe(&kit, 255);
        ASSERT_NE(recipe, nullptr);
        const int slot = TakeSlot(recipe);
        cCharModelMan::loadNewModels(true);
        ASSERT_TRUE(cCharModelMan::isModelLoaded(slot));
        const cAnimModel* model = cCharModelMan::getModel(slot);
        EXPECT_TRUE(model->isCompiled());
        EXPECT_EQ(model->totalBones(), 85);
        for (const char* key : {"head", "body", "legs", "shoe"}) {
            const int id = SlotTexture(slot, key);
            EXPECT_GE(id, 0) << key;
            EXPECT_EQ(
                cCharModelMan::paletteTextureId(
                    slot, static_cast<eBodyPart>(cCharModelMan::shapeNameToBodyPart(Word(key)))),
                id);
        }
        for (const char* key : {"hea1", "bod1", "leg1", "sho1"}) {
            const int id = SlotTexture(slot, key);
            ASSERT_GE(id, 0) << key;
            EXPECT_EQ(GrMan->TextureRecord(id)->width, 32) << key << ": from its companion file";
        }
        cCharModelMan::purgeModel(slot);
        delete recipe;
        CACSetFileLoader(nullptr);
    });
}

}  // namespace
