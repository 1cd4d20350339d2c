// The runtime's C utilities: conversions and the formatter's own rules.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/files/stdc/StdC.h"

namespace {

namespace stdc = qz::core::stdc;

TEST(StdC, IntegerConversions) {
    char buffer[80];
    EXPECT_STREQ(stdc::ConvertIToA(-5, buffer, 10), "-5");
    EXPECT_STREQ(stdc::ConvertIToA(0, buffer, 10), "0");
    EXPECT_STREQ(stdc::ConvertIToA(-2147483647 - 1, buffer, 10), "-2147483648");
    EXPECT_STREQ(stdc::ConvertIToA(255, buffer, 16), "ff") << "digits above 9 are letters";
    EXPECT_STREQ(stdc::ConvertIToA(-1, buffer, 16), "ffffffff") << "other radixes are unsigned";
    EXPECT_STREQ(stdc::ConvertIToA(35, buffer, 36), "z");
    EXPECT_STREQ(stdc::ConvertIToA(8, buffer, 8), "10");
    EXPECT_STREQ(stdc::ConvertI64ToA(-9223372036854775807LL - 1, buffer, 10),
                 "-9223372036854775808");
    EXPECT_STREQ(stdc::ConvertUI64ToA(18446744073709551615ull, buffer), "18446744073709551615");
    EXPECT_STREQ(stdc::ConvertXToA(255, buffer, stdc::kHexUpper), "FF");
    EXPECT_STREQ(stdc::ConvertXToA(255, buffer, stdc::kHexLower), "ff");
    EXPECT_STREQ(stdc::ConvertX64ToA(0, buffer, stdc::kHexUpper), "0");
}

TEST(StdC, FloatingPointConversions) {
    struct Case {
        double value;
        int precision;
        const char* fixed;
    };
    const Case cases[] = {
        {0.5, 6, "0.500000"}, {2.5, 0, "3"},    {0.125, 2, "0.13"}, {-1.25, 1, "-1.3"},
        {9.99, 1, "10.0"},    {0.0, 2, "0.00"}, {1e46, 2, "?.??"},  {-0.004, 2, "0.00"},
    };
    char buffer[128];
    for (const Case& test : cases) {
        EXPECT_STREQ(stdc::ConvertfToA(buffer, test.value, test.precision), test.fixed)
            << test.value << " p" << test.precision;
    }
    EXPECT_STREQ(stdc::ConvertfToA(buffer, std::nan(""), 3), "#NAN");
    EXPECT_STREQ(stdc::ConvertgToA(buffer, 0.0001, 6, false), "0.0001");
    EXPECT_STREQ(stdc::ConvertgToA(buffer, 1234567.0, 6, false), "1.234567e6");
    EXPECT_STREQ(stdc::ConvertgToA(buffer, 1234567.0, 6, true), "1.234567E6");
    EXPECT_STREQ(stdc::ConverteToA(buffer, 0.00025, 2), "2.50e-4");
    double mantissa = 0;
    int exponent = 0;
    stdc::GetExpValue(-3.0e12, mantissa, exponent);
    EXPECT_DOUBLE_EQ(mantissa, -3.0);
    EXPECT_EQ(exponent, 12);
    stdc::GetExpValue(HUGE_VAL, mantissa, exponent);
    EXPECT_EQ(exponent, 999) << "infinity ends instead of looping";
}

std::string Format(const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    stdc::Vsprintf(buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

std::string FormatN(unsigned size, int& result, const char* format, ...) {
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    result = stdc::Vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return buffer;
}

TEST(StdC, FormatterRules) {
    EXPECT_EQ(Format("%05d", -42), "-0042");
    EXPECT_EQ(Format("%-5d|", 42), "42   |");
    EXPECT_EQ(Format("%*d", 4, 7), "   7");
    EXPECT_EQ(Format("%ld", 7), "d") << "an unknown conversion consumes one argument";
    EXPECT_EQ(Format("%s %s", "a", static_cast<const char*>(nullptr)), "a (null)");
    EXPECT_EQ(Format("%x %X %I64u", 255u, 255u, 5000000000ull), "ff FF 5000000000");
    EXPECT_EQ(Format("%c%%%o", 'q', 8), "q%10");
    EXPECT_EQ(Format("%.2f %.20f", 1.005, 0.5), "1.00 0.5000000000");
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(0x1234)), "00001234");
    const char16_t wide[] = {u'h', u'i', 0x263A, 0};
    EXPECT_EQ(Format("%S", wide), "hi:");
    int count = 0;
    EXPECT_EQ(Format("abc%n", &count), "abc");
    EXPECT_EQ(count, 3);

    int result = 0;
    EXPECT_EQ(FormatN(4, result, "abcdef"), "abc");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(FormatN(16, result, "%*d", 4, 7), "   7");
    EXPECT_EQ(result, 4);
    char untouched[4] = "xyz";
    EXPECT_EQ(stdc::Snprintf(untouched, 0, "abc"), -1);
    EXPECT_STREQ(untouched, "xyz");
}

TEST(StdC, MemoryAndStrings) {
    uint8_t bytes[11] = {};
    stdc::MemFill32(bytes + 1, 0x01020304, 10);
    const uint8_t expected[11] = {0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2};
    EXPECT_EQ(std::memcmp(bytes, expected, 11), 0);
    char text[8] = "xxxxxxx";
    stdc::StringnCopy(text, "ab", 5);
    EXPECT_STREQ(text, "ab");
    stdc::StringnCopy(text, "abcdef", 3);
    EXPECT_EQ(std::string(text, 4), "abcx") << "no NUL when the source is longer";
    EXPECT_EQ(stdc::StringCompare("a", "b"), -1);
    EXPECT_EQ(stdc::StringCompare("\x80", "a"), -1) << "characters compare as signed";
    EXPECT_EQ(stdc::StringNoCaseCompare("ABC", "abc"), 0);
    EXPECT_EQ(stdc::StringnCompare("abcx", "abcy", 3), 0);
    const char* hay = "a/b/c";
    EXPECT_EQ(stdc::FindLastCharInString(hay, '/'), hay + 3);
    EXPECT_EQ(stdc::FindFirstCharInString(hay, '\0'), hay + 5);
    EXPECT_EQ(stdc::FindFirstCharInString(hay, 'z'), nullptr);
    char16_t wide[4];
    stdc::ConvertAToW(wide, "\xE9z");
    EXPECT_EQ(wide[0], 0xE9);
    EXPECT_EQ(stdc::WStringLength(wide), 2u);
}

}  // namespace
