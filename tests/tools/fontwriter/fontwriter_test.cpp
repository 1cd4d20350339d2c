// The fonts' glyph sets come from the texts that draw them: the characters
// of locale and movie sources, a font that gains the ones beyond its usual
// set, the build refused for one its face cannot draw, and the disc's four
// fonts holding every character the demo's texts use.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "font_source.h"
#include "font_writer.h"
#include "render/cFont.h"
#include "support/engine/engine_machine.h"
#include "text_codes.h"

namespace {

namespace fs = std::filesystem;

// Follows characters from text sources into finished fonts. AddTextCodes gathers the characters
// that texts draw, with the place that uses them; FontCodesFor joins them to the usual set or
// refuses; WriteFontFromSource does both for a recipe and gives a font image, which WithFont opens
// as a cFont for lookups. The tests take these steps one at a time on small files in a temporary
// folder, then run the whole path on the demo's own content. This face is named both in direct
// calls and in the recipe, and its file name appears in the expected errors.
constexpr const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Gives a test an empty folder for its source files and removes it afterwards.
class FontTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so two tests of this fixture do not share one.
        // Clearing it first drops files that an interrupted run left, which would otherwise be
        // read as texts.
        mFolder = fs::temp_directory_path() /
                  ("encore_fontwriter_" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // Takes a name with subfolders and creates them. Writing the same name again replaces the
    // text, which the recipe test relies on. The file is closed before the path is returned, so it
    // can be read at once.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = mFolder / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path mFolder;
};

TEST_F(FontTexts, ReadsLocaleTextsAndQuotedMovieTextsOfAFolderInNameOrder) {
    // The snowman (U+2603) sits where nothing draws it: a comment, a key's
    // line outside its text, movie words outside quotes.
    Write("locale/fr.txt", "# Commentaire \xE2\x98\x83\nTIPS\tL\xE2\x80\x99\xC3\xA9t\xC3\xA9\n");
    // Written after fr.txt, so the place expected for U+2019 below can come only from name order,
    // not from the order of creation.
    Write("locale/en.txt", "TIPS\tIt\xE2\x80\x99s\n");
    Write("flash/a/screen.vexs",
          "# \xE2\x98\x83 \"\xE2\x98\x83\"\nuse textfield 4 0 0 9 9 2 36 0xFF 2 "
          "\"\xE2\x98\x85 star\" \xE2\x98\x83\n");
    // This file is neither a locale text nor a movie source, so its snowman must not be gathered
    // either.
    Write("flash/archive.settings", "\xE2\x98\x83");
    fontwriter::TextCodes codes;
    std::string error;
    ASSERT_TRUE(fontwriter::AddTextCodes(mFolder, codes, &error)) << error;

    EXPECT_EQ(codes.count(0x2603), 0u);
    ASSERT_EQ(codes.count(0x2019), 1u);
    // Both locale files use U+2019; the place kept is the first one read.
    EXPECT_EQ(codes.at(0x2019), "en.txt key TIPS");  // en.txt comes before fr.txt
    ASSERT_EQ(codes.count(0xE9), 1u);
    EXPECT_EQ(codes.at(0xE9), "fr.txt key TIPS");
    ASSERT_EQ(codes.count(0x2605), 1u);
    EXPECT_EQ(codes.at(0x2605), "screen.vexs line 2");
    // Letters of the quoted movie text, but not of the words around it.
    EXPECT_EQ(codes.count('s'), 1u);
    // The x of "textfield" and of "0xFF" stands outside the quotes.
    EXPECT_EQ(codes.count('x'), 0u);
}

TEST_F(FontTexts, RefusesUnreadableSources) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    // In the first case the byte C3 announces a two-byte character, but the closing quote follows
    // it, so the text is not valid UTF-8.
    const Case cases[] = {
        {"bad.vexs", "use \"\xC3\"\n", "bad.vexs line 1 is not UTF-8"},
        {"bad.txt", "KEY without a tab\n", "bad.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fontwriter::TextCodes codes;
        std::string error;
        // Write returns the file's own path, so a single file is read here instead of a folder.
        EXPECT_FALSE(fontwriter::AddTextCodes(Write(c.name, c.text), codes, &error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    fontwriter::TextCodes codes;
    std::string error;
    EXPECT_FALSE(fontwriter::AddTextCodes(mFolder / "absent", codes, &error));
    EXPECT_NE(error.find("no text source"), std::string::npos) << error;
}

TEST(FontCodes, TextsAddWhatTheUsualSetLacksAndRefuseWhatTheFaceCannotDraw) {
    std::vector<uint32_t> codes;
    std::string error;
    ASSERT_TRUE(fontwriter::FontCodesFor(kFace, {{'A', "en.txt key A"}, {0xE9, "fr.txt key B"}},
                                         codes, &error))
        << error << " (scripts/install-deps installs fonts-dejavu-core)";
    // Both characters are in the usual set already, so nothing is added or repeated.
    EXPECT_EQ(codes, fontwriter::FontCodes());

    ASSERT_TRUE(fontwriter::FontCodesFor(
        kFace, {{0x2019, "fr.txt key B"}, {0x2026, "fr.txt key C"}, {'A', "en.txt key A"}}, codes,
        &error))
        << error;
    // The added codes follow the usual set in ascending order, and 'A' is not added again. The
    // vector still held the previous result before the call, so the call must replace its
    // contents, not append to them.
    std::vector<uint32_t> expected = fontwriter::FontCodes();
    expected.push_back(0x2019);
    expected.push_back(0x2026);
    EXPECT_EQ(codes, expected);

    struct Refused {
        fontwriter::TextCodes texts;
        const char* message;
    };
    // With several characters missing, the message names the first and counts the rest. U+00AC is
    // 172, the code of the box that FindGlyph falls back to in the recipe test below, so a text
    // using it could not be told from a missing character.
    const Refused refused[] = {
        {{{0x3042, "fr.txt key TIPS"}, {0x3044, "fr.txt key TIPS"}},
         "fr.txt key TIPS uses U+3042 (\xE3\x81\x82), which DejaVuSans.ttf has no glyph for "
         "(and 1 more)"},
        {{{0xAC, "en.txt key NOT"}}, "en.txt key NOT uses U+00AC"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.message);
        EXPECT_FALSE(fontwriter::FontCodesFor(kFace, r.texts, codes, &error));
        // The message must stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
}

// The font an image makes, looked up as the game looks up its characters.
void WithFont(const std::vector<uint8_t>& image, const std::function<void(const cFont&)>& body) {
    // The font is built and destroyed inside the engine's heap, so the body must not keep glyph
    // pointers after it returns. A failed ASSERT leaves only this lambda: an empty font skips the
    // body, and the caller carries on.
    support::RunWithEngineHeap([&] {
        const cFont font("test.gfn", reinterpret_cast<const char*>(image.data()),
                         static_cast<int>(image.size()), 0);
        ASSERT_GT(font.m_NumGlyphs, 0);
        body(font);
    });
}

TEST_F(FontTexts, ARecipeCoveringATextDrawsItsCharactersAndRefusesOneTheFaceLacks) {
    Write("texts/fr.txt", "TIPS\tL\xE2\x80\x99\xC3\xA9t\xC3\xA9 \xE2\x80\xA6\n");
    // The folder after "cover" is found relative to the folder passed to WriteFontFromSource, here
    // mFolder.
    const std::string recipe = std::string("face ") + kFace + "\npixels 20\ncover texts\n";
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(mkdisc::WriteFontFromSource(std::vector<uint8_t>(recipe.begin(), recipe.end()),
                                            mFolder, "x.gfn.txt", image, &error))
        << error;
    WithFont(image, [](const cFont& font) {
        // The first three codes come from the text. 255 and '~' are not in it, so they show that
        // the usual set is still there.
        for (const uint32_t code : {0x2019u, 0x2026u, 0xE9u, 255u, uint32_t{'~'}}) {
            const tFontGlyph* glyph = font.FindGlyph(code);
            ASSERT_NE(glyph, nullptr) << code;
            EXPECT_EQ(glyph->code, code);
        }
        // A character no text uses still falls back to the box.
        const tFontGlyph* other = font.FindGlyph(0x2018);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->code, 172u);
    });

    Write("texts/fr.txt", "TIPS\tL\xE2\x80\x99\xC3\xA9t\xC3\xA9 \xE3\x81\x82\n");
    EXPECT_FALSE(mkdisc::WriteFontFromSource(std::vector<uint8_t>(recipe.begin(), recipe.end()),
                                             mFolder, "x.gfn.txt", image, &error));
    // The whole message is compared: it starts with the recipe's name and, with one character
    // missing, ends without a count.
    EXPECT_EQ(error,
              "x.gfn.txt: fr.txt key TIPS uses U+3042 (\xE3\x81\x82), which "
              "DejaVuSans.ttf has no glyph for");
}

// Every character the demo disc's locale texts and menu movies draw is a
// glyph of its own in each of the disc's fonts, not the box.
TEST(DiscFonts, HoldEveryCharacterOfTheLocaleAndMovieTexts) {
    const fs::path content = ENCORE_CONTENT_DIR;
    fontwriter::TextCodes drawn;
    std::string error;
    ASSERT_TRUE(fontwriter::AddTextCodes(content / "locale", drawn, &error)) << error;
    ASSERT_TRUE(fontwriter::AddTextCodes(content / "data/fe/flash", drawn, &error)) << error;
    // Without this, an empty set of characters would let the loops below pass with nothing
    // checked.
    ASSERT_GT(drawn.count(0xE9), 0u) << "the French texts are read";

    const fs::path fonts = content / "data/fonts";
    for (const fs::path& recipe : {fonts / "_VandelText.gfn.txt", fonts / "_VandelHud.gfn.txt",
                                   fonts / "fefonts.viv/data/fonts/_VandelText.gfn.txt",
                                   fonts / "fefonts.viv/data/fonts/_VandelTitle.gfn.txt"}) {
        SCOPED_TRACE(recipe.string());
        std::ifstream in(recipe, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        std::vector<uint8_t> image;
        // The recipe's own folder is passed, so the paths inside it are found from there.
        ASSERT_TRUE(mkdisc::WriteFontFromSource(std::vector<uint8_t>(source.begin(), source.end()),
                                                recipe.parent_path(), recipe.filename().string(),
                                                image, &error))
            << error;
        WithFont(image, [&](const cFont& font) {
            for (const auto& [code, where] : drawn) {
                const tFontGlyph* glyph = font.FindGlyph(code);
                ASSERT_NE(glyph, nullptr) << where;
                // A non-null glyph is not enough, because a missing character gives the box; only
                // the glyph's own code tells them apart.
                EXPECT_EQ(glyph->code, code) << where;
            }
        });
    }
}

}  // namespace
