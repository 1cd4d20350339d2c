// The font rasteriser: it writes the error-screen font's committed glyph
// table again byte for byte, every time, and refuses what it cannot draw.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "exception_font_table.h"
#include "font_raster.h"

namespace {

// Runs the rasteriser on the default font and checks its results from the whole table down to
// single pixels. One test writes the table twice into separate strings, then compares the first
// with the committed text, read in binary mode so that nothing translates its line endings. The
// others call the rasteriser's parts directly: glyph boxes with their coverage, the reduction of
// 8-bit coverage to fewer levels, and the error texts. The tests share no state.
std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(FontRaster, RegeneratesTheCommittedErrorFontTable) {
    std::string first;
    std::string second;
    std::string error;
    ASSERT_TRUE(fontraster::WriteExceptionFontTable(fontraster::kDefaultFontFile, first, &error))
        << error << " (scripts/install-deps installs fonts-dejavu-core)";
    ASSERT_TRUE(fontraster::WriteExceptionFontTable(fontraster::kDefaultFontFile, second, &error))
        << error;
    EXPECT_EQ(first, second) << "the same bytes on every run";
    // The comparison below is a plain bool, so a failure prints the message and not two whole
    // tables.
    const std::string committed =
        ReadText(std::string(ENCORE_SOURCE_DIR) + "/src/core/shell/exception_font_glyphs.inc");
    // On a difference, `cmake --build build/default --target regenerate_exception_font`
    // writes the tool's table over the committed one, for review.
    EXPECT_TRUE(first == committed) << "the committed table is not what the tool writes";
}

TEST(FontRaster, GlyphBoxesAreTrimmedAndBlanksHaveNone) {
    std::vector<fontraster::Glyph> glyphs;
    std::string error;
    ASSERT_TRUE(
        fontraster::RasterGlyphs(fontraster::ExceptionFontSettings(fontraster::kDefaultFontFile),
                                 {0x20, 0x2E, 0x7C}, glyphs, &error))
        << error;
    // The glyphs are expected in the order their codes were asked for: space, full stop, bar. A
    // wrong count ends the test here, before the indexing below.
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs[0].width, 0) << "space";
    EXPECT_TRUE(glyphs[0].coverage.empty());
    // A blank has no pixels but must still move the pen.
    EXPECT_GT(glyphs[0].advance, 0);
    for (const fontraster::Glyph& glyph : {glyphs[1], glyphs[2]}) {
        SCOPED_TRACE(glyph.code);
        ASSERT_GT(glyph.width, 0);
        // Coverage is one value per pixel, row after row, so pixel (x, y) is at y * width + x.
        // This size check keeps the lookups below inside the vector.
        ASSERT_EQ(glyph.coverage.size(), static_cast<size_t>(glyph.width * glyph.height));
        // Each border row and column holds a covered pixel.
        auto at = [&](int x, int y) { return glyph.coverage[y * glyph.width + x]; };
        bool top = false, bottom = false, left = false, right = false;
        for (int x = 0; x < glyph.width; ++x) {
            top |= at(x, 0) != 0;
            bottom |= at(x, glyph.height - 1) != 0;
        }
        for (int y = 0; y < glyph.height; ++y) {
            left |= at(0, y) != 0;
            right |= at(glyph.width - 1, y) != 0;
        }
        EXPECT_TRUE(top && bottom && left && right);
        // With 16 levels a pixel holds 0 to 15.
        for (uint8_t value : glyph.coverage) {
            ASSERT_LT(value, 16);
        }
    }
    // The full stop sits on the baseline; the bar reaches below it.
    EXPECT_EQ(glyphs[1].y + glyphs[1].height, 13);
    EXPECT_GT(glyphs[2].y + glyphs[2].height, 13);
}

TEST(FontRaster, CoverageRoundsToTheNearestLevel) {
    struct Case {
        uint8_t value;
        int levels;
        uint8_t reduced;
    };
    // The expected values are value * (levels - 1) / 255, rounded to nearest. With 16 levels, 8
    // gives 0.47 and so 0, while 9 gives 0.53 and so 1; with 2 levels the step lies between 127
    // and 128.
    const Case cases[] = {
        {0, 16, 0},    {8, 16, 0},    {9, 16, 1},  {128, 16, 8}, {246, 16, 14},
        {247, 16, 15}, {255, 16, 15}, {127, 2, 0}, {128, 2, 1},  {255, 256, 255},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(fontraster::ReduceCoverage(test.value, test.levels), test.reduced)
            << int{test.value} << " in " << test.levels << " levels";
    }
}

TEST(FontRaster, RefusesAMissingFontOrGlyph) {
    std::vector<fontraster::Glyph> glyphs;
    std::string error;
    fontraster::RasterSettings settings =
        fontraster::ExceptionFontSettings("/nonexistent/font.ttf");
    EXPECT_FALSE(fontraster::RasterGlyphs(settings, {0x41}, glyphs, &error));
    EXPECT_NE(error.find("cannot open the font /nonexistent/font.ttf"), std::string::npos) << error;

    settings.fontFile = fontraster::kDefaultFontFile;
    // U+0041 can be drawn, so this shows that one missing glyph refuses the whole request.
    EXPECT_FALSE(fontraster::RasterGlyphs(settings, {0x41, 0x3042}, glyphs, &error));
    EXPECT_NE(error.find("has no glyph for U+3042"), std::string::npos) << error;

    // The font and the code are usable by now, which leaves the level count as the only reason to
    // refuse.
    settings.coverageLevels = 1;
    EXPECT_FALSE(fontraster::RasterGlyphs(settings, {0x41}, glyphs, &error));
    EXPECT_NE(error.find("coverage levels"), std::string::npos) << error;
}

}  // namespace
