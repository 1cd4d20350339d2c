// The per-language formats, tag replacement and line breaking: pure
// functions of their inputs and the language, no disc needed. The language
// comes from the console configuration (choice 6, the start-up value).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/shell/shell_links.h"
#include "locale_fixture.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/MultiLineString.h"

namespace localetest {
namespace {

// The console language code of each of the game's languages.
constexpr int32_t kConsoleCode[cLocalization::kLanguageCount] = {
    cConsoleConfig::kLanguageEnglish, cConsoleConfig::kLanguageFrench,
    cConsoleConfig::kLanguageGerman,  cConsoleConfig::kLanguageSpanish,
    cConsoleConfig::kLanguageItalian, cConsoleConfig::kLanguageDutch,
};

// Wires a console configuration into the shell without a disc or a booted machine, as the
// functions tested here need no locale file.
class FormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        mAppLink.config = &mConfig;
        shell::Links links{};
        links.app = &mAppLink;
        shell::SetLinks(links);
    }
    // The links point at mAppLink, a member of this fixture, so they must be dropped before the
    // fixture is destroyed.
    void TearDown() override { shell::ResetLinks(); }

    // A new service on a console of `language`.
    cLocalization& In(eBELocale language) {
        // The configuration has to change before the new service is built, because a service keeps
        // the language it first took from the console. The old service is destroyed before the
        // next is made, as a service registers itself as the one singleton. A reference from an
        // earlier call is therefore dead after this one.
        mConfig = TestConsoleConfig(kConsoleCode[language]);
        mLocalization.reset();
        mLocalization.emplace();
        EXPECT_EQ(mLocalization->GetLanguage(), language);
        return *mLocalization;
    }

    TestConsoleConfig mConfig{cConsoleConfig::kLanguageEnglish};
    TestAppLink mAppLink;
    std::optional<cLocalization> mLocalization;
};

// The buffer is filled with '#' so that a missing terminator shows up as extra characters in the
// result. `size` is passed on unchecked and must not exceed 32.
std::u16string Number(cLocalization& localization, int value, unsigned size = 32) {
    char16_t out[32];
    std::fill(std::begin(out), std::end(out), u'#');
    localization.GetLocalNumber(value, out, size);
    return out;
}

std::u16string Currency(cLocalization& localization, int value) {
    char16_t out[32];
    localization.GetLocalCurrency(value, out, 32);
    return out;
}

// Each case gives one value and its two written forms. The two differ for negative values: -1234
// is written as "0" by the number call but as "$-1,234" by the currency call. Spanish has no
// grouping at all, French groups with no-break spaces, and Dutch puts the currency sign in front
// with a blank. The smallest int is included because its magnitude, 2147483648, does not fit into
// an int.
TEST_F(FormatTest, NumbersAndAmountsAreGroupedTheLanguagesWay) {
    const struct {
        eBELocale language;
        int value;
        std::u16string number;
        std::u16string currency;
    } cases[] = {
        {kBELocaleEnglish, 1234567, u"1,234,567", u"$1,234,567"},
        {kBELocaleFrench, 1234567, u"1\u00a0234\u00a0567", u"1\u00a0234\u00a0567\u00a0\u0080"},
        {kBELocaleGerman, 1234567, u"1.234.567", u"1.234.567\u00a0\u0080"},
        {kBELocaleSpanish, 1234567, u"1234567", u"1234567\u00a0\u0080"},
        {kBELocaleItalian, 1234567, u"1.234.567", u"1.234.567 \u0080"},
        {kBELocaleDutch, 1234567, u"1.234.567", u"\u0080 1.234.567"},
        {kBELocaleEnglish, 1500, u"1,500", u"$1,500"},
        {kBELocaleGerman, 1500, u"1.500", u"1.500\u00a0\u0080"},
        {kBELocaleDutch, 1500, u"1.500", u"\u0080 1.500"},
        {kBELocaleEnglish, 999, u"999", u"$999"},
        {kBELocaleEnglish, 1000, u"1,000", u"$1,000"},
        {kBELocaleEnglish, 0, u"0", u"$0"},
        {kBELocaleEnglish, -5, u"0", u"$-5"},
        {kBELocaleEnglish, -1234, u"0", u"$-1,234"},
        {kBELocaleEnglish, 2147483647, u"2,147,483,647", u"$2,147,483,647"},
        {kBELocaleGerman, -2147483647 - 1, u"0", u"-2.147.483.648\u00a0\u0080"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.language) + " " + std::to_string(test.value));
        cLocalization& localization = In(test.language);
        EXPECT_EQ(Number(localization, test.value), test.number);
        EXPECT_EQ(Currency(localization, test.value), test.currency);
    }
}

