// UI fonts and strings: the font archive's two fonts, string layout in its
// box, drawing under a transform, the tracked strings of loading screens,
// and the UTF-8 and UCS-2 conversions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

#include "host_fixture.h"
#include "picture_compare.h"
#include "render/DeferMan.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "ui/host/cKVTVexString.h"
#include "ui/host/cVexFontIntegration.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexMatrix.h"

namespace {

using hosttest::RunningHost;

// The text needs 1 + 2 + 3 bytes and a terminator, 7 in all. A character is written only if it
// fits whole with the terminator after it: at size 3 the two-byte é would need 4, so the output
// stops at "a". Size 1 has room for the terminator alone.
TEST(VexStringConversions, Utf8OutputIsBoundedByItsBuffer) {
    const char16_t text[] = {u'a', u'\u00E9', u'\u20AC', 0};
    const struct {
        size_t size;
        std::string expected;
    } cases[] = {
        {1, ""}, {2, "a"}, {3, "a"}, {4, "a\xC3\xA9"}, {7, "a\xC3\xA9\xE2\x82\xAC"},
    };
    for (const auto& c : cases) {
        char out[8];
        // Filling the buffer with 'x' makes a stray write visible. The largest size tried is 7 of
        // 8 bytes, so out[c.size] is a valid guard byte in each case.
        std::memset(out, 'x', sizeof out);
        cKVTVexString::USTRToUTF8(text, out, c.size);
        EXPECT_EQ(std::string(out), c.expected) << c.size;
        EXPECT_EQ(out[c.expected.size()], '\0');
        EXPECT_EQ(out[c.size], 'x') << "nothing past the buffer";
    }
}

// Each byte that doesn't belong to a whole sequence of one to three bytes becomes one U+FFFD, and
// reading resumes at the next byte. A four-byte character has no single UCS-2 unit, so it turns
// into four replacements.
TEST(VexStringConversions, Ucs2FromUtf8ReplacesWhatStartsNoSequence) {
    const struct {
        const char* what;
        std::string utf8;
        std::u16string expected;
    } cases[] = {
        {"ascii", "ab", u"ab"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00E9\u20AC"},
        {"lone continuation", "a\x80z", u"a\uFFFDz"},
        {"four-byte lead", "\xF0\x9F\x98\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"cut at the end", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"cut before ascii", "\xC3z", u"\uFFFDz"},
    };
    for (const auto& c : cases) {
        // No sequence yields more units than it has bytes, so one unit per byte and one for the
        // terminator is enough room.
        std::u16string out(c.utf8.size() + 1, u'?');
        const int units =
            cKVTVexString::UTF8ToUCS2(c.utf8.c_str(), int(c.utf8.size() + 1), out.data());
        // The returned count includes the terminator, because the length passed in does. "a\x80z"
        // goes in as 4 bytes and comes back as 4 units, 3 of them text. A count of 0 would make
        // the index below wrap around, hence the assertion.
        ASSERT_GE(units, 1) << c.what;
        EXPECT_EQ(out[size_t(units - 1)], u'\0') << c.what << ": the terminator is converted";
        EXPECT_EQ(out.substr(0, size_t(units - 1)), c.expected) << c.what;
    }
}

class VexStrings : public hosttest::HostDiscTest {
protected:
    void SetUp() override {
        // The base set-up goes first because it prepares the disc folder. The archive must be in
        // place before a test starts its host, which loads the fonts.
        HostDiscTest::SetUp();
        WriteFontArchive();
    }
};

// The box starts at (10, 20), so a wrong use of right or bottom as a width or height would show.
// In these tests autoSize 0 lets the box follow the text and 3 keeps it fixed.
VexAllocateStringParameters Field(const char* text, float width, float height, int autoSize,
                                  bool wrap, const char* font = "_VandelText") {
    VexAllocateStringParameters p;
    p.fontName = font;
    p.bounds = {10.0f, 20.0f, 10.0f + width, 20.0f + height};
    p.autoSize = autoSize;
    p.wordWrap = wrap ? 1 : 0;
    p.textColour = 0xFFFFFFFFu;
    p.fontSize = 20.0f;
    p.text = text;
    return p;
}

// AllocateString writes the fitted bounds and the line count back into its argument, so callers
// keep p and read it afterwards. The result is null when no font is loaded. A string is given back
// through DeallocateString.
cKVTVexString* Allocate(VexAllocateStringParameters& p) {
    return static_cast<cKVTVexString*>(cVexFontIntegration::AllocateString(&p));
}

// The single-line height of a string's font at its size.
float LineHeight(const cKVTVexString& s) {
    // Line spacing is not included here; callers multiply by mLineSpacing to get the step from one
    // line to the next.
    return s.mSize * float(s.mFont->m_LineHeight) * s.mFont->m_BaseScale.y;
}

TEST_F(VexStrings, LayoutFitsTheBoxByAutoSizeAndWrap) {
    RunOnDisc([&] {
        RunningHost running;
        // Empty: one empty line, the box as wide as the text.
        VexAllocateStringParameters empty = Field("", 200, 50, 0, false);
        cKVTVexString* e = Allocate(empty);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->mVisibleLines, 1);
        // The box shrinks to the text even when there is none, from 200 wide to 0, while the
        // string still counts as one line.
        EXPECT_EQ(empty.bounds.right, empty.bounds.left);
        EXPECT_EQ(empty.lineCount, 1);

        // Three wrapped lines (forced breaks) in mode 0: the box is one
        // line taller than the text.
        VexAllocateStringParameters three = Field("one\\\\two\\\\three", 300, 10, 0, true);
        // The C++ escapes leave two backslashes in the text, and that pair is what forces a line
        // break.
        cKVTVexString* t = Allocate(three);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->mLineCount, 3);
        const float h = LineHeight(*t);
        EXPECT_GT(h, 1.0f);
        // Three lines and the extra one make four steps, so the box grows well past the height of
        // 10 that was asked for.
        EXPECT_FLOAT_EQ(three.bounds.bottom - three.bounds.top, 4.0f * t->mLineSpacing * h);
        EXPECT_EQ(three.lineCount, 3);

        // A fixed box 2.9 lines high shows 2 of 5 lines; its box stays.
        VexAllocateStringParameters probe = Field("x", 300, 10, 3, true);
        // The line step depends on the loaded font, so a one-letter string is laid out first to
        // measure it. The fixed box can then be set to exactly 2.9 steps.
        cKVTVexString* sized = Allocate(probe);
        const float step = sized->mLineSpacing * LineHeight(*sized);
        VexAllocateStringParameters five =
            Field("1\\\\2\\\\3\\\\4\\\\5", 300, 2.9f * step, 3, true);
        const VexRect box = five.bounds;
        cKVTVexString* f = Allocate(five);
        // All five lines are laid out, but only whole lines are shown: 2.9 steps hold two, and the
        // part of a third doesn't count.
        EXPECT_EQ(f->mLineCount, 5);
        EXPECT_EQ(f->mVisibleLines, 2);
        EXPECT_EQ(five.bounds, box);

        // A fixed single line is cut at the box width; words wrap in width.
        VexAllocateStringParameters cut = Field("abcdefghijklmnopqrstuvwxyz", 40, 30, 3, false);
        cKVTVexString* c = Allocate(cut);
        // The stored text itself is shortened, so its length tells where the cut fell. Some
        // letters must remain, but not all 26.
        const size_t kept = std::u16string(c->Text()).size();
        EXPECT_GT(kept, 0u);
        EXPECT_LT(kept, 26u);
        VexAllocateStringParameters words =
            Field("several short words fill several lines here", 80, 30, 0, true);
        EXPECT_GT(Allocate(words)->mLineCount, 2);

        // A zero size fits no line in a fixed box.
        VexAllocateStringParameters zero = Field("a\\\\b", 100, 100, 3, true);
        // With a size of 0 the line step is 0 too, so dividing the box height by it gives no
        // usable count. The expected answer is zero visible lines.
        zero.fontSize = 0.0f;
        EXPECT_EQ(Allocate(zero)->mVisibleLines, 0);

        for (cKVTVexString* s : {e, t, sized, f, c}) {
            cVexFontIntegration::DeallocateString(s, 0);
        }
    });
}

TEST_F(VexStrings, FieldsChooseTheirFontByNameOrTheFirstLoaded) {
    RunOnDisc([&] {
        RunningHost running;
        cVexFontInterface& fonts = running.host->GetFontIntegration()->Interface();
        ASSERT_EQ(fonts.GetNumActiveFonts(), 2);
        VexAllocateStringParameters title = Field("T", 100, 30, 0, false, "_VandelTitle");
        // A name that matches neither font and a null name are both accepted, and both end up with
        // the text font.
        VexAllocateStringParameters other = Field("T", 100, 30, 0, false, "Arial");
        VexAllocateStringParameters none = Field("T", 100, 30, 0, false, nullptr);
        cKVTVexString* a = Allocate(title);
        cKVTVexString* b = Allocate(other);
        cKVTVexString* c = Allocate(none);
        EXPECT_EQ(a->mFont, fonts.GetFont(kFontMapTitle));
        EXPECT_FLOAT_EQ(a->mLineSpacing, 1.0f);
        EXPECT_FLOAT_EQ(a->mTopOffset, 1.1f);
        EXPECT_EQ(b->mFont, fonts.GetFont(kFontMapText));
        EXPECT_EQ(c->mFont, fonts.GetFont(kFontMapText));
        EXPECT_FLOAT_EQ(fonts.GetFont(kFontMapText)->m_BaseScale.x, 0.0475f);
        // The strings hold pointers to their fonts, so they are given back before the fonts are
        // purged below.
        for (cKVTVexString* s : {a, b, c}) {
            cVexFontIntegration::DeallocateString(s, 0);
        }

        fonts.PurgeFont(kFontMapText, false);
        EXPECT_NE(fonts.GetFont(kFontMapText), nullptr) << "a permanent font stays";
        // Passing true removes permanent fonts as well, which false did not do above. It brings
        // the host to the state without fonts that the next check needs.
        fonts.PurgeAllFonts(true);
        EXPECT_EQ(fonts.GetNumActiveFonts(), 0);
        EXPECT_EQ(Allocate(title), nullptr) << "no font, no string";
        running.host->GetFontIntegration()->ChangeScreen("screens/any");
        EXPECT_EQ(fonts.GetNumActiveFonts(), 2) << "a screen change loads the missing fonts";
    });
}

TEST_F(VexStrings, AMissingArchiveGivesNoFonts) {
    RunOnDisc([&] {
        // Fonts left from earlier would still be counted, so they are purged first. The archive is
        // removed before the host starts, since starting is what loads it.
        cVexFontInterface::Purge();
        std::filesystem::remove(mFolder / "data/fonts/fefonts.viv");
        RunningHost running;
        EXPECT_EQ(running.host->GetFontIntegration()->Interface().GetNumActiveFonts(), 0);
        VexAllocateStringParameters p = Field("T", 100, 30, 0, false);
        EXPECT_EQ(Allocate(p), nullptr);
    });
}

// Draw leaves its scale and angle in the shared font, and the test reads them there after each
// call. Every draw therefore has to set both afresh, or a string would inherit the turn of the one
// before it.
TEST_F(VexStrings, DrawingFollowsTheMatrixScaleAndRotation) {
    RunOnDisc([&] {
        RunningHost running;
        VexAllocateStringParameters p = Field("Text", 200, 30, 0, false);
        cKVTVexString* s = Allocate(p);
        cFont& font = *s->mFont;
        tARGB scale(1, 1, 1, 1);
        tARGB translate(0, 0, 0, 0);
        const auto draw = [&](VexMatrix m) {
            t4Matrix matrix;
            cVexIntegration::SetVexMatrix(matrix, &m);
            // The push and pop keep state changes made by one draw out of the next.
            TheGraphicsMan->PushDrawState();
            s->Draw(matrix, 0.5f, scale, translate);
            TheGraphicsMan->PopDrawState();
        };
        draw({1, 0, 0, 1, 0, 0});
        const float plain = font.m_Scale.x;
        // The glyph scale is the font's base scale times the field's size of 20; for the text
        // font's 0.0475 that makes 0.95.
        EXPECT_FLOAT_EQ(plain, font.m_BaseScale.x * 20.0f);
        EXPECT_EQ(font.m_Angle, 0.0f);
        // Only the y-scale is 2 here, yet the width doubles too: glyphs are scaled evenly, by the
        // matrix's y-scale.
        draw({1, 0, 0, 2, 0, 0});
        EXPECT_NEAR(font.m_Scale.x, 2.0f * plain, 1e-4f) << "a y-scale of 2 doubles the glyphs";
        EXPECT_NEAR(font.m_Scale.y, 2.0f * font.m_BaseScale.y * 20.0f, 1e-4f);
        // This matrix sends the x axis (1, 0) to (0, 1), a quarter turn, so the angle is pi/2. The
        // next one sends it to (0, -1) and must give the negative angle.
        draw({0, 1, -1, 0, 0, 0});
        EXPECT_NEAR(font.m_Angle, std::numbers::pi_v<float> / 2, 1e-5f);
        draw({0, -1, 1, 0, 0, 0});
        EXPECT_NEAR(font.m_Angle, -std::numbers::pi_v<float> / 2, 1e-5f);
        cVexFontIntegration::DeallocateString(s, 0);
    });
}

// The three operations are a plain draw, the begin of a mask and its end. Text must be queued for
// each of them, or a mask made of text would have no shape.
TEST_F(VexStrings, ATextIsDrawnForEveryMaskOperation) {
    RunOnDisc([&] {
        RunningHost running;
        VexAllocateStringParameters p = Field("Text", 200, 30, 0, false);
        cKVTVexString* s = Allocate(p);
        cVexRenderingIntegration& rendering = *running.host->GetRenderingIntegration();
        for (const int op : {0, 1, -1}) {
            rendering.PreRender();
            // The count is taken after PreRender, so anything queued at the start of the frame
            // isn't credited to the string.
            const int before = gDeferMan.LayerCount(cVexRenderingIntegration::kUiLayer);
            cVexRenderingIntegration::DrawString(s, VexMaskRenderOperation{op});
            EXPECT_GT(gDeferMan.LayerCount(cVexRenderingIntegration::kUiLayer), before) << op;
            rendering.PostRender();
            hosttest::DrawFrameWhenReady();
        }
        cVexFontIntegration::DeallocateString(s, 0);
    });
}

// The picture of one string drawn alone with `alignment` in a wide box.
host::video::Picture DrawAligned(RunningHost& running, int alignment) {
    // Mode 3 keeps the box 400 wide, which leaves the short text room to move. In mode 0 the box
    // would shrink to the text, and the alignments would look alike.
    VexAllocateStringParameters p = Field("Mid", 400, 30, 3, false);
    p.alignment = alignment;
    cKVTVexString* s = Allocate(p);
    cVexRenderingIntegration& rendering = *running.host->GetRenderingIntegration();
    VexMatrix identity;
    // The vertex matrix is shared static state, so it is set here to keep a transform from an
    // earlier draw out of the picture.
    cVexRenderingIntegration::SetVertexMatrix(&identity);
    // Twice, so that both frame buffers hold it whichever is shown.
    for (int frame = 0; frame < 2; ++frame) {
        rendering.PreRender();
        rendering.RenderBackground(false);
        cVexRenderingIntegration::DrawString(s, VexMaskRenderOperation{0});
        rendering.PostRender();
        hosttest::DrawFrameWhenReady();
    }
    cVexFontIntegration::DeallocateString(s, 0);
    return renderscene::ReadShownPicture(*TheGraphicsMan);
}

TEST_F(VexStrings, AlignmentThreeCentresLikeTwo) {
    RunOnDisc([&] {
        RunningHost running;
        const host::video::Picture left = DrawAligned(running, 0);
        const host::video::Picture centred = DrawAligned(running, 2);
        const host::video::Picture three = DrawAligned(running, 3);
        const host::video::Picture right = DrawAligned(running, 1);
        EXPECT_TRUE(gxscene_test::ComparePictures(centred, three).Same());
        // These two checks also guard the first one: if no text were drawn at all, the pictures
        // would be equal and centred would match three for nothing.
        EXPECT_FALSE(gxscene_test::ComparePictures(left, centred).Same());
        EXPECT_FALSE(gxscene_test::ComparePictures(right, centred).Same());
    });
}

// Tracking is turned on by changing to a loading screen. While it lasts, a recorded string that is
// given back is only marked as released, so its memory stays valid until the screen changes.
TEST_F(VexStrings, LoadingScreensKeepTheirGivenBackStringsUntilTheyAreLeft) {
    RunOnDisc([&] {
        RunningHost running;
        cVexFontIntegration& fonts = *running.host->GetFontIntegration();
        fonts.ChangeScreen("loading/imageloader1");
        EXPECT_TRUE(cVexFontIntegration::TrackAllocates);
        VexAllocateStringParameters p = Field("Loading", 200, 30, 0, false);
        cKVTVexString* kept = Allocate(p);
        cKVTVexString* held = Allocate(p);
        cVexFontIntegration::DeallocateString(kept, 0);
        // Both strings are recorded when they are allocated, so the one still held counts as well
        // as the one given back.
        ASSERT_EQ(cVexFontIntegration::AllocateTrackBuffer.size(), 2u);
        EXPECT_TRUE(kept->mReleased) << "given back but kept";
        // Two strings are already recorded, so the last two of this loop find the list full. The
        // size must stop at the limit and not grow past it.
        for (size_t i = 0; i < cVexFontIntegration::kMaxTrackedStrings; ++i) {
            cVexFontIntegration::DeallocateString(Allocate(p), 0);
        }
        EXPECT_EQ(cVexFontIntegration::AllocateTrackBuffer.size(),
                  cVexFontIntegration::kMaxTrackedStrings)
            << "later strings are not recorded";
        // Leaving the screen deletes the given-back strings and forgets the
        // rest, which are deleted when given back.
        fonts.ChangeScreen("screens/main");
        EXPECT_FALSE(cVexFontIntegration::TrackAllocates);
        EXPECT_TRUE(cVexFontIntegration::AllocateTrackBuffer.empty());
        // The list no longer knows this string, and tracking is off, so giving it back now deletes
        // it at once.
        cVexFontIntegration::DeallocateString(held, 0);
    });
}

}  // namespace
