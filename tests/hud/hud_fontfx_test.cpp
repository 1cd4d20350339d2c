// The HUD's text renderer: digit metrics, widths, alignment, the pass order
// of shadow, outline and fill, and empty glyph slots. Fonts are built in
// code; the disc's two HUD fonts are written from their recipes.

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "font_source.h"
#include "hud/FontFx.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"
#include "support/font_fixture.h"

namespace hudtest {
namespace {

// Codes 32-126: 6 × 10 glyphs advancing 8; 'A' has an x offset of 1; the
// digits' y offsets run 0..9 and '1' advances 4.
std::vector<uint8_t> TestFontImage(bool digits = true) {
    support::FontFixture fixture;
    fixture.AddRun(32, 126, 6, 10, 8);
    // Three groups of glyphs depart from the uniform run so that the tests can tell ink offset,
    // advance and cell width apart: 'A' starts one unit in, '1' and ':' are narrow, and each digit
    // sits at its own height.
    for (tFontGlyph& g : fixture.glyphs) {
        if (g.code == 'A') {
            g.xOffset = 1;
        }
        if (g.code >= '0' && g.code <= '9') {
            g.yOffset = static_cast<int8_t>(g.code - '0');
            g.advance = g.code == '1' ? 4 : 8;
        }
        if (g.code == ':') {
            g.advance = 3;
        }
    }
    if (!digits) {
        // Erasing every code from '0' upwards drops the letters along with the digits, which
        // leaves only codes 32 to 47.
        std::erase_if(fixture.glyphs, [](const tFontGlyph& g) { return g.code >= '0'; });
    }
    return fixture.Image();
}

// Fonts link on a machine (their tables come from the engine heap).
class HudText : public HudTest {
protected:
    // The image is built outside the callback, so its bytes outlive the font that is constructed
    // from a pointer to them. calcFixedWidth runs before the body, so tests that use the
    // fixed-width flags find the digit metrics ready.
    void WithFont(const std::function<void(cFontFx&)>& body) {
        const std::vector<uint8_t> image = TestFontImage();
        support::RunWithEngineHeap([&] {
            cFontFx font("test", reinterpret_cast<const char*>(image.data()),
                         static_cast<int>(image.size()), 0);
            font.calcFixedWidth();
            body(font);
        });
    }
    // The reference points into graphics.texts and dies when that is cleared, so a test that draws
    // twice must clear first and then call this again.
    const tTextList& OnlyList() {
        EXPECT_EQ(graphics.texts.size(), 1u);
        return graphics.texts.back();
    }
};

TEST_F(HudText, DigitMeans) {
    WithFont([&](cFontFx& font) {
        // Mean advance (9 × 8 + 4) / 10 = 7.6.
        EXPECT_FLOAT_EQ(font.mFixedWidth, 7.0f);  // floor(0.95 × 7.6 + 0.7)
        EXPECT_FLOAT_EQ(font.mDigitWidth, 8.0f);  // floor(0.7 + 7.6)
        // The digits' y offsets 0 to 9 sum to 45, and 45 / 10 = 4.5. The vertical alignment test
        // builds on this value.
        EXPECT_FLOAT_EQ(font.mAvgOffsetY, 4.5f);
        EXPECT_FLOAT_EQ(font.mAvgHeight, 10.0f);
        EXPECT_EQ(font.mCharSize, 1);

        // With no digits there is nothing to average, and both widths must come out as zero rather
        // than as the result of a division by zero.
        const std::vector<uint8_t> bare = TestFontImage(false);
        cFontFx noDigits("bare", reinterpret_cast<const char*>(bare.data()),
                         static_cast<int>(bare.size()), 0);
        noDigits.calcFixedWidth();
        EXPECT_EQ(noDigits.mFixedWidth, 0.0f);
        EXPECT_EQ(noDigits.mDigitWidth, 0.0f);
    });
}

TEST_F(HudText, WidthsRunFromInkEdgeToInkEdge) {
    WithFont([&](cFontFx& font) {
        font.m_Scale = t2Vector(2.0f, 1.0f);
        // Neither the x offset of 1 nor the advance of 8 counts for a lone glyph: 6 × 2 = 12.
        EXPECT_FLOAT_EQ(font.getStrWidth("A", 0), 12.0f);  // one glyph: width × scale.x
        // (8 − 1) + 8 + 8 + (0 + 6 − 8) = 21 units.
        EXPECT_FLOAT_EQ(font.getStrWidth("AAB", 0), 42.0f);
        EXPECT_FLOAT_EQ(font.getStrWidth("A\x01", 0), 12.0f);  // no glyph, no width
        // Fixed cells count in full, without trimming to the ink, and the narrow advance of '1' is
        // ignored: 2 cells × 8 × 2 = 32.
        EXPECT_FLOAT_EQ(font.getStrWidth("11", cFontFx::kFixedDigits), 32.0f);
        // Three cells of mDigitWidth, 3 × 8 × 2 = 48. Cells of mFixedWidth would give 42 and the
        // ink-edge rule 44, so the expected value separates all three.
        EXPECT_FLOAT_EQ(font.getStrWidth("abc", cFontFx::kFixedAll), 48.0f);
        EXPECT_FLOAT_EQ(font.getStrWidth(nullptr, 0), 0.0f);
        // A character size of 2 makes the same pointer read as 16-bit units, and the width must
        // match that of the byte string above.
        font.mCharSize = 2;
        EXPECT_FLOAT_EQ(font.getStrWidth(reinterpret_cast<const char*>(u"AAB"), 0), 42.0f);
    });
}

TEST_F(HudText, EmptyStringQueuesNothing) {
    WithFont([&](cFontFx& font) {
        const t2Vector size = font.drawString2D(t2Vector(5, 5), "", cFontFx::tStyle{}, 0.0f);
        EXPECT_EQ(size.x, 0.0f);
        EXPECT_EQ(size.y, 0.0f);
        EXPECT_TRUE(graphics.texts.empty());
    });
}

TEST_F(HudText, ShadowThenFourOutlinesThenFill) {
    WithFont([&](cFontFx& font) {
        font.m_ShadowOffset = t2Vector(2.0f, 3.0f);
        // tARGB takes alpha first, so this is opaque blue and the outline colour below is opaque
        // red. Distinct colours let the checks tell the passes apart.
        font.m_ShadowColour = tARGB(1.0f, 0.0f, 0.0f, 1.0f);
        font.mOutlineColour = tARGB(1.0f, 1.0f, 0.0f, 0.0f);
        font.mOutlineWidth = 1.5f;
        font.m_Colour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
        cFontFx::tStyle style;
        style.mFlags = cFontFx::kShadow | cFontFx::kOutline;
        font.drawString2D(t2Vector(100, 50), "AB", style, 0.0f);
        const tTextList& list = OnlyList();
        // Quads are grouped by character, not by pass: 2 characters × 6 quads × 4 corners. Within
        // a character quad 0 is the shadow, 1 to 4 are the outlines and 5 is the fill, drawn last
        // so that it lies on top.
        ASSERT_EQ(list.corners.size(), 2u * 6u * 4u);
        // The fill quad of 'A': x offset 1, 6 × 10.
        const tHudTextVertex* fill = &list.corners[5 * 4];
        EXPECT_FLOAT_EQ(fill[0].x, 101.0f);
        EXPECT_FLOAT_EQ(fill[0].y, 50.0f);
        EXPECT_FLOAT_EQ(fill[2].x, 107.0f);
        EXPECT_FLOAT_EQ(fill[2].y, 60.0f);
        EXPECT_EQ(fill[0].r, 255);
        const tHudTextVertex* shadow = &list.corners[0];
        EXPECT_FLOAT_EQ(shadow[0].x, 103.0f);
        EXPECT_FLOAT_EQ(shadow[0].y, 53.0f);
        EXPECT_EQ(shadow[0].b, 255);
        // The outline is four copies of the glyph shifted diagonally by the outline width, and the
        // order of the signs is part of what is checked.
        const float outline[4][2] = {{-1.5f, -1.5f}, {-1.5f, 1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}};
        for (int p = 0; p < 4; ++p) {
            const tHudTextVertex& v = list.corners[static_cast<size_t>(4 * (1 + p))];
            EXPECT_FLOAT_EQ(v.x, 101.0f + outline[p][0]);
            EXPECT_FLOAT_EQ(v.y, 50.0f + outline[p][1]);
            EXPECT_EQ(v.r, 255);
            EXPECT_EQ(v.g, 0);
        }
        // Corner order top-left, top-right, bottom-right, bottom-left, with the
        // texel insets.
        EXPECT_FLOAT_EQ(fill[1].x, 107.0f);
        EXPECT_FLOAT_EQ(fill[3].y, 60.0f);
        // The insets are 0.5 texel on the left, 0.4 on the right and 0.45 at top and bottom,
        // divided by 16 to give texture coordinates. The right edge is thus 6 − 0.4 = 5.6.
        EXPECT_FLOAT_EQ(fill[0].u, 0.5f / 16.0f);
        EXPECT_FLOAT_EQ(fill[0].v, 0.45f / 16.0f);
        EXPECT_FLOAT_EQ(fill[2].u, 5.6f / 16.0f);
        EXPECT_FLOAT_EQ(fill[2].v, 9.55f / 16.0f);
        // 'B' follows at 100 + 8.
        EXPECT_FLOAT_EQ(list.corners[(6 + 5) * 4].x, 108.0f);
    });
}

TEST_F(HudText, FadeScalesOutlineAlphaByTheFillAlphaTwice) {
    WithFont([&](cFontFx& font) {
        font.m_Colour = tARGB(0.5f, 1.0f, 1.0f, 1.0f);
        font.mOutlineColour = tARGB(1.0f, 0.0f, 0.0f, 0.0f);
        cFontFx::tStyle style;
        style.mFlags = cFontFx::kOutline | cFontFx::kFadeWithFill;
        font.drawString2D(t2Vector(0, 0), "A", style, 0.0f);
        const tTextList& list = OnlyList();
        // The fill alpha of 0.5 is applied twice, and 63.75 is cut to 63, not rounded.
        EXPECT_EQ(list.corners[0].a, 63);    // 255 × 0.25
        // Corner 16 is the first one after the four outline quads, where the fill begins.
        EXPECT_EQ(list.corners[16].a, 127);  // the fill keeps 0.5
        graphics.texts.clear();
        style.mFlags = cFontFx::kOutline;
        font.drawString2D(t2Vector(0, 0), "A", style, 0.0f);
        EXPECT_EQ(OnlyList().corners[0].a, 255);
    });
}

TEST_F(HudText, MissingCharacterLeavesADegenerateSlotAndDoesNotMove) {
    WithFont([&](cFontFx& font) {
        cFontFx::tStyle style;
        style.mFlags = cFontFx::kOutline;
        // The literal is split because a hex escape takes in every hex digit that follows, so the
        // second 'A' would otherwise become part of the escape.
        font.drawString2D(t2Vector(10, 10),
                          "A\x01"
                          "A",
                          style, 0.0f);
        const tTextList& list = OnlyList();
        // Three characters × 5 quads (four outlines and the fill) × 4 corners: the missing
        // character still takes its 20 corners, so character i begins at 20 × i.
        ASSERT_EQ(list.corners.size(), 3u * 5u * 4u);
        for (int i = 0; i < 20; ++i) {
            const tHudTextVertex& v = list.corners[static_cast<size_t>(20 + i)];
            EXPECT_EQ(v.x, 0.0f);
            EXPECT_EQ(v.y, 0.0f);
            EXPECT_EQ(v.a, 0);
            EXPECT_EQ(v.u, 0.0f);
        }
        // The second 'A' sits one advance after the first.
        EXPECT_FLOAT_EQ(list.corners[40 + 16].x, 10.0f + 8.0f + 1.0f);
    });
}

TEST_F(HudText, AlignmentAndTheReturnedBox) {
    WithFont([&](cFontFx& font) {
        cFontFx::tStyle style;
        style.mHAlign = 1;
        style.mVAlign = 5;
        const t2Vector size = font.drawString2D(t2Vector(100, 100), "AB", style, 0.0f);
        // Width (8 − 1) + 8 + (0 + 6 − 8) = 13; middle of the digits 4.5 + 5.
        const tTextList& list = OnlyList();
        // Centring moves the pen back by half the width, 100 − 6.5 = 93.5, and the x offset of 'A'
        // then puts its ink at 94.5.
        EXPECT_FLOAT_EQ(list.corners[0].x, 100.0f - 6.5f + 1.0f);
        EXPECT_FLOAT_EQ(list.corners[0].y, 100.0f - 9.5f);
        // The box spans the given position and the fill quads.
        EXPECT_FLOAT_EQ(size.x, 13.0f);
        // The fill quads run from 90.5 to 100.5, and the given y of 100 lies inside that span, so
        // it adds nothing to the height.
        EXPECT_FLOAT_EQ(size.y, 10.0f);

        graphics.texts.clear();
        style.mHAlign = 2;
        style.mVAlign = 6;
        font.drawString2D(t2Vector(100, 100), "B", style, 0.0f);
        EXPECT_FLOAT_EQ(OnlyList().corners[2].x, 100.0f);  // the ink ends at the position
        // The bottom of the average digit is its offset plus its height, 4.5 + 10 = 14.5, and that
        // line is placed on the given y, even for a letter.
        EXPECT_FLOAT_EQ(OnlyList().corners[0].y, 100.0f - 14.5f);
    });
}

TEST_F(HudText, DigitCellsKeepTheColonsOwnAdvance) {
    WithFont([&](cFontFx& font) {
        cFontFx::tStyle style;
        style.mFlags = cFontFx::kFixedDigits;
        font.drawString2D(t2Vector(0, 0), "11:1", style, 0.0f);
        const tTextList& list = OnlyList();
        // Digit cells are 8 wide, glyphs squeezed to 6 and centred in them; the
        // colon advances 3.
        const float left[4] = {1.0f, 9.0f, 16.0f, 20.0f};
        // Without shadow or outline each character has a single quad, so corner 4 × i is the top
        // left of character i. The pen goes 0, 8, 16, 19, and each digit is inset by (8 − 6) / 2 =
        // 1.
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(list.corners[static_cast<size_t>(4 * i)].x, left[i]) << i;
        }
    });
}

TEST(HudDiscFonts, BothFontsCarryDigitsSignsAndTheMissingGlyph) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ENCORE_CONTENT_DIR) / "data/fonts";
    for (const char* name : {"_VandelText.gfn.txt", "_VandelHud.gfn.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(folder / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string recipe = text.str();
        std::vector<uint8_t> image;
        std::string why;
        // A recipe that fails to build ends the whole test here, with the writer's reason printed.
        ASSERT_TRUE(mkdisc::WriteFontFromSource(std::vector<uint8_t>(recipe.begin(), recipe.end()),
                                                folder, name, image, &why))
            << why;
        support::RunWithEngineHeap([&] {
            cFontFx font(name, reinterpret_cast<const char*>(image.data()),
                         static_cast<int>(image.size()), 0);
            for (const uint32_t code : {uint32_t{'-'}, uint32_t{'%'}, uint32_t{172}}) {
                const tFontGlyph* glyph = font.FindGlyph(code);
                // Inside the lambda a failed assertion leaves only the lambda, so the loop still
                // goes on to the next font.
                ASSERT_NE(glyph, nullptr) << code;
                // A non-null result alone would not show that this very code was found, so the
                // glyph's own code is compared too.
                EXPECT_EQ(glyph->code, code);
            }
            for (uint32_t code = '0'; code <= '9'; ++code) {
                const tFontGlyph* glyph = font.FindGlyph(code);
                ASSERT_NE(glyph, nullptr) << code;
                EXPECT_EQ(glyph->code, code);
                EXPECT_GT(glyph->width, 0);
            }
            font.calcFixedWidth();
            // A font without digits would give zero here, as the bare font in DigitMeans does.
            EXPECT_GT(font.mDigitWidth, 0.0f);
        });
    }
}

}  // namespace
}  // namespace hudtest
