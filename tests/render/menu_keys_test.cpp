// The key scripts a developer gives the menu scenes (renderscene --keys):
// the taps they become, and the lines that are refused with their number.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_driver.h"
#include "menu_scenes.h"

namespace {

// A count repeats its key and a missing count means one tap, so "down 3" gives three entries.
// Blank lines, leading spaces and everything from # to the end of a line add nothing.
TEST(MenuKeys, ScriptsBecomeTapsInOrder) {
    std::vector<int> taps;
    std::string error;
    ASSERT_TRUE(renderscene::ParseMenuKeys("# walk to the colour\ndown 3\n\n  a  # open it\nplus\n",
                                           &taps, &error))
        << error;
    const std::vector<int> expected = {menudriver::kPadDown, menudriver::kPadDown,
                                       menudriver::kPadDown, menudriver::kButtonA,
                                       menudriver::kButtonPlus};
    EXPECT_EQ(taps, expected);
    // The vector still holds five taps here, so an empty result shows that parsing replaces the
    // old contents rather than appending.
    ASSERT_TRUE(renderscene::ParseMenuKeys("", &taps, &error));
    EXPECT_TRUE(taps.empty());
}

TEST(MenuKeys, MalformedLinesAreRefusedWithTheirNumber) {
    struct tCase {
        const char* script;
        const char* reason;
    };
    const tCase cases[] = {
        {"down\nsideways\n", "line 2: no key named"},
        {"down 0\n", "line 1: the count"},
        {"down -2\n", "line 1: the count"},
        {"down 3x\n", "line 1: the count"},
        {"down 5000\n", "line 1: the count"},
        {"down 2 3\n", "line 1: more than a key and a count"},
        {"down 4000\nup 100\n", "line 2: more than 4096 taps"},
    };
    for (const tCase& c : cases) {
        // A tap that none of the scripts contains makes any partial write on failure visible.
        std::vector<int> taps = {menudriver::kButtonB};
        std::string error;
        EXPECT_FALSE(renderscene::ParseMenuKeys(c.script, &taps, &error)) << c.script;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.script << ": " << error;
        EXPECT_EQ(taps, std::vector<int>{menudriver::kButtonB}) << "left as it was";
    }
}

}  // namespace
