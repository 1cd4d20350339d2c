// The pause menu (P01) over a paused free-play round: its three answers.
// NEXT on "Resume" returns to the game, on "Restart" restarts the round,
// and on "Quit" asks once more with "No" first; "Yes" ends the game. Each
// drops the game's pause first. PREVIOUS resumes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace pause_menu_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton U = ScreenButton::kUp;
constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton N = ScreenButton::kNext;
constexpr ScreenButton P = ScreenButton::kPrevious;

TEST(PauseMenuScreen, ItsThreeAnswers) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> keys;
        std::vector<std::string> overlay;  // the FEOverlay calls made
    };
    const Case cases[] = {
        {"resume", {N}, {"FEOverlay.PauseExiting(true)", "FEOverlay.ReturnToGame()"}},
        {"PREVIOUS resumes", {P}, {"FEOverlay.PauseExiting(true)", "FEOverlay.ReturnToGame()"}},
        {"restart", {D, N}, {"FEOverlay.PauseExiting(true)", "FEOverlay.RestartGame()"}},
        {"quit asks first, No first", {D, D, N, N}, {}},
        {"quit, Yes", {D, D, N, U, N}, {"FEOverlay.PauseExiting(true)", "FEOverlay.ExitGame()"}},
        {"the entries wrap upwards to quit; PREVIOUS answers No", {U, N, P}, {}},
        {"No, then resume",
         {D, D, N, N, U, U, N},
         {"FEOverlay.PauseExiting(true)", "FEOverlay.ReturnToGame()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("pausemenu"));
        ASSERT_TRUE(screen.Start("mainoverlay"));
        screen.Call("gblGotoScreen", {"screens/p01_starshowpausemenu/p01_starshowpausemenu"});
        screen.Run(4);
        EXPECT_TRUE(screen.Shows("~PAUSE_RESTART"));
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        std::vector<std::string> overlay;
        for (const std::string& call : screen.CallsOf("FEOverlay.")) {
            if (call != "FEOverlay.GetPauseController()") {
                overlay.push_back(call);
            }
        }
        EXPECT_EQ(overlay, c.overlay);
        EXPECT_TRUE(screen.CallsOf("Game.").empty()) << "the show's entries are not the round's";
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

}  // namespace pause_menu_screen_test