TEST_F(FormatTest, NumbersStayInsideTheGivenSize) {
    cLocalization& localization = In(kBELocaleEnglish);
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    // A size of 4 leaves three characters and the terminator, so "1,234,567" becomes "1,2". The
    // '#' at index 4 shows that nothing was written behind it.
    localization.GetLocalNumber(1234567, out, 4);
    EXPECT_EQ(std::u16string(out), u"1,2");
    EXPECT_EQ(out[4], u'#');
    // With a size of 1 there is room for the terminator alone. The ',' at index 1 is left over
    // from the number written just before.
    localization.GetLocalCurrency(1234567, out, 1);
    EXPECT_EQ(out[0], u'\0');
    EXPECT_EQ(out[1], u',');
    localization.GetLocalNumber(5, nullptr, 4);  // nothing to write into
}

// Selects which of the service's three time functions a case goes through.
enum class Unit { kSeconds, kMilliseconds, kTicks };

TEST_F(FormatTest, TimesAreWrittenWithTheLanguagesSeparators) {
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, and 125370 milliseconds are 2 minutes and
    // 5.37 seconds. Ticks run at 60 a second: 7530 / 60 is 125.5, hence "02:05.50", and a single
    // tick is 1.67 hundredths, cut to "01" and not rounded up. In the minutes and seconds format a
    // zero minute is left out but its colon stays, as in ":45". The format 9 has no name and is
    // written as seconds and hundredths.
    const struct {
        eBELocale language;
        Unit unit;
        int value;
        eLocalizationTimeFormat format;
        const char* text;
    } cases[] = {
        {kBELocaleEnglish, Unit::kSeconds, 3725, kTimeHoursMinutesSeconds, "1:02:05"},
        {kBELocaleFrench, Unit::kSeconds, 3725, kTimeHoursMinutesSeconds, "1h02m05"},
        {kBELocaleEnglish, Unit::kSeconds, 125, kTimeMinutesSeconds, "2:05"},
        {kBELocaleEnglish, Unit::kSeconds, 45, kTimeMinutesSeconds, ":45"},
        {kBELocaleFrench, Unit::kSeconds, 45, kTimeMinutesSeconds, ":45"},
        {kBELocaleEnglish, Unit::kSeconds, 125, kTimeMinutesSecondsHundredths, "02:05.00"},
        {kBELocaleGerman, Unit::kSeconds, 125, kTimeMinutesSecondsHundredths, "02:05,00"},
        {kBELocaleEnglish, Unit::kSeconds, 125, kTimeSecondsHundredths, "125.00"},
        {kBELocaleDutch, Unit::kSeconds, 7, static_cast<eLocalizationTimeFormat>(9), "07,00"},
        {kBELocaleEnglish, Unit::kMilliseconds, 125370, kTimeMinutesSecondsHundredths, "02:05.37"},
        {kBELocaleGerman, Unit::kMilliseconds, 125370, kTimeMinutesSecondsHundredths, "02:05,37"},
        {kBELocaleFrench, Unit::kMilliseconds, 125370, kTimeMinutesSecondsHundredths, "02'05\"37"},
        {kBELocaleFrench, Unit::kMilliseconds, 3725000, kTimeHoursMinutesSeconds, "1h02m05"},
        {kBELocaleEnglish, Unit::kMilliseconds, 125370, kTimeSecondsHundredths, "125.37"},
        {kBELocaleEnglish, Unit::kTicks, 60, kTimeSecondsHundredths, "01.00"},
        {kBELocaleEnglish, Unit::kTicks, 7530, kTimeMinutesSecondsHundredths, "02:05.50"},
        {kBELocaleGerman, Unit::kTicks, 1, kTimeSecondsHundredths, "00,01"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        cLocalization& localization = In(test.language);
        cVKString text;
        switch (test.unit) {
            case Unit::kSeconds: {
                // Seconds have two forms, one returning a string and one filling a caller's
                // buffer. Both are checked, as they must give the same text.
                text = localization.GetLocalTime(test.value, test.format);
                char out[128];
                localization.GetLocalTime(test.value, out, sizeof out, test.format);
                EXPECT_STREQ(out, test.text);
                break;
            }
            case Unit::kMilliseconds:
                text = localization.GetLocalTimeFromMilliseconds(test.value, test.format);
                break;
            case Unit::kTicks:
                text = localization.GetLocalTimeFromTicks(test.value, test.format);
                break;
        }
        EXPECT_STREQ(text.c_str(), test.text);
    }
    // A small buffer receives a cut, terminated text.
    char small[4] = {'#', '#', '#', '#'};
    // A size of 3 keeps two characters of "1:02:05" and the terminator, and the fourth byte must
    // stay untouched.
    In(kBELocaleEnglish).GetLocalTime(3725, small, 3, kTimeHoursMinutesSeconds);
    EXPECT_STREQ(small, "1:");
    EXPECT_EQ(small[3], '#');
}

// Builds the tag table, runs ReplaceString and checks its limits on the way: nothing may be
// written past `outSize`, and the returned length must equal that of the text without its
// terminator. Tests then compare just the text.
std::string Replace(const std::u16string& text,
                    std::initializer_list<std::pair<const char*, const char*>> tags,
                    int outSize = 600) {
    std::vector<tSwitchableTags> table;
    for (const auto& [tag, value] : tags) {
        tSwitchableTags entry{};
        // snprintf cuts a long tag or value to its field and still terminates it, so a test with
        // overlong text would silently check a shorter one.
        std::snprintf(entry.tag, sizeof entry.tag, "%s", tag);
        std::snprintf(entry.value, sizeof entry.value, "%s", value);
        table.push_back(entry);
    }
    // Eight bytes more than the function is told about. The first of them must still be '#'
    // afterwards.
    std::string out(static_cast<size_t>(outSize) + 8, '#');
    const int length = cLocalization::ReplaceString(
        text.c_str(), table.data(), static_cast<int>(table.size()), out.data(), outSize);
    EXPECT_EQ(out[static_cast<size_t>(outSize)], '#') << "wrote past the output size";
    const std::string result(out.c_str());
    EXPECT_EQ(static_cast<size_t>(length), result.size());
    return result;
}

TEST_F(FormatTest, ReplaceStringReplacesEachTagEverywhereOnce) {
    EXPECT_EQ(Replace(u"<N> of <N>", {{"<N>", "3"}}), "3 of 3");
    // The inserted text contains the tag itself. The search has to go on behind the insertion, or
    // it would find the same tag again without end.
    EXPECT_EQ(Replace(u"Hi <P>!", {{"<P>", "<P><P>"}}), "Hi <P><P>!");
    EXPECT_EQ(Replace(u"Level %d, player %s", {{"%d", "7"}, {"%s", "two"}}), "Level 7, player two");
    // Tags apply in array order: the first one's text is searched by the second.
    EXPECT_EQ(Replace(u"<A>", {{"<A>", "<B>"}, {"<B>", "b"}}), "b");
    // An empty tag would match at any position, so it is passed over.
    EXPECT_EQ(Replace(u"<A>", {{"", "x"}}), "<A>");
    EXPECT_EQ(Replace(u"no tags", {{"<A>", "x"}}), "no tags");
    // The output has one byte per character. U+00E9 fits and becomes the byte E9, while U+2122
    // does not fit and is written out as the text \x2122.
    EXPECT_EQ(Replace(u"Brand\u2122 caf\u00e9", {}), "Brand\\x2122 caf\xE9");

    // A result longer than the work buffer is cut at 511 characters, or at
    // the output size minus one.
    const std::u16string many(300, u'x');
    // 300 characters doubled make 600. The default output size of 600 would let 599 through, so
    // the cut at 511 comes from the work buffer.
    EXPECT_EQ(Replace(many, {{"x", "yy"}}), std::string(511, 'y'));
    EXPECT_EQ(Replace(many, {{"x", "yy"}}, 100), std::string(99, 'y'));
    // A size of 1 holds nothing but the terminator, so the length must be 0.
    EXPECT_EQ(Replace(u"abc", {}, 1), "");
}

TEST_F(FormatTest, ReplaceTagsReportsWhetherItReplaced) {
    // Replacement happens in place and the text may grow, so the array has the full work buffer
    // size and not just that of its first text.
    char text[cLocalization::kWorkBufferSize] = "a <T> b <T>";
    // The result is a flag and not a count: two tags were replaced and the answer is still 1.
    EXPECT_EQ(cLocalization::ReplaceTags(text, "<T>", "<T>!"), 1);
    EXPECT_STREQ(text, "a <T>! b <T>!");
    EXPECT_EQ(cLocalization::ReplaceTags(text, "<U>", "x"), 0);
    EXPECT_EQ(cLocalization::ReplaceTags(text, "", "x"), 0);
    EXPECT_STREQ(text, "a <T>! b <T>!");
}

// A font whose every character advances 10 units; the measuring calls the
// line breaker and the offsets filler make of the bitmap font.
struct FixedFont {
    // The members carry the names that the measuring code looks up in a font, so they cannot be
    // renamed here alone.
    struct {
        float x = 1.0f;
        float y = 1.0f;
    } m_Scale;
    int cellHeight = 16;

    float charAdvance(char16_t, bool) const { return 10.0f; }
    // Adds up the advances until the terminator and applies the scale once, here, since
    // charAdvance gives the unscaled 10. The rectangle is optional.
    float textExtent(float sx, float sy, const char16_t* text, tRect* rect, bool) const {
        float width = 0.0f;
        for (const char16_t* unit = text; *unit != 0; ++unit) {
            width += sx * charAdvance(*unit, false);
        }
        if (rect != nullptr) {
            *rect = tRect(0.0f, 0.0f, width, sy * static_cast<float>(cellHeight));
        }
        return width;
    }
};

// A break overwrites the blank with a carriage return, so the text keeps its length and can be
// marked in place. At width 75, "aaa bbb" takes 70 and the next character would reach 80, so the
// break goes to the blank after "bbb". At scale 2 the same text breaks after each word, as "aaa b"
// already takes 100. A word wider than the line is not split: "longword" takes 80 of 30 and the
// break waits for the next blank. Two backslashes are a forced break and become a blank and a
// return, and empty text still counts as one line.
TEST_F(FormatTest, LinesBreakAtTheLastBlankBeforeTheWidthIsExceeded) {
    const FixedFont font;
    const struct {
        std::u16string text;
        float maxWidth;
        float scale;
        int lines;
        std::u16string marked;
    } cases[] = {
        {u"abcdefghijklmnop", 50.0f, 1.0f, 1, u"abcdefghijklmnop"},
        {u"aaa bbb ccc", 75.0f, 1.0f, 2, u"aaa bbb\rccc"},
        {u"aaa bbb ccc", 35.0f, 1.0f, 3, u"aaa\rbbb\rccc"},
        {u"aaa bbb ccc", 75.0f, 2.0f, 3, u"aaa\rbbb\rccc"},
        {u"aaa bbb ccc", 200.0f, 1.0f, 1, u"aaa bbb ccc"},
        {u"one\rtwo", 200.0f, 1.0f, 2, u"one\rtwo"},
        {u"one\\\\two", 200.0f, 1.0f, 2, u"one \rtwo"},
        {u"a\\\\\\\\b", 200.0f, 1.0f, 3, u"a \r \rb"},
        {u"longword x", 30.0f, 1.0f, 2, u"longword\rx"},
        {u"", 30.0f, 1.0f, 1, u""},
    };
    for (const auto& test : cases) {
        // The line breaker writes into its argument, so each case works on a copy.
        std::u16string text = test.text;
        EXPECT_EQ(cMultiLineString::CreateLineMarkersInPlace(text.data(), test.maxWidth, &font,
                                                             test.scale),
                  test.lines);
        EXPECT_EQ(text, test.marked);
    }
}

TEST_F(FormatTest, LineOffsetsPointAtEachLineAndMeasureTheBlock) {
    const FixedFont font;
    std::u16string text = u"aaa bbbbb cc";
    const int lines = cMultiLineString::CreateLineMarkersInPlace(text.data(), 65.0f, &font, 1.0f);
    ASSERT_EQ(lines, 3);
    // The filler writes one pointer per line and is not told how many fit, so the count from the
    // line breaker has to size the array first.
    std::vector<char16_t*> starts(static_cast<size_t>(lines));
    tRect extent(9.0f, 9.0f, 0.0f, 0.0f);
    // Needs the markers set above. It turns them into terminators, which is why each start below
    // reads as a string of its own, and `text` no longer holds the whole block.
    cMultiLineString::FillLineOffsets(&font, text.data(), starts.data(), &extent);
    EXPECT_EQ(std::u16string(starts[0]), u"aaa");
    EXPECT_EQ(std::u16string(starts[1]), u"bbbbb");
    EXPECT_EQ(std::u16string(starts[2]), u"cc");
    // The widest line is "bbbbb" with 5 * 10 units, and three lines of the cell height 16 make 48.
    EXPECT_FLOAT_EQ(extent.w, 50.0f);
    EXPECT_FLOAT_EQ(extent.h, 48.0f);
    EXPECT_FLOAT_EQ(extent.x, 9.0f);  // only the size members are written
}

}  // namespace
}  // namespace localetest
