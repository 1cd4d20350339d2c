// The dressing room (S04) over the player's profile: the style it shows for
// a part is the catalogue item of the texture variation the profile wears,
// the colour triangles and the swatch are looked up for that item (the skin
// rows for the skin), and a style chosen is the next or previous item's
// variation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_answers_files.h"
#include "support/screen/screen_harness.h"

namespace dressing_room_screen_test {

using support::ScreenButton;
using support::ScreenHarness;

constexpr ScreenButton D = ScreenButton::kDown;
constexpr ScreenButton L = ScreenButton::kLeft;
constexpr ScreenButton R = ScreenButton::kRight;

// A colour triangle of the recorded catalogue: its corners' red is R, R + 1
// and R + 2.
std::string Triangle(int r) {
    return "{b0: 0, b1: 0, b2: 0, g0: 0, g1: 0, g2: 0, r0: " + std::to_string(r) +
           ", r1: " + std::to_string(r + 1) + ", r2: " + std::to_string(r + 2) + "}";
}

struct Case {
    const char* name;
    std::vector<ScreenButton> keys;
    const char* part;   // the part's text
    const char* style;  // "worn / of", empty for the skin
    std::vector<std::string> pickers;
    std::string swatch;  // GetColorValueFromCoords's arguments
};

// The profile wears variation 2 of the top's three items (variations 0, 2
// and 5) and variation 1 of the legs' two (1 and 3); its skin row is
// roster character 2's.
const Case kCases[] = {
    {"the top, as the screen opens",
     {},
     "~DRESS_PART_0",
     "2 / 3",
     {"FECharacter.SetColorPickerColors(1, " + Triangle(23) + ")",
      "FECharacter.SetColorPickerColors(0, " + Triangle(20) + ")"},
     "{coord0: 0.500000, coord1: 0.500000, coord2: 0}, " + Triangle(20)},
    {"the legs",
     {R},
     "~DRESS_PART_1",
     "1 / 2",
     {"FECharacter.SetColorPickerColors(1, " + Triangle(43) + ")",
      "FECharacter.SetColorPickerColors(0, " + Triangle(40) + ")"},
     "{coord0: 0, coord1: 1, coord2: 0}, " + Triangle(40)},
    {"the skin, leftwards from the top",
     {L},
     "~DRESS_PART_4",
     "",
     {"FECharacter.SetColorPickerColors(0, " + Triangle(80) + ")"},
     "{coord0: 0.250000, coord1: 0.250000, coord2: 0.500000}, " + Triangle(80)},
};

TEST(DressingRoomScreen, StyleAndColoursAreThoseOfTheWornItem) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("dressingroom"));
        ASSERT_TRUE(screen.Start("main"));
        for (ScreenButton key : c.keys) {
            screen.ClearCalls();
            screen.Press(key);
        }
        EXPECT_TRUE(screen.Shows(c.part));
        if (c.style[0] != '\0') {
            EXPECT_TRUE(screen.Shows(c.style)) << "style shown";
        }
        EXPECT_EQ(screen.CallsOf("FECharacter.SetColorPickerColors"), c.pickers);
        EXPECT_EQ(
            screen.CallsOf("FECharacter.GetColorValueFromCoords"),
            std::vector<std::string>{"FECharacter.GetColorValueFromCoords(" + c.swatch + ")"});
        EXPECT_TRUE(screen.Problems().empty()) << screen.Problems().front();
    }
}

// Add3DTexture(slot, part, variation): the style row steps from the worn
// item to the next or previous one of the part.
TEST(DressingRoomScreen, StyleRowDressesTheNextOrPreviousItem) {
    struct Step {
        const char* name;
        std::vector<ScreenButton> keys;
        const char* dressed;
    };
    const Step steps[] = {
        {"the top's next item", {D, R}, "FECharacter.Add3DTexture(1, 0, 5)"},
        {"the top's previous item", {D, L}, "FECharacter.Add3DTexture(1, 0, 0)"},
        {"the legs' next item", {R, D, R}, "FECharacter.Add3DTexture(1, 1, 3)"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ScreenHarness screen;
        screen.Answer(screen_tests::RecordedAnswers("dressingroom"));
        ASSERT_TRUE(screen.Start("main"));
        for (ScreenButton key : step.keys) {
            screen.Press(key);
        }
        EXPECT_EQ(screen.CallsOf("FECharacter.Add3DTexture"),
                  std::vector<std::string>{step.dressed});
        EXPECT_EQ(screen.CallsOf("FECharacter.Set3DCharacter").back(),
                  "FECharacter.Set3DCharacter(1)");
    }
}

}  // namespace dressing_room_screen_test
