// "vex shot" over a disc holding the test movies, the UI font archive, the
// locale files and what the 3D control's characters are built from, each
// picture compared with its committed golden image.
// A picture that differs is written to vexshot-drawn-PID/ in the temporary
// folder. After a deliberate change, look at the new pictures and replace
// the golden ones with `encore-tool vex shot tests/MOVIE
// tests/ui/frontend/golden/NAME.png --disc DISC [options]` over a disc that
// holds the movies under data/fe/flash/qox/tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim_banks.h"
#include "char_textures.h"
#include "content_packers.h"
#include "figure_archives.h"
#include "locale_writer.h"
#include "picture_compare.h"
#include "vex_commands.h"
#include "vex_shot.h"

namespace {

namespace fs = std::filesystem;

class VexShotDisc : public ::testing::Environment {
public:
    void SetUp() override {
        root = fs::temp_directory_path() / ("vexshot-disc-" + std::to_string(::getpid()));
        const fs::path content(ENCORE_CONTENT_DIR);
        std::string why;
        ASSERT_TRUE(mkdisc::PackArchiveFolder(content / "data/fonts/fefonts.viv",
                                              root / "data/fonts/fefonts.viv", &why))
            << why;
        int written = 0;
        ASSERT_TRUE(localewriter::WriteLocaleFiles(content, root, &written, &why)) << why;
        const fs::path movies = root / "data/fe/flash/qox/tests";
        fs::create_directories(movies);
        // The remotes reach the UI through the disc's input map.
        fs::create_directories(root / "data/config");
        fs::copy_file(content / "data/config/input1.cfg", root / "data/config/input1.cfg");
        // The characters a 3D control shows: the parts database, the
        // appearance tables, the animation banks and the characters' model
        // and texture archives, as mkdisc writes them.
        const fs::path parts = content / "data/char/cacdb.dat.parts-source";
        fs::create_directories(root / "data/char");
        const mkdisc::SourceWriter* partsWriter = mkdisc::FindSourceWriter(parts);
        ASSERT_NE(partsWriter, nullptr);
        ASSERT_TRUE(
            mkdisc::WriteFromSource(*partsWriter, parts, root / "data/char/cacdb.dat", &why))
            << why;
        for (const auto& entry : fs::directory_iterator(content / "data/char")) {
            if (entry.path().extension() == ".txt") {
                fs::copy_file(entry.path(), root / "data/char" / entry.path().filename());
            }
        }
        int files = 0;
        ASSERT_TRUE(adfgen::WriteAnimBanks(content, root, &files, &why)) << why;
        ASSERT_TRUE(mdfgen::WriteFigureArchives(content, root, &files, &why)) << why;
        ASSERT_TRUE(chartex::WriteTextureArchives(content, root, &files, &why)) << why;
        std::ofstream script(root / "pointer.txt");
        script << "0 0 connect\n0 0 state acc=0,-1,0 pos=0,0 valid=2\n";
        for (const char* movie : {"shapes", "texts", "buttons", "controls"}) {
            const fs::path source = fs::path(ENCORE_UI_MOVIES_DIR) / (std::string(movie) + ".vexs");
            ASSERT_TRUE(vextool::AssembleFile(
                source.string(), (movies / (std::string(movie) + ".big")).string(), {}, &why))
                << why;
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static inline fs::path root;
};

const auto* const kDisc = ::testing::AddGlobalTestEnvironment(new VexShotDisc);

struct ShotScene {
    const char* name;
    const char* movie;
    int tvFormat;
    int language;
    bool overlay;
    const char* input = "";  // an input script in the disc folder
    int frames = 3;
    int model = -2;  // the 3D control's character: a profile slot, -1 the trainer
};

constexpr ShotScene kScenes[] = {
    {"shapes", "tests/shapes", 0, 0, false},
    {"shapes-16x9", "tests/shapes", 1, 0, false},
    {"overlay", "tests/shapes", 0, 0, true},
    {"texts-german", "tests/texts", 0, 2, false},
    // The pointer of remote 0 in the middle of the screen, over the button.
    {"button-pointer", "tests/buttons", 0, 0, false, "pointer.txt", 10},
    // The colour pickers' triangles in their shapes' places (the dancer's
    // clip draws nothing without a character).
    {"pickers", "tests/controls", 0, 0, false},
    {"pickers-16x9", "tests/controls", 1, 0, false},
    // Kit, the first profile's character, idling in the dancer's rectangle
    // (masked by the movie's shape) once the camera's field of view has
    // eased in; at 16:9 the rectangle is squeezed with the movie.
    {"dancer", "tests/controls", 0, 0, false, "", 120, 0},
    {"dancer-16x9", "tests/controls", 1, 0, false, "", 120, 0},
    // The trainer in the in-game overlay over the game's picture, drawn
    // between the two full-screen quads that only reset the depth around
    // her.
    {"trainer-16x9", "tests/controls", 1, 0, true, "", 120, -1},
};

host::video::Picture Shoot(const ShotScene& scene) {
    vextool::VexShotOptions options;
    options.movie = scene.movie;
    options.disc = VexShotDisc::root.string();
    options.tvFormat = scene.tvFormat;
    options.language = scene.language;
    options.overlay = scene.overlay;
    options.frames = scene.frames;
    options.model = scene.model;
    if (scene.input[0] != '\0') {
        options.input = (VexShotDisc::root / scene.input).string();
    }
    host::video::Picture picture;
    std::string error;
    EXPECT_TRUE(vextool::ShootVexMovie(options, picture, &error)) << error;
    return picture;
}

class VexShotGolden : public ::testing::TestWithParam<ShotScene> {};

TEST_P(VexShotGolden, MatchesTheCommittedPicture) {
    const ShotScene& scene = GetParam();
    const host::video::Picture drawn = Shoot(scene);
    EXPECT_EQ(drawn.width, 640);
    EXPECT_EQ(drawn.height, 448);
    const std::string golden =
        (fs::path(ENCORE_UI_GOLDEN_DIR) / (std::string(scene.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(drawn, golden, "vexshot-drawn", scene.name), "");
}

INSTANTIATE_TEST_SUITE_P(Scenes, VexShotGolden, ::testing::ValuesIn(kScenes),
                         [](const ::testing::TestParamInfo<ShotScene>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

TEST(VexShotMachines, TheSameRunTwiceGivesTheSamePicture) {
    const host::video::Picture first = Shoot(kScenes[3]);
    const host::video::Picture second = Shoot(kScenes[3]);
    EXPECT_TRUE(gxscene_test::ComparePictures(first, second).Same());
}

TEST(VexShotCommand, RefusesBadUsageAndAMissingDisc) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(vextool::RunVexCommand({"shot", "tests/shapes"}, out, err), 2);
    EXPECT_EQ(vextool::RunVexCommand({"shot", "m", "x.png", "--aspect", "5:4"}, out, err), 2);
    EXPECT_EQ(vextool::RunVexCommand({"shot", "m", "x.png", "--lang", "9"}, out, err), 2);
    EXPECT_EQ(vextool::RunVexCommand({"shot", "m", "x.png", "--model", "-2"}, out, err), 2);
    EXPECT_EQ(vextool::RunVexCommand({"shot", "m", "x.png", "--model", "20"}, out, err), 2);
    EXPECT_EQ(
        vextool::RunVexCommand({"shot", "m", "x.png", "--disc", "/nonexistent-disc"}, out, err), 1);
    // A disc without the parts database cannot build a character: no
    // picture, a failure.
    const fs::path bare =
        fs::temp_directory_path() / ("vexshot-bare-" + std::to_string(::getpid()));
    fs::create_directories(bare);
    const fs::path picture = bare / "x.png";
    EXPECT_EQ(vextool::RunVexCommand({"shot", "tests/controls", picture.string(), "--disc",
                                      bare.string(), "--model", "0"},
                                     out, err),
              1);
    EXPECT_FALSE(fs::exists(picture));
    fs::remove_all(bare);
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
