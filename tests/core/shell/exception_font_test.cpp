// The built-in font image and the error-screen font: layout and coverage of
// the image, lookup, palette, measuring and drawing.

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/shell/exception_font.h"
#include "core/shell/exception_font_image.h"
#include "core/shell/exception_strings.h"
#include "host/gx.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

namespace img = exception_font_image;

const unsigned char* Image() {
    return reinterpret_cast<const unsigned char*>(kExceptionFontData);
}

uint32_t Read16(uint32_t at) {
    return uint32_t{Image()[at]} << 8 | Image()[at + 1];
}

uint32_t Read32(uint32_t at) {
    return Read16(at) << 16 | Read16(at + 2);
}

TEST(ExceptionFontImageTest, HeaderAndTextureElementAreWhereTheReaderLooks) {
    EXPECT_EQ(std::string(kExceptionFontData, 4), "FntG");
    EXPECT_EQ(Read16(10), 192u);
    EXPECT_EQ(Image()[16], 0);
    EXPECT_EQ(Image()[17], 0);
    EXPECT_EQ(Read32(20), 128u);
    EXPECT_EQ(Read32(48), 2928u);
    const uint32_t shape = 2928;
    EXPECT_EQ(Read32(shape) >> 24, 24u);        // 4-bit palette indices
    EXPECT_NE(Read32(shape) & (1u << 14), 0u);  // tiled
    EXPECT_EQ(Read32(shape + 4), 0u);           // the only element
    EXPECT_EQ(Read32(shape + 8), 32u);          // texels after the header
    EXPECT_EQ(Read32(shape + 12), 256u * 144 / 2);
    EXPECT_EQ(Read32(shape + 24), 256u);
    EXPECT_EQ(Read32(shape + 28), 144u);
    EXPECT_LE(shape + 32 + 256 * 144 / 2, img::kSize);
}

TEST(ExceptionFontImageTest, GlyphsCoverTheLatinRangesAndTheTrademarkSignInOrder) {
    std::vector<uint32_t> expected;
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        expected.push_back(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        expected.push_back(c);
    expected.push_back(0x2122);
    ASSERT_EQ(expected.size(), 192u);
    for (uint32_t i = 0; i < 192; ++i) {
        const uint32_t record = 128 + i * 12;
        EXPECT_EQ(Read16(record), expected[i]) << i;
        // Every box lies inside the texture.
        const uint32_t w = Image()[record + 2];
        const uint32_t h = Image()[record + 3];
        EXPECT_LE(Read16(record + 4) + w, 256u) << i;
        EXPECT_LE(Read16(record + 6) + h, 144u) << i;
        EXPECT_GT(static_cast<int8_t>(Image()[record + 8]), 0) << i;
    }
}

TEST(ExceptionFontImageTest, EveryCharacterOfTheMessagesHasAGlyph) {
    cExceptionFont font;
    // Loading builds the texture, which takes the console's cache calls.
    support::RunOnMachine([&] { font.LoadFont(); });
    for (int row = 0; row < kExceptionLanguageRows; ++row) {
        for (int column = 0; column < kExceptionMessageColumns; ++column) {
            for (const char16_t* unit = kExceptionString[row][column]; *unit != 0; ++unit) {
                if (*unit != u'\n') {
                    EXPECT_NE(font.FindChar(*unit), nullptr)
                        << "row " << row << " column " << column << " code " << int{*unit};
                }
            }
        }
    }
}

class ExceptionFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        support::RunOnMachine([&] { font_.LoadFont(); });
    }
    cExceptionFont font_;
};

TEST_F(ExceptionFontTest, LinkingReadsTheGlyphRunAndTheLineHeight) {
    EXPECT_EQ(font_.GetGlyphCount(), 192);
    EXPECT_EQ(font_.GetLineHeight(), 16);
    EXPECT_EQ(font_.GetTextureWidth(), 256u);
    EXPECT_EQ(font_.GetTextureHeight(), 144u);
}

