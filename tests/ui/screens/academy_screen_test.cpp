// The choreography editor's set-up (A01): the song row steps through the
// song list's songs and the level row through levels 1 to 5, both wrapping;
// Start hands them to the editor's flow and the game. Below the rows, the
// song's choreographies for the number of dancers, each with its creator,
// five at most; a choreography is deleted by its place in that list.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace academy_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton U = ScreenButton::kUp;
constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton L = ScreenButton::kLeft;
constexpr ScreenButton R = ScreenButton::kRight;
constexpr ScreenButton N = ScreenButton::kNext;
constexpr ScreenButton B = ScreenButton::kPrevious;

// The set-up opened and its headers read (the keys wait for the read).
void Open(ScreenHarness& screen) {
    screen.Answer(screen_tests::RecordedAnswers("academy"));
    ASSERT_TRUE(screen.Start("main"));
    screen.Call("gblMCOPComplete", {});
    screen.Run(2);
}

std::string Flow(int editorType, int level, int song) {
    return "Flow.SetChoreographyFlow({choreographyEditorType: " + std::to_string(editorType) +
           ", choreoname: \"\", inEdition: true, level: " + std::to_string(level) +
           ", slotId: [0, 1], songId: " + std::to_string(song) + "})";
}

// The rows are song (0), level (1), dancers (2) and Start (3); each case's
// keys end on Start. The list's songs are 3, 5 and 8, the game's is 5.
TEST(AcademyScreen, SongAndLevelRowsBecomeTheEditorsSongAndLevel) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> keys;
        const char* songShown;
        const char* levelShown;
        std::string flow;
        const char* song;  // Game.SetSong's arguments
    };
    const Case cases[] = {
        {"as the screen opens: the game's song",
         {D, D, D},
         "~ITEM_SONG_5",
         "1",
         Flow(0, 1, 5),
         "Game.SetSong(5, false)"},
        {"the previous song",
         {L, D, D, D},
         "~ITEM_SONG_3",
         "1",
         Flow(0, 1, 3),
         "Game.SetSong(3, false)"},
        {"the songs wrap rightwards",
         {R, R, D, D, D},
         "~ITEM_SONG_3",
         "1",
         Flow(0, 1, 3),
         "Game.SetSong(3, false)"},
        {"level 3", {D, R, R, D, D}, "~ITEM_SONG_5", "3", Flow(0, 3, 5), "Game.SetSong(5, false)"},
        {"the levels wrap leftwards to 5",
         {D, L, D, D},
         "~ITEM_SONG_5",
         "5",
         Flow(0, 5, 5),
         "Game.SetSong(5, false)"},
        {"right from 5 to 1",
         {D, L, R, D, D},
         "~ITEM_SONG_5",
         "1",
         Flow(0, 1, 5),
         "Game.SetSong(5, false)"},
        {"two dancers at level 2",
         {D, R, D, R, D},
         "~ITEM_SONG_5",
         "2",
         Flow(1, 2, 5),
         "Game.SetSong(5, false)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        Open(screen);
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        EXPECT_TRUE(screen.Shows(c.songShown));
        EXPECT_TRUE(screen.Shows(c.levelShown));
        screen.ClearCalls();
        screen.Press(N);
        EXPECT_EQ(screen.CallsOf("Flow.SetChoreographyFlow"), std::vector<std::string>{c.flow});
        EXPECT_EQ(screen.CallsOf("Game.SetSong"), std::vector<std::string>{c.song});
        EXPECT_EQ(screen.CallsOf("Flow.SetCurrentFlow"),
                  std::vector<std::string>{"Flow.SetCurrentFlow(3)"});
        EXPECT_EQ(screen.CallsOf("Game.LaunchChoreographyEditor").size(), 1u);
        EXPECT_EQ(screen.CallsOf("Game.Launch()").size(), 1u);
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

// The list is the song's choreographies for the number of dancers, asked
// again as the song or the dancers change: "name  -  creator", five lines
// at most, a note when there are none and when the song has ten already
// (Start is then refused).
TEST(AcademyScreen, ListIsTheSongsChoreographiesForTheDancers) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> keys;
        int row;            // where the keys leave the cursor
        const char* query;  // the last GetChoreographies call
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
        bool starts;
    };
    const Case cases[] = {
        {"song 5, one dancer",
         {},
         0,
         "FEPersistentData.GetChoreographies(5, 1, 1)",
         {"HOP HOP  -  JAZZ", "SWAY  -  LOU"},
         {"~ACADEMY_NONE", "~ACADEMY_FULL"},
         true},
        {"song 3 has none",
         {L},
         0,
         "FEPersistentData.GetChoreographies(3, 1, 1)",
         {"~ACADEMY_NONE"},
         {"HOP HOP  -  JAZZ", "SWAY  -  LOU"},
         true},
        {"song 5 has none for two dancers",
         {D, D, R},
         2,
         "FEPersistentData.GetChoreographies(5, 2, 1)",
         {"~ACADEMY_NONE", "~ACADEMY_PLAYERS_2"},
         {"HOP HOP  -  JAZZ"},
         true},
        {"song 8 is full: its first five shown, no new one",
         {R},
         0,
         "FEPersistentData.GetChoreographies(8, 1, 1)",
         {"ONE  -  JAZZ", "FIVE  -  JAZZ", "~ACADEMY_FULL"},
         {"SIX  -  JAZZ", "HOP HOP  -  JAZZ"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        Open(screen);
        for (ScreenButton key : c.keys) {
            screen.Press(key);
        }
        const std::vector<std::string> queries =
            screen.CallsOf("FEPersistentData.GetChoreographies(");
        ASSERT_FALSE(queries.empty());
        EXPECT_EQ(queries.back(), c.query);
        for (const std::string& text : c.shown) {
            EXPECT_TRUE(screen.Shows(text)) << text;
        }
        for (const std::string& text : c.notShown) {
            EXPECT_FALSE(screen.Shows(text)) << text;
        }
        // Down to Start.
        for (int row = c.row; row < 3; ++row) {
            screen.Press(D);
        }
        screen.ClearCalls();
        screen.Press(N);
        EXPECT_EQ(screen.CallsOf("Game.Launch()").size(), c.starts ? 1u : 0u);
        EXPECT_EQ(screen.CallsOf("Flow.SetChoreographyFlow").size(), c.starts ? 1u : 0u);
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

// NEXT on a line asks first; NEXT again (a quarter second on) deletes the
// choreography at that place of the list, PREVIOUS keeps it. The keys do
// nothing until the headers are read.
TEST(AcademyScreen, ChoreographyIsDeletedByItsPlaceInTheList) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> toLine;
        ScreenButton answer;
        std::vector<std::string> deleted;
    };
    const Case cases[] = {
        {"the second line, deleted", {U}, N, {"FEMemoryCard.DeleteChoreography(1)"}},
        {"the first line, deleted", {U, U}, N, {"FEMemoryCard.DeleteChoreography(0)"}},
        {"the first line, down from Start",
         {D, D, D, D},
         N,
         {"FEMemoryCard.DeleteChoreography(0)"}},
        {"the second line, kept", {U}, B, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        Open(screen);
        for (ScreenButton key : c.toLine) {
            screen.Press(key);
        }
        screen.Press(N, 0, 10);
        EXPECT_TRUE(screen.Shows("~ACADEMY_DELETE_Q"));
        screen.Press(c.answer, 0, 10);
        EXPECT_EQ(screen.CallsOf("FEMemoryCard.DeleteChoreography"), c.deleted);
        EXPECT_TRUE(screen.CallsOf("Game.Launch").empty());
    }

    ScreenHarness screen;
    screen.Answer(screen_tests::RecordedAnswers("academy"));
    ASSERT_TRUE(screen.Start("main"));
    EXPECT_TRUE(screen.Shows("~ACADEMY_READING"));
    for (ScreenButton key : {U, N, N}) {
        screen.Press(key, 0, 10);
    }
    EXPECT_TRUE(screen.CallsOf("FEMemoryCard.DeleteChoreography").empty()) << "before the read";
    EXPECT_FALSE(screen.Shows("~ACADEMY_DELETE_Q"));
}

}  // namespace academy_screen_test
