// The effect-texture loader over archives built in memory: which file a name
// binds from, the fallback to "miss", the particle slots, the bound on the
// map, missing files and the reference count.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "big_writer.h"
#include "content_packers.h"
#include "core/files/big/Big.h"
#include "effects/cFXLoader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"
#include "shape_recipe.h"
#include "support/engine/engine_machine.h"

namespace {

// A shape of `side` texels square; the side tells the tests which file a
// texture came from.
std::string Shape(const std::string& name, int side) {
    return "shape " + name + " " + std::to_string(side) + " " + std::to_string(side) +
           " 8888\nfill FF808080\nend\n";
}

std::vector<uint8_t> ShapeFile(const std::vector<std::pair<std::string, int>>& shapes) {
    std::string recipe;
    for (const auto& [name, side] : shapes) {
        recipe += Shape(name, side);
    }
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(shapetool::BuildShapeFile(recipe, ".", &file, &error)) << error;
    return file;
}

struct tFiles {
    std::vector<std::pair<std::string, int>> particle;
    std::vector<std::pair<std::string, int>> effects;
    std::vector<std::pair<std::string, int>> dbgfx;
    bool withParticle = true;
    bool withDbgfx = true;
};

// Binds the slots from an archive of the three files on a fresh graphics
// manager, then runs `check`.
void Bind(const tFiles& files, const std::function<void(cNGCGraphicsMan&)>& check) {
    std::vector<bigtool::Member> members;
    if (files.withParticle) {
        members.push_back({"particle.gsh", ShapeFile(files.particle), false});
    }
    members.push_back({"effects.gsh", ShapeFile(files.effects), false});
    if (files.withDbgfx) {
        members.push_back({"dbgfx.gsh", ShapeFile(files.dbgfx), false});
    }
    bigtool::Archive archive;
    std::string error;
    ASSERT_TRUE(bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive, &error)) << error;
    ASSERT_EQ(support::RunWithEngineHeap([&] {
                  VIInit();
                  cNGCGraphicsMan* man = cNGCGraphicsMan::construct();
                  man->Init();
                  const qz::core::Big big(archive.bytes.data(), archive.bytes.size());
                  cFXLoader::Init(&big);
                  check(*man);
                  delete cFXLoader::sFXLoader;
                  cFXLoader::sFXLoader = nullptr;
                  cFXLoader::sReferenceCount = 0;
              }),
              0);
}

constexpr int kMiss = 1;
constexpr int kGlit = 3;
constexpr int kShadowBlob = 4;
constexpr int kSpot = 29;

TEST(FXLoader, ANameBindsFromTheFirstFileThatHoldsIt) {
    tFiles files;
    files.particle = {{"part", 4}, {"sblb", 8}};
    files.effects = {{"miss", 4}, {"sblb", 16}, {"glit", 32}};
    files.dbgfx = {{"glit", 64}};
    Bind(files, [](cNGCGraphicsMan& man) {
        struct Case {
            int slot;
            unsigned width;
        };
        for (const Case& c : {Case{kShadowBlob, 8}, Case{kGlit, 32}, Case{kMiss, 4}}) {
            const int id = man.getEffectTexMap(c.slot);
            ASSERT_GE(id, 0) << c.slot;
            EXPECT_EQ(man.GetTextureWidth(id), c.width) << c.slot;
            EXPECT_EQ(man.mEffectTextures[c.slot].flag, 0) << c.slot;
        }
    });
}

TEST(FXLoader, AMissingNameBorrowsMissAndWithoutMissStaysUnbound) {
    for (const bool withMiss : {true, false}) {
        tFiles files;
        files.particle = {{"part", 4}};
        files.effects = withMiss ? std::vector<std::pair<std::string, int>>{{"miss", 4}}
                                 : std::vector<std::pair<std::string, int>>{{"sblb", 4}};
        Bind(files, [withMiss](cNGCGraphicsMan& man) {
            EXPECT_EQ(man.getEffectTexMap(kGlit), man.getEffectTexMap(kMiss)) << withMiss;
            EXPECT_EQ(man.mEffectTextures[kGlit].flag, 1) << withMiss;
            if (withMiss) {
                EXPECT_GE(man.getEffectTexMap(kGlit), 0);
            } else {
                EXPECT_EQ(man.getEffectTexMap(kGlit), -1);
                EXPECT_GE(man.getEffectTexMap(kShadowBlob), 0);
            }
        });
    }
}

