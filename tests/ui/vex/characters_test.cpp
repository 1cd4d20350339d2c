// Characters drawn by kind, and dynamic text fields: their layout request,
// auto-size and variable binding.

#include <gtest/gtest.h>

#include "support/vex/vex_movies.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexAllocateStringParameters.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterAnimation.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexRenderingContext.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexTextFormat.h"

namespace {

enum : int32_t {
    kGlyphA = 1,
    kGlyphB = 2,
    kFont = 3,
    kStatic = 4,
    kMorph = 5,
    kField = 6,
    kFieldNoFont = 7,
    kCount = 8,
};

vexmovie::Movie TextMovie() {
    vexmovie::Movie movie;
    movie.characters.resize(kCount);
    movie.characters[0].kind = kVexCharacterMovie;
    movie.characters[kGlyphA] = support::RectangleShape(0, 0, 1, 1, 0xFFFFFFFFu);
    movie.characters[kGlyphB] = support::RectangleShape(0, 0, 1, 1, 0xFFFFFFFFu);
    vexmovie::Character& font = movie.characters[kFont];
    font.kind = kVexCharacterFont;
    font.name = "Normal";
    font.glyphs = {kGlyphA, kGlyphB};
    vexmovie::Character& text = movie.characters[kStatic];
    text.kind = kVexCharacterStaticText;
    text.bounds = {0, 0, 100, 20};
    vexmovie::TextRecord run;
    run.font = kFont;
    run.x = 10.0f;
    run.y = 20.0f;
    run.height = 2.0f;
    run.glyphs = {{0, 200}, {1, 100}};
    text.textRecords = {run, run, run};
    text.textRecords[2].y = 40.0f;  // a new line
    text.textRecords[2].glyphs = {{1, 0}};
    vexmovie::Character& morph = movie.characters[kMorph];
    morph.kind = kVexCharacterMorph;
    morph.startShape = kGlyphA;
    morph.endShape = kGlyphB;
    vexmovie::Character& field = movie.characters[kField];
    field.kind = kVexCharacterEditText;
    field.bounds = {0, 0, 100, 20};
    field.fontIndex = kFont;
    field.textColour = 0xFF445566u;
    field.multiline = 1;
    field.initialText = "Hello";
    field.hasInitialText = true;
    field.variable = "title";
    movie.characters[kFieldNoFont] = field;
    movie.characters[kFieldNoFont].fontIndex = -1;
    movie.characters[kFieldNoFont].variable = "";
    movie.characters[0].frames.resize(1);
    return movie;
}

class TextMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        images = support::WriteMovie(TextMovie());
        std::string error;
        ASSERT_TRUE(
            animation.Parse(support::View(images.vex), support::View(images.constants), &error))
            << error;
        ASSERT_TRUE(animation.Resolve(nullptr, nullptr, &error)) << error;
        animation.Link(nullptr);
        host.log.clear();
    }
    void TearDown() override { animation.Unresolve(); }

    support::VexTestRuntime runtime;
    support::VexScriptRunner runner{runtime};
    support::VexRecordingHost host;
    vexmovie::Images images;
    VexCharacterAnimation animation;
    VexRenderingContext context;
};

