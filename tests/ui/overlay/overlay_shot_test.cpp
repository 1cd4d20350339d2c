// The overlay screens drawn by "vex shot --overlay" over its fixed game
// picture, the front end's trial results screen, and the head-up display's
// panels drawn by the overlay's root movie from the HUD's calls, each
// compared with its committed golden image. A picture that differs is
// written to overlay-drawn-PID/ in the temporary folder; after a deliberate
// change, look at it and copy it over the golden one (the results pictures
// need the scores the test sets, which the command line cannot).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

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
    bool overlay;
};

// The results of a first round scored 72 (and a second scored 58); the
// load screen just after it has told the game it started; the front end's
// results after both rounds, each round's percent on its line, with no
// profile behind them (tokens and levels 0, no dancer on the backdrop, no
// offer).
constexpr OverlayShot kShots[] = {
    {"trial-results", "screens/A11_TrialResults/A11_TrialResults", 3, true},
    {"imageloader", "loading/imageloader1", 3, true},
    {"upgrade-results", "screens/A03_Upgrade/A03_Upgrade", 3, false},
};

// The overlay's movies assembled onto a disc of their own, with the fonts
// and locale files they read.
class OverlayShotDisc : public ::testing::Test {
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

class OverlayShotGolden : public OverlayShotDisc,
                          public ::testing::WithParamInterface<OverlayShot> {};

TEST_P(OverlayShotGolden, MatchesTheCommittedPicture) {
    ASSERT_TRUE(sWritten);
    const OverlayShot& shot = GetParam();
    cFeBE::Data.trialFlow = tTrialFlow{};
    cFeBE::Data.trialFlow.trialEvents[0].score = 72;
    cFeBE::Data.trialFlow.trialEvents[1].score = 58;
    vextool::VexShotOptions options;
    options.movie = shot.movie;
    options.disc = sRoot.string();
    options.overlay = shot.overlay;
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

// The head-up display's panels as the overlay's root movie draws them over
// the game, each element by its kind, from the calls the HUD makes (at
// frames 1 and 2, drawn at frame 4): a dance round, a karaoke round with a
// lyrics sabotage, the tutorial with the other elements that show
// pictures, and the remaining move and tutorial pictures. No panel shows
// the calls' arguments as text. The trainer is the game's 3D dancer, which
// this disc has no characters for: her panel stays empty.
struct HudShot {
    const char* name;
    std::vector<std::string> calls;
};

const std::string kEl = "ROZEVE.elements.";

std::vector<std::string> HudSetUp() {
    return {"ROZEVE.initHUD(HudDance)@2", "ROZEVE.displayHUD()@2"};
}

// A move icon of CLIP shown with the picture of NAME at progress PIE,
// placed at PLACE when it follows the dancer.
void AddMoveIcon(std::vector<std::string>& calls, const std::string& clip, const std::string& name,
                 int pie, const std::string& place) {
    const std::string path = kEl + clip + ".";
    calls.push_back(path + "display()@2");
    calls.push_back(path + "show()@2");
    calls.push_back(path + "updateAnimation(" + std::to_string(pie) + ")@2");
    calls.push_back(path + "setMoveType(" + name + ")@2");
    if (!place.empty()) {
        calls.push_back(path + "updatePosition(\"" + place + "\")@3");
    }
}

std::vector<HudShot> HudShots() {
    std::vector<HudShot> shots;
    {
        HudShot& dance = shots.emplace_back(HudShot{"hud-dance", HudSetUp()});
        std::vector<std::string>& c = dance.calls;
        for (const char* call :
             {"mcAvatar0.display()@2", "mcAvatar0.loadAvatar(2)@2", "CrowdMeter.display()@2",
              "CrowdMeter.update(70)@3", "EndCountDown.display()@2", "EndCountDown.update(:24,0)@3",
              "RezivIdude0.changePosition(470,160)@2", "RezivIdude0.display()@2"}) {
            c.push_back(kEl + call);
        }
        AddMoveIcon(c, "CurrentMoveIcon0", "Groovy3", 9, "");
        AddMoveIcon(c, "UpcomingMoveIcon0", "Seq2", 5, "250,250,1.000000");
        AddMoveIcon(c, "SpecialMoveIcon0", "Displace1b", 17, "360,250,0.750000");
        c.push_back(kEl + "SpecialMoveIcon0.unshow()@3");
    }
    {
        HudShot& karaoke = shots.emplace_back(HudShot{"hud-karaoke", HudSetUp()});
        for (const char* call :
             {"Karaoke.initKaraokeMode(0)@2", "Karaoke.display()@2",
              "Karaoke.playLyricSabotage()@3", "EndCountDown.display()@2",
              "EndCountDown.update(1:05,0)@3", "CrowdMeter.display()@2", "CrowdMeter.update(35)@3",
              "mcAvatar0.display()@2", "mcAvatar0.loadAvatar(5)@2", "mcAvatar1.display()@2",
              "mcAvatar1.loadAvatar(0)@2", "LowBattery1.display()@2"}) {
            karaoke.calls.push_back(kEl + call);
        }
    }
    {
        HudShot& tutorial = shots.emplace_back(HudShot{"hud-tutorial", HudSetUp()});
        for (const char* call :
             {"AuditionOverlay0.display()@2",
              "AuditionOverlay0.setMainText(AUDITION_SELMA_WELCOME)@2",
              "AuditionOverlay0.setMoveIcons(1,9,17)@2", "AuditionOverlay0.resetSuccessIcons(4)@2",
              "AuditionOverlay0.setFeedback(true)@3", "AuditionOverlay0.setFeedback(false)@3",
              "AuditionOverlay0.enableContinue(true)@3", "WiiButton0.display()@2",
              "PracticeHelpBar0.display(40)@2", "IntroCSLogo.display()@2",
              "CutSceneText.display(\"Hello, stage\",2)@2", "SafeZone.display()@2",
              "LowBattery0.display()@2"}) {
            tutorial.calls.push_back(kEl + call);
        }
    }
    {
        HudShot& moves = shots.emplace_back(HudShot{"hud-moves", HudSetUp()});
        std::vector<std::string>& c = moves.calls;
        AddMoveIcon(c, "CurrentMoveIcon0", "GroovyEditor", 1, "");
        AddMoveIcon(c, "UpcomingMoveIcon0", "DisplaceEditor", 3, "");
        AddMoveIcon(c, "SpecialMoveIcon0", "Displace0", 6, "");
        AddMoveIcon(c, "CurrentMoveIcon1", "Flourish", 10, "");
        AddMoveIcon(c, "UpcomingMoveIcon1", "BuildUp", 13, "");
        AddMoveIcon(c, "SpecialMoveIcon1", "Displace2", 17, "");
        for (const char* call :
             {"AuditionOverlay0.display()@2", "AuditionOverlay0.setMoveIcons(2,3,4)@2",
              "AuditionOverlay0.resetSuccessIcons(1)@2"}) {
            c.push_back(kEl + call);
        }
    }
    return shots;
}

class HudPanelGolden : public OverlayShotDisc, public ::testing::WithParamInterface<HudShot> {};

TEST_P(HudPanelGolden, MatchesTheCommittedPicture) {
    ASSERT_TRUE(sWritten);
    const HudShot& shot = GetParam();
    vextool::VexShotOptions options;
    options.movie = "mainoverlay";
    options.disc = sRoot.string();
    options.overlay = true;
    options.frames = 6;
    options.calls = shot.calls;
    host::video::Picture picture;
    std::string error;
    ASSERT_TRUE(vextool::ShootVexMovie(options, picture, &error)) << error;
    const std::string golden =
        (fs::path(OVERLAY_GOLDEN_DIR) / (std::string(shot.name) + ".png")).string();
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(picture, golden, "overlay-drawn", shot.name), "");
}

INSTANTIATE_TEST_SUITE_P(Hud, HudPanelGolden, ::testing::ValuesIn(HudShots()),
                         [](const ::testing::TestParamInfo<HudShot>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 c = c == '-' ? '_' : c;
                             }
                             return name;
                         });