TEST(FXLoader, ParticleEntriesShareANamedSlotByTheirFirstFourLetters) {
    tFiles files;
    files.particle = {{"part", 4}, {"spotty", 4}, {"abcde", 8}, {"part0001", 4}};
    files.effects = {{"miss", 4}, {"spot", 16}};
    Bind(files, [](cNGCGraphicsMan& man) {
        EXPECT_EQ(man.getEffectTexMap(40), man.getEffectTexMap(0));
        EXPECT_EQ(man.mEffectTextures[40].flag, 1);
        EXPECT_EQ(man.getEffectTexMap(41), man.getEffectTexMap(kSpot));
        EXPECT_EQ(man.mEffectTextures[41].flag, 1);
        const int own = man.getEffectTexMap(42);
        ASSERT_GE(own, 0);
        EXPECT_EQ(man.mEffectTextures[42].flag, 0);
        EXPECT_EQ(man.GetTextureWidth(own), 8u);
        EXPECT_STREQ(man.TextureRecord(own)->name, "abcd");
        EXPECT_EQ(man.getEffectTexMap(43), man.getEffectTexMap(0));
        EXPECT_EQ(man.getEffectTexMap(44), -1) << "no fifth entry";
    });
}

TEST(FXLoader, ASecondInitOnlyCounts) {
    tFiles files;
    files.effects = {{"miss", 4}};
    Bind(files, [](cNGCGraphicsMan& man) {
        const int live = man.LiveTextures();
        const cFXLoader* loader = cFXLoader::sFXLoader;
        cFXLoader::Init(nullptr);
        EXPECT_EQ(cFXLoader::sReferenceCount, 2u);
        EXPECT_EQ(cFXLoader::sFXLoader, loader);
        EXPECT_EQ(man.LiveTextures(), live);
        EXPECT_GE(man.getEffectTexMap(kMiss), 0);
    });
}

TEST(FXLoader, ParticleBindingStopsAtTheLastSlotAndMissingFilesBindTheRest) {
    tFiles files;
    files.withDbgfx = false;
    for (int i = 0; i < 261; ++i) {
        files.particle.push_back({"p" + std::to_string(1000 + i), 2});
    }
    files.effects = {{"miss", 4}, {"glit", 8}};
    Bind(files, [](cNGCGraphicsMan& man) {
        const int last = cGraphicsManCore<cNGCGraphicsMan>::kEffectTextures - 1;
        ASSERT_GE(man.getEffectTexMap(last), 0);
        EXPECT_STREQ(man.TextureRecord(man.getEffectTexMap(last))->name, "p125");
        EXPECT_GE(man.getEffectTexMap(kGlit), 0);
        EXPECT_EQ(man.mEffectTextures[kGlit].flag, 0);
    });
    // Without the particle file the named slots still bind from the others.
    tFiles noParticles;
    noParticles.withParticle = false;
    noParticles.effects = {{"miss", 4}, {"part", 8}};
    Bind(noParticles, [](cNGCGraphicsMan& man) {
        ASSERT_GE(man.getEffectTexMap(0), 0);
        EXPECT_EQ(man.GetTextureWidth(man.getEffectTexMap(0)), 8u);
        EXPECT_EQ(man.getEffectTexMap(40), -1);
    });
}

// The demo disc's texture archive as mkdisc packs it from the content folder.
std::vector<uint8_t> DemoTextureArchive(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy(fs::path(ENCORE_CONTENT_DIR) / "data/textures/tex.big", folder / "tex.big");
    std::string why;
    EXPECT_TRUE(mkdisc::PackArchiveFolder(folder / "tex.big", folder / "out.big", &why)) << why;
    std::ifstream in(folder / "out.big", std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    fs::remove_all(folder);
    return bytes;
}

TEST(FXLoader, TheDemoDiscBindsEveryNameOfItsOwn) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("fx_loader_" + std::to_string(::getpid()));
    const std::vector<uint8_t> archive = DemoTextureArchive(folder);
    ASSERT_FALSE(archive.empty());
    EXPECT_EQ(DemoTextureArchive(folder), archive) << "packing twice differs";
    ASSERT_EQ(support::RunWithEngineHeap([&] {
                  VIInit();
                  cNGCGraphicsMan* man = cNGCGraphicsMan::construct();
                  man->Init();
                  const qz::core::Big big(archive.data(), archive.size());
                  cFXLoader::Init(&big);
                  const int miss = man->getEffectTexMap(kMiss);
                  ASSERT_GE(miss, 0);
                  for (int slot = 0; slot < kFXNamedSlots; ++slot) {
                      const int id = man->getEffectTexMap(slot);
                      EXPECT_GE(id, 0) << gFXShape[slot].name;
                      EXPECT_EQ(man->mEffectTextures[slot].flag, 0) << gFXShape[slot].name;
                      if (slot != kMiss) {
                          EXPECT_NE(id, miss) << gFXShape[slot].name;
                      }
                  }
                  // "spryA" shares "spry"; the particle file's own entries
                  // have textures of their own.
                  EXPECT_EQ(man->getEffectTexMap(kFXParticleSlots + 1), man->getEffectTexMap(6));
                  EXPECT_GE(man->getEffectTexMap(kFXParticleSlots + 2), 0);
                  EXPECT_EQ(man->mEffectTextures[kFXParticleSlots + 2].flag, 0);
                  delete cFXLoader::sFXLoader;
                  cFXLoader::sFXLoader = nullptr;
                  cFXLoader::sReferenceCount = 0;
              }),
              0);
}

}  // namespace