TEST_F(TextMovieTest, StaticTextGlyphsContinueOnALineAndRestartOnANewPosition) {
    VexCharacterStaticTextInst text(animation.Character(kStatic));
    text.Render(context, VexMaskRenderOperation{});
    // Advances 10 and 5 units: the second record continues at 15, the
    // third (new y) starts again at 0.
    const std::vector<std::string> draws = {
        "DrawRenderingUnit at 10,20 scale 2", "DrawRenderingUnit at 20,20 scale 2",
        "DrawRenderingUnit at 25,20 scale 2", "DrawRenderingUnit at 35,20 scale 2",
        "DrawRenderingUnit at 10,40 scale 2"};
    std::vector<std::string> seen;
    for (const std::string& line : host.log) {
        if (line.rfind("DrawRenderingUnit", 0) == 0) {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, draws);
    EXPECT_EQ(context.MatrixDepth(), 0u);
    EXPECT_EQ(context.ColourDepth(), 0u);
}

TEST_F(TextMovieTest, MorphsCrossFadeWhateverTheInheritedAlpha) {
    VexCXForm dim;
    dim.multiplier[0] = 0.4f;
    context.appendColourTransform(dim);
    host.log.clear();
    VexCharacterMorphInst morph(animation.Character(kMorph), 0.25f);
    morph.Render(context, VexMaskRenderOperation{});
    ASSERT_EQ(host.log.size(), 4u);
    EXPECT_EQ(host.log[0], "SetColourTransform a=0.75");
    EXPECT_EQ(host.log[1].rfind("DrawRenderingUnit", 0), 0u);
    EXPECT_EQ(host.log[2], "SetColourTransform a=0.25");
    EXPECT_EQ(host.log[3].rfind("DrawRenderingUnit", 0), 0u);
    EXPECT_FLOAT_EQ(context.CurrentCXForm().multiplier[0], 0.4f) << "the pop restores the parent";
}

TEST_F(TextMovieTest, TheLayoutRequestCarriesTheFieldsInOrder) {
    VexCharacterTextInst field(animation.Character(kField));
    field.text = "Score";
    field.scroll = 3;
    field.textFlags |= VexCharacterTextInst::kBorderFlag;
    VexAllocateStringParameters p;
    field.FillStringParameters(p);
    EXPECT_STREQ(p.fontName, "Normal") << "the font character's name without a format";
    EXPECT_EQ(p.bounds, (VexRect{0, 0, 100, 20}));
    EXPECT_EQ(p.autoSize, 3);
    EXPECT_EQ(p.multiline, 1u);
    EXPECT_EQ(p.textColour, 0xFF445566u);
    EXPECT_EQ(p.backgroundColour, 0xFFFFFFFFu);
    EXPECT_EQ(p.borderColour, 0xFF000000u);
    EXPECT_EQ(p.border, 1u);
    EXPECT_EQ(p.background, 0u);
    EXPECT_EQ(p.scroll, 3);
    EXPECT_STREQ(p.text, "Score");
    EXPECT_EQ(p.changes, VexCharacterTextInst::kNewField);
    EXPECT_EQ(p.style, 0u);
    EXPECT_EQ(p.indent, -1);
    EXPECT_EQ(p.rightMargin, -1);

    field.format = new TextFormat;
    field.format->font = "Serif";
    field.format->colour = 0x00112233;
    field.format->style = 5;
    field.format->indent = 4;
    field.FillStringParameters(p);
    EXPECT_STREQ(p.fontName, "Serif");
    EXPECT_EQ(p.textColour, 0xFF112233u) << "a format's colour is opaque";
    EXPECT_EQ(p.style, 5u);
    EXPECT_EQ(p.indent, 4);
    field.format->style = 2;
    field.format->font = "";
    field.FillStringParameters(p);
    EXPECT_EQ(p.style, 0u) << "style 2 means nothing specified";
    EXPECT_STREQ(p.fontName, "Normal");

    VexCharacterTextInst noFont(animation.Character(kFieldNoFont));
    noFont.FillStringParameters(p);
    EXPECT_EQ(p.fontName, nullptr);
}

TEST_F(TextMovieTest, EmptyFieldsShrinkUnlessAutoSizeIsNoneAndAreNeverSent) {
    const struct {
        int32_t autoSize;
        VexRect bounds;
    } cases[] = {{0, {0, 0, 4, 4}}, {2, {0, 0, 4, 4}}, {3, {0, 0, 100, 20}}};
    for (const auto& c : cases) {
        VexCharacterTextInst field(animation.Character(kFieldNoFont));
        field.autoSize = c.autoSize;
        field.ensureStringAllocated(nullptr);
        EXPECT_EQ(field.bounds, c.bounds) << c.autoSize;
        EXPECT_EQ(field.assetString, VexEmptyAssetString());
        EXPECT_EQ(field.changes, VexCharacterTextInst::kStringCurrent);
    }
    EXPECT_EQ(host.Count("AllocateString"), 0);
    EXPECT_EQ(host.Count("DeallocateString"), 0) << "the empty marker is never released";
}

TEST_F(TextMovieTest, AutoSizeKeepsTheCentreOrTheRightEdge) {
    VexCIH* holder = support::MakeClipChain(1)[0];
    host.layoutBounds = {0, 0, 140, 20};
    host.layoutLines = 2;
    const struct {
        int32_t autoSize;
        float shift;
    } cases[] = {{0, 0.0f}, {1, -40.0f}, {2, -20.0f}, {3, 0.0f}};
    for (const auto& c : cases) {
        holder->matrix.tx = 100.0f;
        holder->SetHolderFlags(holder->GetHolderFlags() & ~VexCIH::kScriptControlledFlag);
        VexCharacterTextInst field(animation.Character(kFieldNoFont));
        field.autoSize = c.autoSize;
        field.text = "longer text";
        field.scroll = 5;
        field.ensureStringAllocated(holder);
        EXPECT_EQ(holder->matrix.tx, 100.0f + c.shift) << c.autoSize;
        EXPECT_EQ(holder->IsScriptControlled(), c.shift != 0.0f)
            << "a re-aligned field moves as a script would";
        EXPECT_EQ(field.bounds, host.layoutBounds);
        EXPECT_EQ(field.maxscroll, 2);
        EXPECT_EQ(field.scroll, 2) << "scroll is lowered to the new maximum";
        EXPECT_EQ(field.changes, VexCharacterTextInst::kStringCurrent);
        // Current: a second call asks nothing of the host.
        const int asked = host.Count("AllocateString");
        field.ensureStringAllocated(holder);
        EXPECT_EQ(host.Count("AllocateString"), asked);
        field.MarkChanged(0x400);
        field.ensureStringAllocated(holder);
        EXPECT_EQ(host.Count("AllocateString"), asked + 1);
        // The old string goes when the new one is made, and each earlier
        // field gave back its last one when it went.
        EXPECT_EQ(host.Count("DeallocateString 2"), 2 * int(&c - cases) + 1);
    }
    holder->decGCRoot();
    holder->Release();
}

TEST_F(TextMovieTest, VariableBindingReadsWritesAndTracksTheScript) {
    std::vector<VexCIH*> clips = support::MakeClipChain(1);
    VexNativeHash* members = new VexNativeHash(8);
    clips[0]->SetInstanceTable(members);
    const JXStringC title("title");

    VexCharacterTextInst field(animation.Character(kField));
    field.SetText(clips[0]);
    EXPECT_STREQ(field.text.c_str(), "Hello") << "an undefined variable shows the initial text";
    EXPECT_EQ(support::VexScriptRunner::TextOf(members->Lookup(&title)), "Hello")
        << "and the initial text is written back";

    members->Set(&title, VexString::Create("Menu"));
    field.changes = VexCharacterTextInst::kStringCurrent;
    field.UpdateText(clips[0]);
    EXPECT_STREQ(field.text.c_str(), "Menu");
    EXPECT_EQ(field.changes, VexCharacterTextInst::kChangedByVariable);

    VexCharacterTextInst literal(animation.Character(kField));
    literal.variable = "$title";
    literal.SetText(clips[0]);
    EXPECT_STREQ(literal.text.c_str(), "$title") << "a $ name is shown, never read";

    clips[0]->SetInstanceTable(nullptr);
    members->ClearData();
    delete members;
    clips[0]->decGCRoot();
    clips[0]->Release();
}

}  // namespace