TEST_F(ExceptionFontTest, FindCharLooksUpBothRunsAndMissesTheGaps) {
    struct Case {
        int code;
        bool found;
    };
    for (const Case c :
         {Case{0x1F, false}, Case{0x20, true}, Case{'A', true}, Case{0x7E, true}, Case{0x7F, false},
          Case{0x80, false}, Case{0x9F, false}, Case{0xA0, true}, Case{0xE9, true},
          Case{0xFF, true}, Case{0x100, false}, Case{0x2121, false}, Case{0x2122, true},
          Case{0x2123, false}, Case{'\n', false}, Case{-5, false}}) {
        const tExceptionGlyph* glyph = font_.FindChar(c.code);
        EXPECT_EQ(glyph != nullptr, c.found) << c.code;
        if (glyph != nullptr) {
            EXPECT_EQ(glyph->code, c.code);
        }
    }
}

TEST_F(ExceptionFontTest, ThePaletteRisesInThreeBitStepsToOpaqueWhite) {
    const uint16_t expected[16] = {0x0FFF, 0x0FFF, 0x1FFF, 0x1FFF, 0x2FFF, 0x2FFF, 0x3FFF, 0x3FFF,
                                   0x4FFF, 0x4FFF, 0x5FFF, 0x5FFF, 0x6FFF, 0x6FFF, 0xFFFF, 0xFFFF};
    const unsigned char* memory = font_.GetTextureMemory();
    ASSERT_NE(memory, nullptr);
    for (uint32_t k = 0; k < 16; ++k) {
        EXPECT_EQ(cExceptionFont::PaletteEntry(k), expected[k]) << k;
        EXPECT_EQ(memory[2 * k] << 8 | memory[2 * k + 1], expected[k]) << k;
    }
}

TEST_F(ExceptionFontTest, UnknownUnitsAndLineFeedsNeitherMeasureNorMove) {
    tRect plain;
    tRect mixed;
    const int plainWidth = font_.TextExtent(u"AB", &plain, 1.25f);
    const int mixedWidth = font_.TextExtent(u"A\u0080\nB", &mixed, 1.25f);
    EXPECT_GT(plainWidth, 0);
    EXPECT_EQ(mixedWidth, plainWidth);
    EXPECT_EQ(mixed.h, plain.h);
    EXPECT_EQ(font_.TextExtent(u"", nullptr, 1.0f), 0);
    EXPECT_EQ(font_.TextExtent(u"\u0080\n", nullptr, 1.0f), 0);
}

TEST_F(ExceptionFontTest, ExtentScalesWithTheText) {
    tRect one;
    tRect two;
    font_.TextExtent(u"Wii", &one, 1.0f);
    font_.TextExtent(u"Wii", &two, 2.0f);
    EXPECT_NEAR(two.w, 2 * one.w, 2.0f);
    EXPECT_NEAR(two.h, 2 * one.h, 2.0f);
    EXPECT_EQ(one.x, 0.0f);
    EXPECT_EQ(one.y, 0.0f);
}

// Draws on a black embedded frame buffer with a pixel projection, then
// inspects the result on the same machine (the embedded frame buffer goes
// with it).
class FontDrawingTest : public ::testing::Test {
protected:
    void OnMachine(const std::function<void()>& draw, const std::function<void()>& inspect) {
        support::RunOnMachine([&] {
            GXInit(fifo_.data(), static_cast<uint32_t>(fifo_.size()));
            Mtx44 ortho;
            C_MTXOrtho(ortho, 0.0f, 480.0f, 0.0f, 640.0f, 0.0f, 30000.0f);
            GXSetProjection(ortho, GX_ORTHOGRAPHIC);
            Mtx identity;
            PSMTXIdentity(identity);
            GXLoadPosMtxImm(identity, GX_PNMTX0);
            GXSetCurrentMtx(GX_PNMTX0);
            GXSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
            GXSetScissor(0, 0, 640, 480);
            GXSetCullMode(GX_CULL_NONE);
            GXSetZMode(FALSE, GX_ALWAYS, FALSE);
            GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
            std::vector<uint8_t> scratch(640 * 480 * 2);
            GXCopyDisp(scratch.data(), TRUE);  // clears the embedded frame buffer
            font_.LoadFont();
            draw();
            GXFlush();
            // Let the graphics processor work through the commands.
            OSSleepMilliseconds(50);
            inspect();
        });
    }

