// The menus' shared name entry (content/ui/lib/nameentry.inc) as the end of
// a choreography edit opens it from Save: the letters typed with the d-pad
// and NEXT, PREVIOUS deleting, PLUS keeping the name, which becomes the
// recording's name in the choreography flow handed to the save.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace name_entry_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton R = ScreenButton::kRight;
constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton N = ScreenButton::kNext;
constexpr ScreenButton B = ScreenButton::kPrevious;
constexpr ScreenButton PLUS = ScreenButton::kStart;

TEST(NameEntryScreen, TypedNameIsTheSavedChoreographysName) {
    struct Case {
        const char* name;
        std::vector<ScreenButton> keys;  // after NEXT on Save
        const char* shownBeforeKeeping;
        const char* kept;
    };
    const Case cases[] = {
        {"A, B and E", {N, R, N, R, R, R, N}, "ABE", "ABE"},
        {"B deletes the last letter", {N, R, N, B, R, R, R, N}, "AE", "AE"},
        {"a row down: N", {D, N}, "N", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("endchoreography"));
        ASSERT_TRUE(screen.Start("mainoverlay"));
        screen.Call("gblGotoScreen", {"screens/cs06_endchoreography/cs06_endchoreography"});
        screen.Run(4);
        screen.Press(N, 0, 10);  // Save opens the entry
        for (ScreenButton key : c.keys) {
            screen.Press(key, 0, 10);
        }
        EXPECT_TRUE(screen.Shows(std::string(c.shownBeforeKeeping) + "_"))
            << "the name as typed, with the cursor";
        EXPECT_TRUE(screen.CallsOf("FEPersistentData.SaveNewChoreography").empty());
        screen.Press(PLUS, 0, 10);
        EXPECT_EQ(screen.CallsOf("Flow.SetChoreographyFlow"),
                  std::vector<std::string>{
                      std::string("Flow.SetChoreographyFlow({choreoname: \"") + c.kept +
                      "\", inEdition: true, level: 2, nbPlayer: 1, songId: 3})"});
        EXPECT_EQ(screen.CallsOf("FEPersistentData.SaveNewChoreography").size(), 1u);
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

// A name the song already has for that many dancers is refused: the save
// answers false, the screen says so and the entry comes back with the name
// as typed, and the name kept next goes to the save in turn.
TEST(NameEntryScreen, ANameAlreadyUsedIsRefusedAndAskedAgain) {
    ScreenHarness screen;
    screen.Answer(screen_tests::RecordedAnswers("endchoreography"));
    screen.Answer("FEPersistentData.SaveNewChoreography = false\n");
    ASSERT_TRUE(screen.Start("mainoverlay"));
    screen.Call("gblGotoScreen", {"screens/cs06_endchoreography/cs06_endchoreography"});
    screen.Run(4);
    screen.Press(N, 0, 10);               // Save opens the entry
    for (ScreenButton key : {N, R, N}) {  // "AB"
        screen.Press(key, 0, 10);
    }
    screen.Press(PLUS, 0, 10);
    EXPECT_EQ(screen.CallsOf("FEPersistentData.SaveNewChoreography").size(), 1u);
    EXPECT_TRUE(screen.Shows("~CS06_NAME_USED")) << "the refusal is shown";
    EXPECT_FALSE(screen.Shows("~CS06_SAVING"));
    EXPECT_TRUE(screen.Shows("AB_")) << "the entry is back with the name as typed";

    screen.ClearCalls();
    screen.Answer("FEPersistentData.SaveNewChoreography = true\n");
    screen.Press(B, 0, 10);  // "A"
    screen.Press(PLUS, 0, 10);
    EXPECT_EQ(screen.CallsOf("Flow.SetChoreographyFlow"),
              std::vector<std::string>{"Flow.SetChoreographyFlow({choreoname: \"A\", inEdition: "
                                       "true, level: 2, nbPlayer: 1, songId: 3})"});
    EXPECT_EQ(screen.CallsOf("FEPersistentData.SaveNewChoreography").size(), 1u);
    EXPECT_TRUE(screen.Shows("~CS06_SAVING"));
    EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
}

}  // namespace name_entry_screen_test
