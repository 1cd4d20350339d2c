// The appearance tables' checker, on the disc's own tables and on the
// mistakes that would shift the game's reading of later rows.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "appearance_check.h"

namespace {

using appearancetool::CheckTable;

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AppearanceCheck, TheDiscTablesAreSound) {
    for (const char* kind : {"skincolors", "partcolors", "presetoutfits", "bodyshapes"}) {
        const std::string text =
            Read(std::string(ENCORE_SOURCE_DIR) + "/content/data/char/" + kind + ".txt");
        ASSERT_FALSE(text.empty()) << kind;
        EXPECT_EQ(CheckTable(kind, text), std::vector<std::string>{}) << kind;
    }
}

TEST(AppearanceCheck, MistakesThatShiftRowsAreReported) {
    const std::string skinRow = "0 1 1 1 0 0 0 0 0 0\n";
    std::string sixSkins;
    for (int i = 0; i < 6; ++i) {
        sixSkins += skinRow;
    }
    const std::string outfitRow =
        "1 1 0 .5 .5 0 .5 .5 0 1 0 .5 .5 0 .5 .5 0 1 0 .5 .5 0 .5 .5 0 1 0 .5 .5 0 .5 .5 0\n";
    const struct {
        const char* kind;
        std::string text;
    } cases[] = {
        {"skincolors", sixSkins + "\n"},                          // blank line at the end
        {"skincolors", sixSkins.substr(0, sixSkins.size() - 1)},  // no final line feed
        {"skincolors", sixSkins + skinRow},                       // a seventh row
        {"skincolors", "0 1 1 1 0 0 0 0 0\n" + sixSkins.substr(skinRow.size())},  // 9 values
        {"skincolors", "0 1 1 red 0 0 0 0 0 0\n" + sixSkins.substr(skinRow.size())},
        {"partcolors", "2\n0 0 1 0 1 1 1 0 0 0 0 0 0 1 1 1 0 0 0 0 0 0\n"},  // count too high
        {"partcolors", "1 extra\n0 0 1 0 1 1 1 0 0 0 0 0 0 1 1 1 0 0 0 0 0 0\n"},
        {"presetoutfits", "0 2 0 0 0 0\n" + outfitRow},  // one outfit short
        {"presetoutfits", "0 1 0 0 0 0\n7" + outfitRow.substr(1)},
        {"presetoutfits", "0 1 0 0 0\n" + outfitRow},  // five counts
        {"wardrobe", sixSkins},
        {"bodyshapes", "0 0 1 1\n"},               // a scale short
        {"bodyshapes", "11 0 1 1 1\n"},            // no such character
        {"bodyshapes", "1 0 1 1 1\n1 0 1 1 1\n"},  // two rows of one character
        {"bodyshapes", "1 1.5 1 1 1\n"},           // shape past big
        {"bodyshapes", "1 0 1 0 1\n"},             // a flat axis
        {"bodyshapes", "1 0 1 1 nan\n"},
    };
    for (const auto& bad : cases) {
        EXPECT_FALSE(CheckTable(bad.kind, bad.text).empty()) << bad.kind << ": " << bad.text;
    }
    EXPECT_TRUE(CheckTable("presetoutfits", "0 1 0 0 0 0\n" + outfitRow).empty());
    EXPECT_TRUE(CheckTable("bodyshapes", "10 -1 0.5 2 1\n0 0.25 1 1.1 0.9\n").empty());
}

}  // namespace