// The game never hides the intro's logo: the movie shows it for two and a
// half seconds (75 of its frames, 150 of the game's) and then hides it, so
// long after its display the screen is the game's picture alone again.
TEST_F(OverlayShotDisc, TheIntroLogoHidesItselfAfterItsTime) {
    ASSERT_TRUE(sWritten);
    const auto shoot = [](int frames, bool logo) {
        vextool::VexShotOptions options;
        options.movie = "mainoverlay";
        options.disc = sRoot.string();
        options.overlay = true;
        options.frames = frames;
        if (logo) {
            options.calls = {"ROZEVE.elements.IntroCSLogo.display()@2"};
        }
        host::video::Picture picture;
        std::string error;
        EXPECT_TRUE(vextool::ShootVexMovie(options, picture, &error)) << error;
        return picture;
    };
    EXPECT_TRUE(shoot(20, true).rgb != shoot(20, false).rgb) << "the logo shows at first";
    EXPECT_TRUE(shoot(200, true).rgb == shoot(200, false).rgb) << "the logo is still drawn";
}

// A malformed call is refused before anything runs.
TEST(VexShotCalls, AMalformedCallIsRefused) {
    vextool::VexShotOptions options;
    options.movie = "mainoverlay";
    options.calls = {"ROZEVE.elements.SafeZone.display("};
    host::video::Picture picture;
    std::string error;
    EXPECT_FALSE(vextool::ShootVexMovie(options, picture, &error));
    EXPECT_NE(error.find("malformed call"), std::string::npos) << error;
}

}  // namespace