    // Rows (top to bottom) that hold a lit pixel between columns x0 and x1.
    static std::vector<int> LitRows(int x0, int x1) {
        std::vector<int> rows;
        for (int y = 0; y < 480; ++y) {
            for (int x = x0; x < x1; ++x) {
                if (host::gx::ReadEfbColour(x, y).r > 64) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    std::vector<uint8_t> fifo_ = std::vector<uint8_t>(1u << 20);
    cExceptionFont font_;
};

TEST_F(FontDrawingTest, AnUnknownUnitDrawsNothingAndLeavesThePen) {
    float x = 100.0f;
    float plain = 100.0f;
    float withGap = 100.0f;
    OnMachine([&] { font_.DrawText(x, 100.0f, u"\u0080\n", tARGB(1, 1, 1, 1), 1.0f); },
              [&] { EXPECT_TRUE(LitRows(0, 640).empty()); });
    EXPECT_EQ(x, 100.0f);
    OnMachine(
        [&] {
            font_.DrawText(plain, 100.0f, u"AB", tARGB(1, 1, 1, 1), 1.0f);
            font_.DrawText(withGap, 140.0f, u"A\u0080B", tARGB(1, 1, 1, 1), 1.0f);
        },
        [] {});
    EXPECT_GT(plain, 100.0f);
    EXPECT_EQ(withGap, plain);
}

TEST_F(FontDrawingTest, GlyphsAreDrawnInTheColourInsideTheirBoxes) {
    const tExceptionGlyph* glyph = nullptr;
    OnMachine(
        [&] {
            float x = 100.0f;
            font_.DrawText(x, 100.0f, u"H", tARGB(1.0f, 1.0f, 0.5f, 0.0f), 1.0f);
            glyph = font_.FindChar('H');
        },
        [&] {
            ASSERT_NE(glyph, nullptr);
            const int left = 100 + glyph->xOffset;
            const int top = 100 + glyph->yOffset;
            int lit = 0;
            for (int y = top - 3; y < top + glyph->height + 3; ++y) {
                for (int x = left - 3; x < left + glyph->width + 3; ++x) {
                    const GXColor c = host::gx::ReadEfbColour(x, y);
                    const bool inside =
                        x >= left && x < left + glyph->width && y >= top && y < top + glyph->height;
                    if (!inside) {
                        EXPECT_EQ(c.r, 0) << x << "," << y;
                    } else if (c.r > 200) {
                        ++lit;
                        // Texture white times the text colour: no blue.
                        EXPECT_NEAR(c.g, c.r / 2, 3);
                        EXPECT_EQ(c.b, 0);
                    }
                }
            }
            EXPECT_GT(lit, 10);
        });
}

TEST_F(FontDrawingTest, LinesAreHPlusTwoApartButTheBlockIsCentredOnH) {
    for (float scale : {1.0f, 2.0f}) {
        std::vector<int> rows;
        OnMachine([&] { font_.DrawTextCenter(320.0f, 240.5f, u"I\nI", tARGB(1, 1, 1, 1), scale); },
                  [&] { rows = LitRows(300, 340); });
        ASSERT_FALSE(rows.empty());
        // Two runs of rows, one per line.
        int second = -1;
        for (size_t i = 1; i < rows.size(); ++i) {
            if (rows[i] != rows[i - 1] + 1) {
                second = rows[i];
                break;
            }
        }
        ASSERT_GE(second, 0) << "scale " << scale;
        const float H = static_cast<float>(font_.GetLineHeight());
        EXPECT_NEAR(second - rows.front(), (H + 2.0f) * scale, 1.0f) << "scale " << scale;

        const tExceptionGlyph* glyph = font_.FindChar('I');
        tRect rect;
        font_.TextExtent(u"I", &rect, scale);
        const float top =
            240.5f - 0.5f * rect.h - 0.5f * H * scale - 0.5f * scale * H + glyph->yOffset * scale;
        EXPECT_NEAR(rows.front(), top, 1.0f) << "scale " << scale;
    }
}

}  // namespace
