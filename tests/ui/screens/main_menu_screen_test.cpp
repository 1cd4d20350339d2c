// The main menu (S06) as the front end opens it: on the entry the player
// left it from while the front end runs, and back from a game, when the
// root movie keeps nothing, on the game's entry as the front end's current
// flow tells it. What NEXT opens shows where the highlight is.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace main_menu_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton U = ScreenButton::kUp;

constexpr const char* kMenu = "screens/S06_Main_Menu/S06_Main_Menu";

// What NEXT on an entry asks of the game that tells the entry: its screen,
// or its launch (the trial: its preparation).
constexpr const char* kSongs = "Flow.ScreenChange(\"screens/S02_SongList/S02_SongList\")";
constexpr const char* kTrial = "Game.PrepareTrial()";
constexpr const char* kShow = "Flow.ScreenChange(\"screens/B01_StarShow/B01_StarShow\")";
constexpr const char* kPractice = "Game.LaunchPractice()";
constexpr const char* kTutorial = "Game.LaunchTutorial()";
constexpr const char* kEditor = "Flow.ScreenChange(\"screens/A01_Academy/A01_Academy\")";

// A show set up and not over, as the game keeps it when the show is quit
// from its pause menu.
constexpr const char* kShowLeft =
    "Game.GetStarShow = {currentChallenge: 0, challenges: [{stage: 0}, {stage: 3}], "
    "participants: [{slotId: 0}], nbPlayers: 1, nbWiimotes: 1, isOver: false}";

std::string Flow(int flow) {
    return "Flow.GetCurrentFlow = " + std::to_string(flow);
}

// The entry NEXT opened.
std::string Opened(ScreenHarness& screen) {
    screen.ClearCalls();
    screen.Press(ScreenButton::kNext);
    for (const std::string& call : screen.Calls()) {
        for (const char* entry : {kSongs, kTrial, kShow, kPractice, kTutorial, kEditor}) {
            if (call == entry) {
                return call;
            }
        }
    }
    return "nothing";
}

void Reopen(ScreenHarness& screen) {
    screen.Call("gblGotoFEScreen", {kMenu});
    screen.Run(4);
}

void ExpectNoProblems(const ScreenHarness& screen) {
    EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
}

TEST(MainMenuScreen, BackFromAGameItOpensOnTheGamesEntry) {
    struct Case {
        const char* name;
        std::string answers;  // the back end as the menu opens
        const char* opened;
    };
    const Case cases[] = {
        {"the show", Flow(2), kShow},
        {"the practice", Flow(1), kPractice},
        {"the tutorial", Flow(6), kTutorial},
        {"the trial", Flow(5), kTrial},
        {"the editor", Flow(3), kEditor},
        {"no flow yet: from the title", Flow(-1), kSongs},
        {"free play's flow, the menu's own", Flow(4), kSongs},
        {"the academy's flow has no entry", Flow(0), kSongs},
        {"a flow out of range", Flow(7), kSongs},
        {"a show quit from its pause menu", Flow(4) + "\n" + kShowLeft, kShow},
        {"a finished show is not one left",
         Flow(4) + "\n" + kShowLeft + "\n" +
             "Game.GetStarShow = {challenges: [{stage: 0}], "
             "nbPlayers: 1, isOver: true}",
         kSongs},
        {"a show cleared is not one left", Flow(4), kSongs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("mainmenu"));
        screen.Answer(c.answers);
        ASSERT_TRUE(screen.Start("main"));
        EXPECT_TRUE(screen.Shows("~MAIN_MENU_TITLE"));
        EXPECT_EQ(Opened(screen), c.opened);
        ExpectNoProblems(screen);
    }
}

// While the front end runs the root keeps the entry: the one the player
// moved to, or the one the menu opened on, whatever the flow says when the
// menu opens again (the show's screen puts the menu's flow back on its way
// out).
TEST(MainMenuScreen, TheKeptEntryWinsOverTheFlow) {
    struct Case {
        const char* name;
        int flow;                        // as the menu first opens
        std::vector<ScreenButton> keys;  // moves before it is left
        int flowAgain;                   // as it opens again
        const char* opened;
    };
    const Case cases[] = {
        {"moved from the show's entry to the tutorial", 2, {D, D}, 2, kTutorial},
        {"opened on the show's, back from the show's screen", 2, {}, 4, kShow},
        {"opened on the practice's, the flow now the tutorial's", 1, {}, 6, kPractice},
        {"moved up round to the editor", -1, {U}, 5, kEditor},
        {"moved back to the songs", 6, {U, U, U, U}, 6, kSongs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("mainmenu"));
        screen.Answer(Flow(c.flow));
        ASSERT_TRUE(screen.Start("main"));
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        screen.Answer(Flow(c.flowAgain));
        Reopen(screen);
        EXPECT_EQ(Opened(screen), c.opened);
        ExpectNoProblems(screen);
    }
}

// Back from free play the menu passes on to the song list, and B from there
// comes back on the songs' entry, though a show quit earlier is still kept.
TEST(MainMenuScreen, BackFromFreePlayOnTheSongs) {
    ScreenHarness screen;
    screen.Answer(screen_tests::RecordedAnswers("mainmenu"));
    screen.Answer(Flow(4));
    screen.Answer(kShowLeft);
    screen.Answer("Game.GetDemoStatus = {status_1: 1}\nFEMemoryCard.MemCardCanSave = false");
    ASSERT_TRUE(screen.Start("main"));
    EXPECT_EQ(screen.CallsOf("Flow.ScreenChange").back(), kSongs);
    screen.Answer("Game.GetDemoStatus = {status_1: 0}");
    Reopen(screen);
    EXPECT_EQ(Opened(screen), kSongs);
    ExpectNoProblems(screen);
}

// Each game the menu launches itself is launched in its own flow, set
// before the launch: the tutorial's (6) as the practice's and the trial's.
TEST(MainMenuScreen, EachLaunchSetsItsFlowFirst) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> keys;  // from the songs' entry
        const char* flow;
        const char* launch;
    };
    const Case cases[] = {
        {"the trial", {D}, "Flow.SetCurrentFlow(5)", kTrial},
        {"the practice", {D, D, D}, "Flow.SetCurrentFlow(1)", kPractice},
        {"the tutorial", {D, D, D, D}, "Flow.SetCurrentFlow(6)", kTutorial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("mainmenu"));
        screen.Answer(Flow(-1));
        ASSERT_TRUE(screen.Start("main"));
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        EXPECT_EQ(Opened(screen), c.launch);
        EXPECT_EQ(screen.CallsOf("Flow.SetCurrentFlow"), std::vector<std::string>{c.flow});
        const std::vector<std::string>& calls = screen.Calls();
        const auto flow = std::find(calls.begin(), calls.end(), c.flow);
        const auto launch = std::find(calls.begin(), calls.end(), "Game.Launch()");
        EXPECT_LT(flow, launch) << "the flow is set before the game is launched";
        EXPECT_NE(launch, calls.end());
        ExpectNoProblems(screen);
    }
}

}  // namespace main_menu_screen_test
