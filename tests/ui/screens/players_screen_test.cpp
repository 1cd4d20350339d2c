// The players' screen (s_characterselection) in free play: the level and
// stage rows chosen with the first remote become the game's difficulty
// level and stage when NEXT starts the game, and the rows show the choice.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace players_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton L = ScreenButton::kLeft;
constexpr ScreenButton R = ScreenButton::kRight;

struct Case {
    const char* name;
    // From player 1's row; NEXT follows.
    std::vector<ScreenButton> keys;
    const char* level;  // Game.SetDifficultyLevel's argument
    const char* stage;  // Game.SetStage's argument
    const char* levelShown;
    const char* stageShown;
};

// The song's prebuilt levels are 1 and 3 (the back end lists 3 first); the
// disc's stages are the dance floor (0), the disco (3) and the arena (2).
const Case kCases[] = {
    {"as the screen opens", {}, "1", "0", "1", "~STAGE_0"},
    {"second level, second stage", {D, D, R, D, R}, "3", "3", "3", "~STAGE_3"},
    {"third stage", {D, D, D, R, R}, "1", "2", "1", "~STAGE_2"},
    {"the stages wrap leftwards", {D, D, D, L}, "1", "2", "1", "~STAGE_2"},
    {"round the stages to the first", {D, D, D, R, R, R}, "1", "0", "1", "~STAGE_0"},
    {"the levels wrap back to the first", {D, D, R, R, R, D, R}, "1", "3", "1", "~STAGE_3"},
};

TEST(PlayersScreen, LevelAndStageRowsBecomeTheGamesLevelAndStage) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("players"));
        ASSERT_TRUE(screen.Start("main"));
        EXPECT_TRUE(screen.Shows("JAZZ")) << "player 1's profile";
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        EXPECT_TRUE(screen.Shows(c.levelShown));
        EXPECT_TRUE(screen.Shows(c.stageShown));
        screen.ClearCalls();
        screen.Press(ScreenButton::kNext);
        const std::vector<std::string> game = screen.CallsOf("Game.");
        const std::vector<std::string> expected = {
            "Game.SetGameMode(1, 0, 0, 0, 0, 0, 0)",
            "Game.SetPlayerCharacter(0, 0, -1)",
            std::string("Game.SetDifficultyLevel(") + c.level + ")",
            std::string("Game.SetStage(") + c.stage + ")",
            "Game.SetDemoStatus(1, 1)",
            "Game.StartGame()",
        };
        EXPECT_EQ(game, expected);
        EXPECT_EQ(screen.CallsOf("Flow."), std::vector<std::string>{"Flow.SetCurrentFlow(4)"});
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

// A player's own choreography is chosen after the prebuilt levels, shown by
// its name; the game starts only once the storage has read it.
TEST(PlayersScreen, OwnChoreographyStartsOnceRead) {
    ScreenHarness screen;
    screen.Answer(screen_tests::RecordedAnswers("players"));
    ASSERT_TRUE(screen.Start("main"));
    for (ScreenButton key : {D, D, L}) {
        screen.Press(key);
    }
    EXPECT_TRUE(screen.Shows("HOP HOP"));
    screen.ClearCalls();
    screen.Press(ScreenButton::kNext);
    EXPECT_EQ(screen.CallsOf("Game.SetDifficultyLevel"),
              std::vector<std::string>{"Game.SetDifficultyLevel(2)"});
    EXPECT_EQ(screen.CallsOf("FEMemoryCard.LoadChoreography").size(), 1u);
    EXPECT_TRUE(screen.CallsOf("Game.StartGame").empty()) << "started before the read ended";
    screen.Call("gblMCOPComplete", {});
    screen.Run(2);
    EXPECT_EQ(screen.CallsOf("Game.StartGame").size(), 1u);
}

// The choice's place among the query's results is what the storage reads:
// the player's own is the third result here. The screen once stored the
// place under the member "levelCount" of its list instead of at the
// choice's index, so the first result (a prebuilt level) was read.
TEST(PlayersScreen, OwnChoreographyIsReadByItsPlaceAmongTheResults) {
    ScreenHarness screen;
    screen.Answer(screen_tests::RecordedAnswers("players"));
    ASSERT_TRUE(screen.Start("main"));
    for (ScreenButton key : {D, D, L}) {
        screen.Press(key);
    }
    screen.Press(ScreenButton::kNext);
    EXPECT_EQ(screen.CallsOf("FEMemoryCard.LoadChoreography("),
              std::vector<std::string>{"FEMemoryCard.LoadChoreography(2)"});
}

}  // namespace players_screen_test
