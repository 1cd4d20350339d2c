// A free-play round paused from the song (PLUS 34.5 s) and resumed from the
// pause menu (A 36.5 s), headless and fully drawn: from 5 frames before
// PLUS to 40 after it every frame shows the stage, its grey grab or the
// pause menu over that grab, never the HUD over the black a clearing grab
// left in the frame it was taken in; from 0.2 s to 2 s after
// the resume every frame shows the stage (the grab of the frame drawn back
// while it fades), never the black the grab's clear leaves behind, measured
// as the mean luma of the screen's upper band against the 30 frames before
// the pause. The karaoke's stage also gets its colour back through the grey
// grab as it fades: from its lowest point after the resume the band's
// colourfulness climbs from a quarter to three quarters of its figure
// before the pause over at least 20 frames (not at once), and is back by
// 1.5 s. The first frame after a karaoke's resume matches its golden.
// The karaoke goes on to its round's end, and a second run of it that draws
// only the 60 frames before each shot takes the same shots, byte for byte:
// inside and after the pause menu's fade in, the resume's fade out and the
// results splash's fade in. Runs that take one shot each, drawing only the
// N frames before it, take the drawn shot too: the load screen over its
// grab of the front end (N = 60 and 5, against the drawn run's) and, with
// PLUS at 30.0 s, the pause menu over the in-game grab 80 frames after PLUS
// (N = 60, against a run drawing from 40 frames before PLUS), whose grab is
// of a frame that shows a texture drawn before the pause (the dancer's
// shadow), and the frame that grab is taken in (N = 1). That run pauses
// again half a second after its resume, while the grey grab still fades:
// around both pauses the band's colour in the frames the grab is taken in
// stays that of the frame before PLUS (no blink of full colour).
//
// A shot that differs from its golden stays in the build folder
// (resume-shots/); after checking it, copy it over the golden in
// tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "picture_compare.h"
#include "run_shots.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::ReadText;

// PLUS at 34.5 s (frame 2070) opens the pause menu; A at 36.5 s (2190)
// answers its Resume, and the menu has closed by 2197.
constexpr double kPauseSeconds = 34.5;
constexpr int kPauseFrame = 2070;
constexpr int kResumeAnswered = 2190;
constexpr int kBeforePause = 30;
// The stretch around PLUS in which the grab is asked for, taken and shown.
constexpr int kAroundPauseFrom = 5;
constexpr int kAroundPauseTo = 40;
// The frames after PLUS the grab is taken in and first shown, and how much
// more colour than the frame before PLUS they may show.
constexpr int kGrabFrames[] = {7, 8};
constexpr double kMostColourShare = 1.25;
// 0.2 s and 2 s after the resume.
constexpr int kCheckFrom = 12;
constexpr int kCheckTo = 120;
constexpr double kLeastLumaShare = 0.6;
// The colour's way back through the fading grab: the frames it takes from a
// quarter to three quarters of the colour before the pause (the grab fades
// over 60 renders), and the share it is back to from 1.5 s.
constexpr double kColourRiseFrom = 0.25;
constexpr double kColourRiseTo = 0.75;
constexpr int kLeastColourRiseFrames = 20;
constexpr int kColourBackFrom = 90;
constexpr double kColourBackShare = 0.9;
// The screen's upper band, above the karaoke lane.
constexpr int kBandTop = 40;
constexpr int kBandBottom = 220;
// The karaoke's song ends at 69.6 s (frame 4174, 2 s later by the pause);
// the screen goes black and the results splash fades in from frame 4350.
constexpr int kSplashFrom = 4330;
constexpr int kSplashTo = 4400;
constexpr int kDrawnBeforeShots = 60;
// The load screen into the round, over its grab of the front end; with PLUS
// at 30.0 s (frame 1800), the pause menu over the in-game grab, and the
// drawn stretch it is checked against, from 40 frames before PLUS.
constexpr int kLoadScreenShot = 800;
constexpr double kEarlyPauseSeconds = 30.0;
constexpr int kEarlyPauseFrame = 1800;
constexpr int kEarlyGrabFrame = 1807;
constexpr int kPauseMenuShot = 1880;
constexpr int kDrawnFromBeforePlus = 120;
// That run's second pause, half a second after its resume's A (32.0 s),
// some 23 frames into the grab's fade.
constexpr double kPauseInFadeSeconds = 32.5;
constexpr int kPauseInFadeFrame = 1950;

