// The players' avatar textures: loaded from the avatar archive when the ids
// change, their first texel as the tint, white and textureless when missing.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "big_writer.h"
#include "characters/appearance/AvatarTexture.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"
#include "shape_recipe.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

std::vector<uint8_t> Avatar(const std::string& name, const char* colour) {
    const std::string recipe =
        "shape " + name + " 64 64 8888\nfill " + colour + "\ndisc 32 32 12 FFFFFF\nend\n";
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(shapetool::BuildShapeFile(recipe, ".", &file, &error)) << error;
    return file;
}

class Avatars : public support::TempFolderTest {
protected:
    Avatars() : TempFolderTest("avatars") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        std::vector<bigtool::Member> members = {
            {"avatar_00.gsh", Avatar("avatar_00", "336699"), false},
            {"avatar_07.gsh", Avatar("avatar_07", "CC3300"), false},
        };
        bigtool::Archive archive;
        std::string error;
        ASSERT_TRUE(bigtool::WriteArchive(members, bigtool::WriteOptions{}, archive, &error))
            << error;
        std::filesystem::create_directories(mFolder / "data/textures");
        std::ofstream(mFolder / "data/textures/avatars.big", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.bytes.data()),
                   static_cast<std::streamsize>(archive.bytes.size()));
    }

    void Run(const std::function<void(cNGCGraphicsMan&)>& body) {
        ASSERT_EQ(support::RunWithEngineFiles(mFolder.string(),
                                              [&body] {
                                                  VIInit();
                                                  GrMan = cNGCGraphicsMan::construct();
                                                  GrMan->Init();
                                                  body(*GrMan);
                                                  GrMan = nullptr;
                                              }),
                  0);
    }
};

void ExpectWhite(const AvatarTexture& avatars, unsigned player) {
    const tARGB& colour = avatars.getAvatarColor(player);
    EXPECT_EQ(colour.a, 1.0f);
    EXPECT_EQ(colour.r, 1.0f);
    EXPECT_EQ(colour.g, 1.0f);
    EXPECT_EQ(colour.b, 1.0f);
}

TEST_F(Avatars, IdsLoadTexturesAndTintsAndOnlyAChangeReloads) {
    Run([](cNGCGraphicsMan& man) {
        AvatarTexture avatars;
        const int live = man.LiveTextures();
        avatars.setAvatarId(0, 7);
        const int first = avatars.getAvatarTexture(0);
        const int second = avatars.getAvatarTexture(1);
        ASSERT_GE(first, 0);
        ASSERT_GE(second, 0);
        EXPECT_EQ(man.LiveTextures(), live + 2);
        EXPECT_EQ(man.GetTextureWidth(first), 64u);
        EXPECT_FLOAT_EQ(avatars.getAvatarColor(0).r, 0x33 / 255.0f);
        EXPECT_FLOAT_EQ(avatars.getAvatarColor(0).b, 0x99 / 255.0f);
        EXPECT_FLOAT_EQ(avatars.getAvatarColor(1).r, 0xCC / 255.0f);
        EXPECT_EQ(avatars.getAvatarColor(1).a, 1.0f);

        // The same ids: nothing is removed or added, the ids stay.
        avatars.setAvatarId(0, 7);
        EXPECT_EQ(avatars.getAvatarTexture(0), first);
        EXPECT_EQ(avatars.getAvatarTexture(1), second);
        EXPECT_EQ(man.LiveTextures(), live + 2);

        // One id changed: both are loaded afresh. Player 1 has none now.
        avatars.setAvatarId(7, -1);
        EXPECT_GE(avatars.getAvatarTexture(0), 0);
        EXPECT_FLOAT_EQ(avatars.getAvatarColor(0).r, 0xCC / 255.0f);
        EXPECT_EQ(avatars.getAvatarTexture(1), -1);
        ExpectWhite(avatars, 1);
        EXPECT_EQ(man.LiveTextures(), live + 1);

        avatars.reset();
        EXPECT_EQ(man.LiveTextures(), live);
        EXPECT_EQ(avatars.getAvatarTexture(0), -1);
        EXPECT_EQ(avatars.getAvatarId(0), -1);
        ExpectWhite(avatars, 0);
    });
}

TEST_F(Avatars, AMissingAvatarLeavesThatPlayerWhiteWithoutTexture) {
    Run([](cNGCGraphicsMan& man) {
        AvatarTexture avatars;
        const int live = man.LiveTextures();
        avatars.setAvatarId(3, 0);
        EXPECT_EQ(avatars.getAvatarTexture(0), -1);
        ExpectWhite(avatars, 0);
        EXPECT_EQ(avatars.getAvatarId(0), 3);
        EXPECT_GE(avatars.getAvatarTexture(1), 0);
        EXPECT_EQ(man.LiveTextures(), live + 1);
        EXPECT_EQ(avatars.getAvatarTexture(5), -1) << "players past the second have none";
        avatars.reset();
    });
}

}  // namespace
