// The screens the front end comes back to after a game, the show's screen
// after a finished show (B01) and the practice's screen (AB01), go on to
// the main menu in the flow the game was played in: the menu, opening on a
// new root that keeps no entry, reads that flow to open on the game just
// played. Setting the menu's own flow (4) on the way out would bring the
// player back on the songs instead.
//
// The harness answers "Flow.GetCurrentFlow" from a recorded line, so the
// flow the screen leaves is followed through the calls it makes, and the
// menu is then opened in that flow as the game would open it.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace back_to_menu_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton N = ScreenButton::kNext;
constexpr ScreenButton P = ScreenButton::kPrevious;

constexpr int kShowFlow = 2;
constexpr int kPracticeFlow = 1;

constexpr const char* kToMenu = "Flow.ScreenChange(\"screens/S06_Main_Menu/S06_Main_Menu\")";

// What NEXT on the menu's entry of each game asks of the game.
constexpr const char* kShowEntry = "Flow.ScreenChange(\"screens/B01_StarShow/B01_StarShow\")";
constexpr const char* kPracticeEntry = "Game.LaunchPractice()";

// The back end as the front end comes back after a finished show: the
// show's record over, a save possible.
constexpr const char* kAfterShow =
    "Flow.InitialScreen = \"screens/B01_StarShow/B01_StarShow\"\n"
    "Game.GetStarShow = {currentChallenge: 1, challenges: [{stage: 0}], "
    "participants: [{slotId: 0}], nbPlayers: 1, nbWiimotes: 1, isOver: true}\n"
    "FEMemoryCard.MemCardCanSave = true";

// After a practice, on the practice's screen.
constexpr const char* kAfterPractice = "Flow.InitialScreen = \"screens/AB01_Prepare/AB01_Prepare\"";

bool Called(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The back end's current flow once the screen's calls have run: the flow
// the game kept, then each flow the screen set.
int FlowHeld(const ScreenHarness& screen, int kept) {
    const std::string set = "Flow.SetCurrentFlow(";
    int flow = kept;
    for (const std::string& call : screen.CallsOf(set)) {
        const char* first = call.data() + set.size();
        const char* last = call.data() + call.size() - 1;  // before ")"
        const auto [end, error] = std::from_chars(first, last, flow);
        EXPECT_TRUE(error == std::errc() && end == last) << "not a flow: " << call;
    }
    return flow;
}

// The calls NEXT makes on the entry the main menu opens on, when it opens
// on a new root (back from a game) in FLOW.
std::vector<std::string> MenuNextIn(int flow) {
    ScreenHarness menu;
    menu.Answer(screen_tests::RecordedAnswers("mainmenu"));
    menu.Answer("Flow.GetCurrentFlow = " + std::to_string(flow));
    if (!menu.Start("main")) {
        ADD_FAILURE() << "the main menu's root did not load";
        return {};
    }
    menu.ClearCalls();
    menu.Press(N);
    EXPECT_TRUE(menu.Problems().empty()) << menu.Problems().front();
    return menu.Calls();
}

TEST(BackToMenuScreen, TheGamesFlowStaysForTheMenu) {
    struct Case {
        const char* name;
        const char* answers;             // the back end as the screen opens
        int flow;                        // the game's flow, kept by the game
        const char* shown;               // a text the screen shows
        bool saveEnds;                   // the profiles' save ends before the keys
        std::vector<ScreenButton> keys;  // to the main menu
        const char* entry;               // NEXT on the menu's entry opens this
    };
    const Case cases[] = {
        {"the show's screen, NEXT once saved",
         kAfterShow,
         kShowFlow,
         "~SHOW_FINISHED",
         true,
         {N},
         kShowEntry},
        {"the practice's screen, its \"Main menu\"",
         kAfterPractice,
         kPracticeFlow,
         "~PRACTICE_AGAIN",
         false,
         {D, N},
         kPracticeEntry},
        {"the practice's screen, PREVIOUS",
         kAfterPractice,
         kPracticeFlow,
         "~PRACTICE_AGAIN",
         false,
         {P},
         kPracticeEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int left = -1;
        {
            ScreenHarness screen;
            screen.Answer(screen_tests::RecordedAnswers("mainmenu"));
            screen.Answer(c.answers);
            screen.Answer("Flow.GetCurrentFlow = " + std::to_string(c.flow));
            ASSERT_TRUE(screen.Start("main"));
            EXPECT_TRUE(screen.Shows(c.shown));
            if (c.saveEnds) {
                EXPECT_TRUE(Called(screen.Calls(), "FEMemoryCard.SaveProfilesAndOptions()"));
                screen.Call("gblMCOPComplete", {});
                screen.Run(2);
            }
            screen.ClearCalls();
            for (ScreenButton key : c.keys) {
                screen.Press(key);
            }
            EXPECT_TRUE(Called(screen.Calls(), kToMenu)) << "the screen went on to the main menu";
            EXPECT_TRUE(screen.Shows("~MAIN_MENU_TITLE"));
            EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
            left = FlowHeld(screen, c.flow);
        }
        EXPECT_EQ(left, c.flow) << "the flow the screen leaves for the menu";
        EXPECT_TRUE(Called(MenuNextIn(left), c.entry))
            << "the menu opens on the entry of the game just played";
    }
}

}  // namespace back_to_menu_screen_test
