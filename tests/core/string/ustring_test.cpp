#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/string/UString.h"

namespace {

TEST(UString, LengthAndFind) {
    EXPECT_EQ(USTR_length(u""), 0);
    EXPECT_EQ(USTR_length(u"h\u00E9llo"), 5);
    EXPECT_EQ(USTR_findchar(u"abcabc", u'c'), 2);
    EXPECT_EQ(USTR_findchar(u"abc", u'z'), 65535) << "absent is 65535, not -1";
    EXPECT_EQ(USTR_findchar(u"abc", 0), 65535) << "the terminator is never found";
}

TEST(UString, Compare) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int count;
        int expected;
    };
    const Case cases[] = {
        {u"abc", u"abc", 100, 0},  {u"abc", u"abd", 100, 'c' - 'd'},
        {u"abc", u"abd", 2, 0},    {u"ab", u"abc", 100, -'c'},
        {u"abc", u"ab", 100, 'c'}, {u"\uFFFF", u"a", 100, 0xFFFF - 'a'},
        {u"", u"", 100, 0},        {u"abc", u"xyz", 0, 0},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(USTR_ncompare(item.a, item.b, item.count), item.expected);
    }
    EXPECT_EQ(USTR_compare(u"same", u"same"), 0);
    EXPECT_LT(USTR_compare(u"a", u"b"), 0);
}

TEST(UString, Copies) {
    char16_t out[8];
    std::memset(out, 0x55, sizeof out);
    USTR_ncopy(out, u"abcdef", 3);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(out[4], 0x5555) << "nothing written past the terminator";

    USTR_copy(out, u"xy");
    EXPECT_EQ(std::u16string(out), u"xy");

    USTR_copycstr(out, "\xE9t\xE9");
    EXPECT_EQ(std::u16string(out), u"\u00E9t\u00E9") << "zero extension (Latin-1)";

    std::memset(out, 0x55, sizeof out);
    USTR_ncopycstr(out, "abcdef", 2);
    EXPECT_EQ(out[0], u'a');
    EXPECT_EQ(out[1], u'b');
    EXPECT_EQ(out[2], 0x5555) << "no terminator";
    USTR_ncopycstr(out, "z", 5);
    EXPECT_EQ(out[0], u'z');
    EXPECT_EQ(out[1], u'b') << "stops at the source terminator";
}

TEST(UString, EscapesRoundTrip) {
    struct Case {
        const char16_t* wide;
        const char* narrow;
    };
    const Case cases[] = {
        {u"plain", "plain"},      {u"caf\u00E9", "caf\xE9"}, {u"\u2122", "\\x2122"},
        {u"a\\xb", "a\\x005cxb"}, {u"\\y", "\\y"},           {u"\uABCD\u0100", "\\xabcd\\x0100"},
    };
    for (const Case& item : cases) {
        char narrow[64];
        USTR_strcpyW(narrow, sizeof narrow, item.wide);
        EXPECT_STREQ(narrow, item.narrow);
        char16_t wide[64];
        USTR_strcpyA(wide, narrow);
        EXPECT_EQ(std::u16string(wide), std::u16string(item.wide));
    }
}

TEST(UString, StrcpyAKeepsMalformedEscapesAsText) {
    struct Case {
        const char* narrow;
        const char16_t* wide;
    };
    const Case cases[] = {
        {"\\x12", u"\\x12"},      // runs into the terminator
        {"\\x12G4", u"\\x12G4"},  // not a digit
        {"\\xABCD", u"\\xABCD"},  // upper case is not recognised
        {"\\x", u"\\x"},         {"\\", u"\\"}, {"\\x0041\\x0042", u"AB"},
    };
    for (const Case& item : cases) {
        char16_t wide[32];
        USTR_strcpyA(wide, item.narrow);
        EXPECT_EQ(std::u16string(wide), std::u16string(item.wide)) << item.narrow;
    }
}

TEST(UString, StrcpyWStopsAtTheDestinationSize) {
    char out[8];
    std::memset(out, 'Z', sizeof out);
    USTR_strcpyW(out, 5, u"abcdefgh");
    EXPECT_STREQ(out, "abcd");
    EXPECT_EQ(out[5], 'Z');

    // An escape that would not fit whole is left out.
    USTR_strcpyW(out, 8, u"ab\u2122");
    EXPECT_STREQ(out, "ab");
    USTR_strcpyW(out, 9 - 1, u"a\u2122");
    EXPECT_STREQ(out, "a\\x2122");

    USTR_strcpyW(out, 1, u"abc");
    EXPECT_STREQ(out, "");
    out[0] = 'Q';
    USTR_strcpyW(out, 0, u"abc");
    EXPECT_EQ(out[0], 'Q');
}

}  // namespace