// The free-play session up to its round's end with the pause and the resume
// added (and a second pair when `secondPauseSeconds` is positive); its A
// that leaves the results splash is dropped.
std::string PausedSession(const std::string& game, double pauseSeconds,
                          double secondPauseSeconds = -1.0) {
    std::ifstream in(std::string(FREEPLAY_SESSIONS) + "/freeplay_" + game + ".txt");
    std::string session;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("72.", 0) != 0) {
            session += line + "\n";
        }
    }
    for (double at : {pauseSeconds, secondPauseSeconds}) {
        if (at <= 0.0) {
            continue;
        }
        char added[160];
        std::snprintf(added, sizeof added,
                      "%.1f 0 state buttons=PLUS\n%.1f 0 state buttons=none\n"
                      "%.1f 0 state buttons=A\n%.1f 0 state buttons=none\n",
                      at, at + 0.1, at + 2.0, at + 2.1);
        session += added;
    }
    return session;
}

double BandLuma(const host::video::Picture& picture) {
    double sum = 0.0;
    int count = 0;
    for (int y = kBandTop; y <= kBandBottom && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// The mean chroma (largest channel less smallest) of the band: 0 for grey,
// and linear in a grey picture blended over a coloured one.
double BandChroma(const host::video::Picture& picture) {
    double sum = 0.0;
    int count = 0;
    for (int y = kBandTop; y <= kBandBottom && y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const uint8_t* p = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
            sum += std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

host::video::Picture ReadShot(const fs::path& folder, int frame) {
    host::video::Picture picture;
    std::string why;
    EXPECT_TRUE(
        gxscene_test::ReadPng(gameflow_test::ShotFile(folder, frame).string(), picture, why))
        << frame << ": " << why;
    return picture;
}

std::vector<int> Frames(int from, int to, int step = 1) {
    std::vector<int> frames;
    for (int frame = from; frame <= to; frame += step) {
        frames.push_back(frame);
    }
    return frames;
}

class ResumeRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { disc = new gameflow_test::DemoDisc(); }
    static void TearDownTestSuite() {
        delete disc;
        disc = nullptr;
    }

    // Plays `game`'s paused session into `folder` with `shots`.
    static int Play(const std::string& game, const fs::path& folder, const std::vector<int>& shots,
                    int frames, int drawBeforeShots, double pauseSeconds = kPauseSeconds,
                    double secondPauseSeconds = -1.0) {
        fs::create_directories(folder);
        const fs::path session = folder / "session.txt";
        std::ofstream(session) << PausedSession(game, pauseSeconds, secondPauseSeconds);
        return gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                          .disc = disc->Path(),
                                          .folder = folder,
                                          .input = session.string(),
                                          .frames = frames,
                                          .shots = shots,
                                          .drawBeforeShots = drawBeforeShots});
    }

    // The shots the luma checks read: the frames before the pause, every
    // frame up to 40 after PLUS, and every frame from the answer to the
    // pause menu to 2 s after the resume.
    static std::vector<int> LumaShots() {
        std::vector<int> shots = Frames(kPauseFrame - kBeforePause, kPauseFrame + kAroundPauseTo);
        for (int frame : Frames(kResumeAnswered, kResumeAnswered + 10 + kCheckTo)) {
            shots.push_back(frame);
        }
        return shots;
    }

    // The band's mean luma over the 30 frames before PLUS.
    static double LumaBeforePause(const fs::path& folder, int pauseFrame = kPauseFrame) {
        double before = 0.0;
        for (int frame : Frames(pauseFrame - kBeforePause, pauseFrame - 1)) {
            before += BandLuma(ReadShot(folder, frame)) / kBeforePause;
        }
        return before;
    }

    // Expects every frame from 5 before PLUS (at `pauseFrame`) to 40 after
    // it to keep the stage lit: the live stage, the frame the grab is taken
    // in (the stage with the HUD over it), the grey grab and the pause menu
    // over it. The frames the grab is taken in and first shown keep the
    // colour of the frame before PLUS (during a resume's fade, the stage
    // under the fading grey), never more.
    static void ExpectStageThroughPause(const fs::path& folder, const std::string& game,
                                        int pauseFrame = kPauseFrame) {
        const double before = LumaBeforePause(folder, pauseFrame);
        std::string curve;
        bool dark = false;
        for (int frame : Frames(pauseFrame - kAroundPauseFrom, pauseFrame + kAroundPauseTo)) {
            const double luma = BandLuma(ReadShot(folder, frame));
            char figure[24];
            std::snprintf(figure, sizeof figure, " %+d:%.2f", frame - pauseFrame, luma / before);
            curve += figure;
            dark = dark || luma < kLeastLumaShare * before;
        }
        EXPECT_FALSE(dark) << game
                           << ": a frame around the pause is dark; mean luma against before the "
                              "pause, by frames after PLUS:"
                           << curve;
        const double colourBefore = BandChroma(ReadShot(folder, pauseFrame - 1));
        for (int after : kGrabFrames) {
            const double colour = BandChroma(ReadShot(folder, pauseFrame + after));
            EXPECT_LE(colour, kMostColourShare * colourBefore)
                << game << ": frame " << pauseFrame + after << " (PLUS+" << after
                << ") blinks colour: mean chroma " << colour << " against " << colourBefore
                << " at PLUS-1";
        }
    }

    // Expects every frame 0.2-2 s after the resume to keep the stage lit;
    // the resume is the first frame after the answer that differs from the
    // paused picture. Gives the resume's frame.
    static int ExpectStageAfterResume(const fs::path& folder, const std::string& game) {
        const double before = LumaBeforePause(folder);
        const host::video::Picture paused = ReadShot(folder, kResumeAnswered);
        int resume = -1;
        for (int frame : Frames(kResumeAnswered + 1, kResumeAnswered + 10)) {
            if (ReadShot(folder, frame).rgb != paused.rgb) {
                resume = frame;
                break;
            }
        }
        EXPECT_GT(resume, 0) << game << ": the pause menu never closed";
        if (resume < 0) {
            return resume;
        }
        for (int frame : Frames(resume + kCheckFrom, resume + kCheckTo)) {
            const double luma = BandLuma(ReadShot(folder, frame));
            EXPECT_GE(luma, kLeastLumaShare * before)
                << game << ": frame " << frame << " (" << frame - resume
                << " after the resume) is dark: mean luma " << luma << " against " << before
                << " before the pause";
        }
        return resume;
    }

    // Expects the band's colour to come back through the fading grab after
    // the resume at `resume`: from its lowest point it rises from a quarter
    // to three quarters of its figure before the pause over at least 20
    // frames, and is back from 1.5 s to 2 s after the resume.
    static void ExpectColourFadesBack(const fs::path& folder, int resume) {
        double before = 0.0;
        for (int frame : Frames(kPauseFrame - kBeforePause, kPauseFrame - 1)) {
            before += BandChroma(ReadShot(folder, frame)) / kBeforePause;
        }
        ASSERT_GT(before, 1.0) << "the stage has no colour to come back";
        std::vector<double> shares;  // from the resume on
        std::string figures;
        for (int frame : Frames(resume, resume + kCheckTo)) {
            shares.push_back(BandChroma(ReadShot(folder, frame)) / before);
            char figure[16];
            std::snprintf(figure, sizeof figure, " %.2f", shares.back());
            figures += figure;
        }
        const auto lowest = std::min_element(shares.begin(), shares.end());
        const auto from = std::find_if(lowest, shares.end(),
                                       [](double share) { return share >= kColourRiseFrom; });
        const auto to =
            std::find_if(lowest, shares.end(), [](double share) { return share >= kColourRiseTo; });
        EXPECT_LT(*lowest, kColourRiseFrom) << "the grab never greys the stage:" << figures;
        EXPECT_NE(to, shares.end()) << "the colour never comes back:" << figures;
        EXPECT_GE(to - from, kLeastColourRiseFrames)
            << "the colour comes back at once rather than through the fading grab: from "
            << from - shares.begin() << " to " << to - shares.begin()
            << " frames after the resume; colour against before the pause:" << figures;
        for (int i = kColourBackFrom; i <= kCheckTo; ++i) {
            EXPECT_GE(shares[static_cast<size_t>(i)], kColourBackShare)
                << "frame " << resume + i << " (" << i
                << " after the resume) is still grey:" << figures;
        }
    }

    static gameflow_test::DemoDisc* disc;
};

gameflow_test::DemoDisc* ResumeRun::disc = nullptr;

TEST_F(ResumeRun, ADanceResumedShowsItsStage) {
    ASSERT_TRUE(disc->Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-resume-dance");
    const std::vector<int> shots = LumaShots();
    ASSERT_EQ(Play("dance", work, shots, shots.back(), -1), 0) << gameflow_test::RunErrors(work);
    EXPECT_EQ(gameflow_test::RunErrors(work), "");
    ExpectStageThroughPause(work, "dance");
    ExpectStageAfterResume(work, "dance");
    if (!HasFailure()) {
        fs::remove_all(work);
    }
}

TEST_F(ResumeRun, AKaraokeResumedShowsItsStageAndALeanRunTakesTheSameShots) {
    ASSERT_TRUE(disc->Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-resume-karaoke");
    std::vector<int> shots = LumaShots();
    // The frames after the resume's fade, and the results splash's fade in
    // (the pause menu's fade in is among the luma check's shots).
    for (int frame : Frames(kResumeAnswered + 10 + kCheckTo + 5, kResumeAnswered + 160, 5)) {
        shots.push_back(frame);
    }
    for (int frame : Frames(kSplashFrom, kSplashTo, 5)) {
        shots.push_back(frame);
    }
    shots.push_back(kLoadScreenShot);
    std::sort(shots.begin(), shots.end());
    shots.erase(std::unique(shots.begin(), shots.end()), shots.end());
    const fs::path drawn = work / "drawn";
    const fs::path lean = work / "lean";
    ASSERT_EQ(Play("karaoke", drawn, shots, kSplashTo, -1), 0) << gameflow_test::RunErrors(drawn);
    ASSERT_EQ(Play("karaoke", lean, shots, kSplashTo, kDrawnBeforeShots), 0)
        << gameflow_test::RunErrors(lean);
    EXPECT_EQ(gameflow_test::RunErrors(drawn), "");
    EXPECT_EQ(gameflow_test::RunErrors(lean), "");

    ExpectStageThroughPause(drawn, "karaoke");
    const int resume = ExpectStageAfterResume(drawn, "karaoke");
    if (resume > 0) {
        ExpectColourFadesBack(drawn, resume);
        gameflow_test::ExpectShotMatchesGolden(
            drawn, {"karaoke-resumed", resume},
            {SHOTS_DIR, GOLDEN_DIR, "encore-resume-karaoke-drawn"});
    }
    for (int frame : shots) {
        const std::string a = ReadText(gameflow_test::ShotFile(drawn, frame));
        ASSERT_FALSE(a.empty()) << frame;
        EXPECT_TRUE(a == ReadText(gameflow_test::ShotFile(lean, frame)))
            << "frame " << frame << ": the lean run's shot differs from the drawn one's";
    }

    // One shot each, drawing only the N frames before it: the grabs they
    // show were made far earlier, of frames that showed textures drawn
    // earlier still. The pause menu is checked against the smallest drawn
    // stretch that holds its grab and what the grab shows; that run goes on
    // to its second pause, during the resume's fade, and is drawn through it.
    const fs::path stretch = work / "drawn-from-before-plus";
    std::vector<int> stretchShots = {kEarlyPauseFrame - 1, kEarlyGrabFrame, kPauseMenuShot};
    for (int frame : Frames(kPauseInFadeFrame - kBeforePause, kPauseInFadeFrame + kAroundPauseTo)) {
        stretchShots.push_back(frame);
    }
    ASSERT_EQ(Play("karaoke", stretch, stretchShots, stretchShots.back(), kDrawnFromBeforePlus,
                   kEarlyPauseSeconds, kPauseInFadeSeconds),
              0)
        << gameflow_test::RunErrors(stretch);
    ExpectStageThroughPause(stretch, "karaoke paused during the resume's fade", kPauseInFadeFrame);
    // The grab frame alone at N = 1 also shows the stage: its band keeps
    // the luma of the drawn frame before PLUS (a copy that cleared the frame
    // would leave the HUD over black in the lean and the drawn run alike).
    struct OneShot {
        int frame;
        int drawBeforeShots;
        fs::path reference;
        int litLikeFrame;  // the reference's frame whose band luma it keeps; 0 for none
    };
    const OneShot oneShots[] = {
        {kLoadScreenShot, kDrawnBeforeShots, drawn, 0},
        {kLoadScreenShot, 5, drawn, 0},
        {kPauseMenuShot, kDrawnBeforeShots, stretch, 0},
        {kEarlyGrabFrame, 1, stretch, kEarlyPauseFrame - 1},
    };
    for (const OneShot& one : oneShots) {
        const fs::path folder =
            work / ("one-" + std::to_string(one.frame) + "-" + std::to_string(one.drawBeforeShots));
        ASSERT_EQ(Play("karaoke", folder, {one.frame}, one.frame, one.drawBeforeShots,
                       kEarlyPauseSeconds),
                  0)
            << gameflow_test::RunErrors(folder);
        EXPECT_EQ(gameflow_test::RunErrors(folder), "");
        const std::string expected = ReadText(gameflow_test::ShotFile(one.reference, one.frame));
        ASSERT_FALSE(expected.empty()) << one.frame;
        EXPECT_TRUE(expected == ReadText(gameflow_test::ShotFile(folder, one.frame)))
            << "frame " << one.frame << " alone, drawing the " << one.drawBeforeShots
            << " frames before it, differs from the drawn one";
        if (one.litLikeFrame > 0) {
            const double lit = BandLuma(ReadShot(one.reference, one.litLikeFrame));
            const double luma = BandLuma(ReadShot(folder, one.frame));
            EXPECT_GE(luma, kLeastLumaShare * lit)
                << "frame " << one.frame << " alone, drawing the " << one.drawBeforeShots
                << " frames before it, is dark: mean luma " << luma << " against " << lit
                << " at frame " << one.litLikeFrame;
        }
    }
    if (!HasFailure()) {
        fs::remove_all(work);
    }
}

}  // namespace
