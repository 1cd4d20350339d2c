// The overlay screens drawn by "vex shot --overlay" over its fixed game
// picture, each compared with its committed golden image. A picture that
// differs is written to overlay-drawn/ in the temporary folder; after a
// deliberate change, look at it and copy it over the golden one (the
// results picture needs the score the test sets, which the command line
// cannot).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "gamedata/backend/FeBE.h"
#include "overlay_disc.h"
#include "picture_compare.h"
#include "vex_shot.h"

namespace {

namespace fs = std::filesystem;

struct OverlayShot {
    const char* name;
    const char* movie;
    int frames;
};

// The results of a first round scored 72; the load screen just after it
// has told the game it started.
constexpr OverlayShot kShots[] = {
    {"trial-results", "screens/A11_TrialResults/A11_TrialResults", 3},
    {"imageloader", "loading/imageloader1", 3},
};

class OverlayShotGolden : public ::testing::TestWithParam<OverlayShot> {
protected:
    static void SetUpTestSuite() {
        sRoot = fs::temp_directory_path() / ("overlay-shot-disc-" + std::to_string(::getpid()));
        std::string why;
        sWritten = overlaytest::WriteDisc(sRoot, &why);
        EXPECT_TRUE(sWritten) << why;
    }
    static void TearDownTestSuite() {
        std::error_code ignored;
        fs::remove_all(sRoot, ignored);
    }
    static inline fs::path sRoot;
    static inline bool sWritten = false;
};

TEST_P(OverlayShotGolden, MatchesTheCommittedPicture) {
    ASSERT_TRUE(sWritten);
    const OverlayShot& shot = GetParam();
    cFeBE::Data.trialFlow = tTrialFlow{};
    cFeBE::Data.trialFlow.trialEvents[0].score = 72;
    vextool::VexShotOptions options;
    options.movie = shot.movie;
    options.disc = sRoot.string();
    options.overlay = true;
    options.frames = shot.frames;
    host::video::Picture picture;
    std::string error;
    ASSERT_TRUE(vextool::ShootVexMovie(options, picture, &error)) << error;
    const std::string golden =
        (fs::path(OVERLAY_GOLDEN_DIR) / (std::string(shot.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(picture, golden, "overlay-drawn", shot.name), "");
    cFeBE::Data.trialFlow = tTrialFlow{};
}

INSTANTIATE_TEST_SUITE_P(Screens, OverlayShotGolden, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<OverlayShot>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

}  // namespace
