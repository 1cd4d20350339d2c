// The movie-driven elements: their clip paths, calls and text arguments.

#include <string>
#include <vector>

#include "hud/HUDElement_EndCountDown.h"
#include "hud/HUDMovieElements.h"
#include "hud/hud_tuning.h"
#include "hud_fakes.h"

namespace hudtest {
namespace {

using HudMovieElements = HudTest;

// Flattens each recorded call to one line, path then function then every argument in brackets, so
// a single comparison checks order, count and arguments together. An update of 51 reads
// "ROZEVE.elements.CrowdMeter update [51]"; a call without arguments ends after the function name.
std::vector<std::string> Describe(const std::vector<tCall>& calls) {
    std::vector<std::string> out;
    for (const tCall& call : calls) {
        std::string line = call.path + " " + call.function;
        for (const std::string& argument : call.arguments) {
            line += " [" + argument + "]";
        }
        out.push_back(line);
    }
    return out;
}

// Player count, list, side and screen format together choose the position, and each showing must
// send the position before the display.
TEST_F(HudMovieElements, TrainerRowAndTruncatedPosition) {
    struct tCase {
        int players;
        int list;
        int side;
        int format;
        const char* x;
        const char* y;
    };
    const tCase cases[] = {
        {1, 0, 0, 0, "24", "210"},  {1, 0, 1, 1, "556", "210"}, {2, 0, 0, 1, "-75", "210"},
        {2, 1, 0, 1, "-72", "210"}, {2, 1, 1, 0, "457", "210"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.players << " players, list " << c.list);
        // Each row gets a fresh manager, because repeating a request on the same one sends the
        // position but no display, as the end of this test shows.
        MakeMan(c.players);
        graphics.format = c.format;
        man->DisplayElement(c.list, HUD_REZIVIDUDE, tUniVar32(c.side), tUniVar32(0));
        EXPECT_EQ(Describe(movie.calls),
                  (std::vector<std::string>{"ROZEVE.elements.RezivIdude0 changePosition [" +
                                                std::string(c.x) + "] [" + c.y + "]",
                                            "ROZEVE.elements.RezivIdude0 display"}));
        delete man;
        man = nullptr;
        // Cleared after the delete, so nothing sent during teardown can count toward the next row.
        movie.calls.clear();
    }
    // Fractions truncate toward zero.
    const HudItemPosition saved = kTrainerLeftAlone[0];
    // Truncation gives 100 and -3, where rounding would turn 100.9 into 101 and flooring would
    // turn -3.5 into -4. The last row of the table left graphics.format at 0, so the 4:3 position
    // set here is the one in use.
    kTrainerLeftAlone[0].pos4x3 = t2Vector(100.9f, -3.5f);
    MakeMan(1);
    man->DisplayElement(0, HUD_REZIVIDUDE, tUniVar32(0), tUniVar32(0));
    man->DisplayElement(0, HUD_REZIVIDUDE, tUniVar32(0), tUniVar32(0));
    // The table outlives this test, so the saved entry goes back before anything is checked.
    kTrainerLeftAlone[0] = saved;
    EXPECT_EQ(Describe(movie.calls),
              (std::vector<std::string>{"ROZEVE.elements.RezivIdude0 changePosition [100] [-3]",
                                        "ROZEVE.elements.RezivIdude0 display",
                                        "ROZEVE.elements.RezivIdude0 changePosition [100] [-3]"}));
}

TEST_F(HudMovieElements, CrowdMeterFollowsEveryScoreMessage) {
    MakeMan();
    man->DisplayElement(0, HUD_CROWDMETER, tUniVar32(0), tUniVar32(0));
    ScoreStatusMsg full;
    full.mRate = 1.0f;
    ScoreStatusMsg none;
    // This message names player 1, yet it moves the same meter as the one before it: there is one
    // crowd value for both.
    none.mPlayer = 1;
    none.mRate = 0.0f;
    Deliver(std::vector<ScoreStatusMsg>{full});
    man->Update();
    // Two messages delivered together must give two updates, 52 and then 51, not just one for the
    // final value.
    Deliver(std::vector<ScoreStatusMsg>{full, none});
    man->Update();
    man->RemoveElement(0, HUD_CROWDMETER);
    // Once the meter is removed, a further update adds nothing after the single hide.
    man->Update();
    // 0.5 + 0.025043255 × 0.5 = 0.5125 → 51; then 0.5247 → 52; then 0.5116 → 51.
    EXPECT_EQ(Describe(movie.calls), (std::vector<std::string>{
                                         "ROZEVE.elements.CrowdMeter display",
                                         "ROZEVE.elements.CrowdMeter update [51]",
                                         "ROZEVE.elements.CrowdMeter update [52]",
                                         "ROZEVE.elements.CrowdMeter update [51]",
                                         "ROZEVE.elements.CrowdMeter hide",
                                     }));
}

// The first value picks the clip by number and the second is handed to its display call, so (2, 7)
// becomes PracticeHelpBar2 with [7]. Moving on to bar 3 sends no hide for bar 2; the reset hides
// only the bar the element currently remembers.
TEST_F(HudMovieElements, HelpBarHidesTheBarLastShown) {
    MakeMan();
    man->DisplayElement(0, HUD_PRACTICEHELPBAR, tUniVar32(2), tUniVar32(7));
    man->DisplayElement(0, HUD_PRACTICEHELPBAR, tUniVar32(3), tUniVar32(8));
    man->Reset();
    EXPECT_EQ(Describe(movie.calls), (std::vector<std::string>{
                                         "ROZEVE.elements.PracticeHelpBar2 display [7]",
                                         "ROZEVE.elements.PracticeHelpBar3 display [8]",
                                         "ROZEVE.elements.PracticeHelpBar3 hide",
                                     }));
}

TEST_F(HudMovieElements, IntroLogoFinishesItselfWithoutHide) {
    MakeMan();
    // List -1 shows the element on both players' lists, hence two display calls. One update then
    // empties both lists, and no hide is sent for either.
    man->DisplayElement(-1, HUD_INTROCSLOGO, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(List(0).NumElements(), 1);
    man->Update();
    EXPECT_EQ(List(0).NumElements(), 0);
    EXPECT_EQ(List(1).NumElements(), 0);
    EXPECT_EQ(Describe(movie.calls),
              (std::vector<std::string>{"ROZEVE.elements.IntroCSLogo display",
                                        "ROZEVE.elements.IntroCSLogo display"}));
}

TEST_F(HudMovieElements, CutsceneLineIsSentAsUtf8AndCutAtACharacter) {
    MakeMan();
    // The accented letter takes two bytes in UTF-8 and the note three, so this covers both lengths
    // beside plain ASCII. The element receives only a pointer to the text, so the array must stay
    // alive through the call.
    const char16_t line[] = u"Caf\u00e9 \u266a";
    man->DisplayElement(0, HUD_CUTSCENETEXT, tUniVar32(static_cast<const void*>(line)),
                        tUniVar32(12));
    man->RemoveElement(0, HUD_CUTSCENETEXT);
    man->Update();
    EXPECT_EQ(Describe(movie.calls),
              (std::vector<std::string>{
                  "ROZEVE.elements.CutSceneText display [Caf\xc3\xa9 \xe2\x99\xaa] [12]",
                  "ROZEVE.elements.CutSceneText hide"}));
    // A line of 2,000 bytes in UTF-8: 1,023 bytes fit, and the last
    // three-byte character that fits ends at byte 1,023 - 1,023 % 3.
    movie.calls.clear();
    // 2000 / 3 + 1 is 667 notes, or 2,001 bytes in UTF-8. The 1,023 bytes that fit hold exactly
    // 341 of them.
    std::u16string longLine(2000 / 3 + 1, u'\u266a');
    man->DisplayElement(1, HUD_CUTSCENETEXT, tUniVar32(static_cast<const void*>(longLine.c_str())),
                        tUniVar32(0));
    // Stops the test here if nothing was sent, since the next line indexes the first call.
    ASSERT_EQ(movie.calls.size(), 1u);
    const std::string& sent = movie.calls[0].arguments[0];
    EXPECT_EQ(sent.size(), 1023u);
    EXPECT_EQ(sent.substr(sent.size() - 3), "\xe2\x99\xaa");
}

TEST_F(HudMovieElements, TutorialOverlayOperations) {
    MakeMan();
    man->DisplayElement(0, HUD_AUDITIONOVERLAY, tUniVar32(0), tUniVar32(0));
    // GetElement is asked by ID, so the cast holds only while this ID is registered with the
    // overlay class.
    auto* overlay =
        static_cast<cHUDElement_AuditionOverlay*>(List(0).GetElement(HUD_AUDITIONOVERLAY));
    ASSERT_NE(overlay, nullptr);
    // Each method sends one movie call at once, with no update in between. The movie's names
    // differ from the C++ ones: setIcon arrives as setMoveIcons. Numbers are sent as decimal text
    // and flags as "true" or "false".
    overlay->setText("TUTORIAL_STEP_1");
    overlay->setIcon(3, 1, 4);
    overlay->allowContinue(true);
    overlay->resetFeedbackIcons(5);
    overlay->setFeedback(false);
    const std::string path = "ROZEVE.elements.AuditionOverlay0";
    EXPECT_EQ(Describe(movie.calls), (std::vector<std::string>{
                                         path + " display",
                                         path + " setMainText [TUTORIAL_STEP_1]",
                                         path + " setMoveIcons [3] [1] [4]",
                                         path + " enableContinue [true]",
                                         path + " resetSuccessIcons [5]",
                                         path + " setFeedback [false]",
                                     }));
}

TEST_F(HudMovieElements, AvatarLoadsTheDancerOfItsRow) {
    // The array only supplies distinct addresses to compare; its contents don't matter.
    int riders[3] = {};
    game.humans = {tHudDancer{&riders[0], 11, u"Ana"}};
    game.computers = {tHudDancer{&riders[1], 22, u"Bot"}};
    game.controllers = {0};
    MakeMan();
    man->DisplayElement(-1, HUD_AVATAR, tUniVar32(0), tUniVar32(0));
    EXPECT_EQ(Describe(movie.calls), (std::vector<std::string>{
                                         "ROZEVE.elements.mcAvatar0 display",
                                         "ROZEVE.elements.mcAvatar0 loadAvatar [11]",
                                         "ROZEVE.elements.mcAvatar1 display",
                                         "ROZEVE.elements.mcAvatar1 loadAvatar [22]",
                                     }));
    auto* second = static_cast<cHUDElement_Avatar*>(List(1).GetElement(HUD_AVATAR));
    ASSERT_NE(second, nullptr);
    // The element keeps the dancer's own rider pointer, so the second row must hold the computer's
    // and not the human's.
    EXPECT_EQ(second->mRider, &riders[1]);
    // Without a CPU member the second list sends no avatar at all.
    game.computers.clear();
    movie.calls.clear();
    // The dancer is looked up again on every showing. With none for this row even the display call
    // is left out, not only loadAvatar.
    man->DisplayElement(1, HUD_AVATAR, tUniVar32(0), tUniVar32(0));
    EXPECT_TRUE(movie.calls.empty());
}

TEST_F(HudMovieElements, SimpleClipsShowAndHide) {
    MakeMan();
    // Only some clips carry a number: SafeZone has none, while WiiButton gets a 0 for the first
    // list. The reset hides them in the order they were shown.
    for (const eHUDElementID id : {HUD_SAFEZONE, HUD_WIIBUTTON}) {
        man->DisplayElement(0, id, tUniVar32(0), tUniVar32(0));
    }
    man->Reset();
    EXPECT_EQ(Describe(movie.calls), (std::vector<std::string>{
                                         "ROZEVE.elements.SafeZone display",
                                         "ROZEVE.elements.WiiButton0 display",
                                         "ROZEVE.elements.SafeZone hide",
                                         "ROZEVE.elements.WiiButton0 hide",
                                     }));
}

}  // namespace
}  // namespace hudtest
