// "vex shot" over a disc holding the test movies, the UI font archive and
// the locale files, each picture compared with its committed golden image.
// A picture that differs is written to vexshot-drawn/ in the temporary
// folder. After a deliberate change, look at the new pictures and replace
// the golden ones with `encore-tool vex shot tests/MOVIE
// tests/ui/frontend/golden/NAME.png --disc DISC [options]` over a disc that
// holds the movies under data/fe/flash/qox/tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "content_packers.h"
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
        for (const char* movie : {"shapes", "texts"}) {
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
};

constexpr ShotScene kScenes[] = {
    {"shapes", "tests/shapes", 0, 0, false},
    {"shapes-16x9", "tests/shapes", 1, 0, false},
    {"overlay", "tests/shapes", 0, 0, true},
    {"texts-german", "tests/texts", 0, 2, false},
};

host::video::Picture Shoot(const ShotScene& scene) {
    vextool::VexShotOptions options;
    options.movie = scene.movie;
    options.disc = VexShotDisc::root.string();
    options.tvFormat = scene.tvFormat;
    options.language = scene.language;
    options.overlay = scene.overlay;
    return vextool::ShootVexMovie(options);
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
    EXPECT_EQ(
        vextool::RunVexCommand({"shot", "m", "x.png", "--disc", "/nonexistent-disc"}, out, err), 1);
    std::fclose(out);
    std::fclose(err);
}

}  // namespace
