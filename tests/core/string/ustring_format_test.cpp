#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/string/UString.h"

namespace {

// Formats with an 8-bit format into a roomy buffer.
template <typename... Args>
std::u16string Format(const char* format, Args... args) {
    char16_t out[512];
    USTR_sprintf(out, 512, format, args...);
    return std::u16string(out);
}

std::u16string Widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

struct FormatCase {
    std::u16string got;
    std::u16string expected;
    const char* why;
};

TEST(UStringFormat, Integers) {
    const FormatCase cases[] = {
        {Format("%d", 42), u"42", "plain"},
        {Format("%i", -7), u"-7", "negative"},
        {Format("%05d", -42), u"-00042", "zero fill covers the digits only"},
        {Format("%5d", -42), u"  -42", "space fill"},
        {Format("%-5d|", 42), u"42   |", "left-justified"},
        {Format("%+d", 5), u"+5", "plus"},
        {Format("%+d", 0), u" 0", "plus prints zero with a space"},
        {Format("% d", 5), u" 5", "space flag"},
        {Format("% d", -5), u"-5", "space flag, negative"},
        {Format("%d", static_cast<int>(0x80000000u)), u"-2147483648", "most negative"},
        {Format("%#o", 8), u"010", "octal prefix"},
        {Format("%o", 8), u"10", "octal"},
        {Format("%#x", 255), u"0xff", "hex prefix"},
        {Format("%X", 255), u"FF", "upper-case hex"},
        {Format("%#X", 255), u"0xFF", "the prefix x stays lower case"},
        {Format("%p", 255), u"000000ff", "pointers are eight zero-filled digits"},
        {Format("%P", 0xABC), u"00000ABC", "upper-case pointer"},
        {Format("%u", 7), u"7", "unsigned"},
        {Format("%u", -1), u"4294967295", "unsigned sees all 32 bits"},
        {Format("%x", static_cast<int>(0x80000000u)), u"80000000", "2^31 in hex"},
        {Format("%*d", 4, 1), u"   1", "width from the arguments"},
        {Format("%d", 0), u"0", "zero"},
    };
    for (const FormatCase& item : cases) {
        EXPECT_EQ(item.got, item.expected) << item.why;
    }
}

TEST(UStringFormat, FloatingPoint) {
    char reference[64];
    std::snprintf(reference, sizeof reference, "%.2f", 2.745);
    const FormatCase cases[] = {
        {Format("%.0f", 2.7), u"2", "precision 0 truncates"},
        {Format("%.0f", -2.7), u"-2", "and keeps the sign"},
        {Format("%f", 1.5), u"1.500000", "default precision 6"},
        {Format("%.2f", -0.125), u"-0.12", "negative fixed point (the C library's rounding)"},
        {Format("%8.3f", 3.14159), u"   3.142", "width"},
        {Format("%e", 123.9), u"123", "e truncates to an int"},
        {Format("%g", -5.5), u"-5", "g too"},
        {Format("%.2f", 2.745), Widen(reference), "as the C library rounds"},
        {Format("%.12f", 0.5), u"0.500000000", "precisions above 9 are held at 9"},
        {Format("%e", 1e30), u"2147483647", "saturates like the console"},
    };
    for (const FormatCase& item : cases) {
        EXPECT_EQ(item.got, item.expected) << item.why;
    }
    // A very large value still formats in full.
    const std::u16string big = Format("%.1f", 1e300);
    EXPECT_EQ(big.size(), 303u);
    EXPECT_EQ(big.substr(big.size() - 2), u".0");
}

TEST(UStringFormat, TextAndSpecialConversions) {
    const char16_t* wide = u"w\u2122";
    const FormatCase cases[] = {
        {Format("%s", wide), u"w\u2122", "UTF-16 text"},
        {Format("%5s|", u"ab"), u"ab|", "width is ignored for text"},
        {Format("%s", static_cast<const char16_t*>(nullptr)), u"(null)", "null text"},
        {Format("%S", "narrow"), u"narrow", "8-bit text"},
        {Format("%S", "\xE9"), u"\uFFE9", "8-bit text is sign-extended"},
        {Format("%S", static_cast<const char*>(nullptr)), u"(null)", "null 8-bit text"},
        {Format("%c", 0x2122), u"\u2122", "c keeps 16 bits"},
        {Format("%C", 0x1E9), u"\uFFE9", "C keeps 8 bits, sign-extended"},
        {Format("100%%"), u"100%", "percent"},
        {Format("%ld", 5), u"ld", "no length modifiers: l and d print as text"},
        {Format("%y"), u"y", "unknown conversion prints itself"},
        {Format("abc%"), u"abc", "a format ending in a conversion stops"},
        {Format("abc%-08"), u"abc", "likewise after flags and width"},
        {Format("\xE9"), u"\uFFE9", "the 8-bit format is sign-extended"},
    };
    for (const FormatCase& item : cases) {
        EXPECT_EQ(item.got, item.expected) << item.why;
    }

    int count = -1;
    EXPECT_EQ(Format("abc%n-%d", &count, 9), u"abc-9");
    EXPECT_EQ(count, 3);
}

TEST(UStringFormat, WideFormat) {
    char16_t out[64];
    USTR_sprintf(out, 64, u"%s=%d \u2122", u"n", 12);
    EXPECT_EQ(std::u16string(out), u"n=12 \u2122");
}

TEST(UStringFormat, OutputStopsAtItsSize) {
    char16_t out[8];
    for (char16_t& unit : out) {
        unit = u'#';
    }
    USTR_sprintf(out, 5, "%s-%d", u"abcdef", 12345);
    EXPECT_EQ(std::u16string(out), u"abcd");
    EXPECT_EQ(out[5], u'#');

    int count = 0;
    USTR_sprintf(out, 3, "%d%n", 123456, &count);
    EXPECT_EQ(std::u16string(out), u"12");
    EXPECT_EQ(count, 6) << "n counts the whole text";

    out[0] = u'#';
    USTR_sprintf(out, 0, "abc");
    EXPECT_EQ(out[0], u'#');

    // Widths beyond the number buffer are cut, never overrun.
    char16_t wide[2048];
    USTR_sprintf(wide, 2048, "%*d", 100000, 7);
    EXPECT_LT(USTR_length(wide), 2048);
    EXPECT_EQ(wide[USTR_length(wide) - 1], u'7');
}

TEST(UStringFormat, LongNarrowFormatIsCut) {
    std::string format(3000, 'a');
    char16_t out[4096];
    USTR_sprintf(out, 4096, format.c_str());
    EXPECT_EQ(USTR_length(out), 1023);
}

}  // namespace
