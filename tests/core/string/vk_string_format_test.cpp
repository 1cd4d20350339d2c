#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/string/VKString.h"
#include "core/string/VKStringStorage.h"

namespace {

// What the C library makes of the same format, for comparison.
template <typename... Args>
std::string Reference(const char* format, Args... args) {
    char text[1024];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

TEST(VKStringFormat, EstimateChoosesTheBlock) {
    // Two integers and a double: 1 + 32 + 1 + 32 + 1 + 64 = 131 characters
    // are asked for, which needs the 192-byte block.
    cVKString text("short");
    EXPECT_EQ(text.getCapacity(), 20);
    text.printf("%d,%d,%f", 1, 2, 3.5);
    EXPECT_STREQ(text, "1,2,3.500000");
    EXPECT_EQ(text.getStorageTag(), static_cast<uint16_t>(eVKStringStorage::kPool192));
    EXPECT_EQ(text.getCapacity(), 180);
}

TEST(VKStringFormat, SizeModifiersAndLongOutputFit) {
    // Each of these outgrew the old estimate, which skipped one size letter
    // and counted unknown letters as nothing.
    cVKString text;
    text.printf("%lld|%hhd|%zu|%llx", static_cast<long long>(INT64_MIN),
                static_cast<signed char>(-128), static_cast<size_t>(SIZE_MAX),
                static_cast<unsigned long long>(UINT64_MAX));
    EXPECT_EQ(std::string(text),
              Reference("%lld|%hhd|%zu|%llx", static_cast<long long>(INT64_MIN),
                        static_cast<signed char>(-128), static_cast<size_t>(SIZE_MAX),
                        static_cast<unsigned long long>(UINT64_MAX)));

    text.printf("%f", 1e200);
    EXPECT_EQ(std::string(text), Reference("%f", 1e200));
    EXPECT_GT(text.getLength(), 200);
    EXPECT_LT(text.getLength(), text.getCapacity());

    text.printf("%.300f", 0.5);
    EXPECT_EQ(text.getLength(), 302);

    text.printf("[%-300s]", "x");
    EXPECT_EQ(text.getLength(), 302);
}

TEST(VKStringFormat, CommonConversions) {
    struct Case {
        std::string got;
        const char* expected;
    };
    cVKString text;
    auto format = [&](const char* fmt, auto... args) {
        text.printf(fmt, args...);
        return std::string(text);
    };
    const Case cases[] = {
        {format("%s_%02d", "song", 7), "song_07"},
        {format("%.2f", 2.5), "2.50"},
        {format("%c%c", 'o', 'k'), "ok"},
        {format("%5.1s|", "abc"), "    a|"},
        {format("%*d", 6, 42), "    42"},
        {format("%.*s", 2, "abcdef"), "ab"},
        {format("%d%%", 100), "100%"},
        {format("%#x", 255u), "0xff"},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.got, item.expected);
    }
}

TEST(VKStringFormat, PrecisionBoundsUnterminatedText) {
    const char bytes[3] = {'a', 'b', 'c'};  // no terminator
    cVKString text;
    text.printf("%.3s", bytes);
    EXPECT_STREQ(text, "abc");
}

TEST(VKStringFormat, ArgumentsMayPointIntoTheString) {
    cVKString text("name");
    text.printf("<%s>%s", text.c_str(), text.c_str());
    EXPECT_STREQ(text, "<name>name");

    cVKString shared("base");
    cVKString other(shared);
    shared.printf("%s-%d", shared.c_str(), 2);
    EXPECT_STREQ(shared, "base-2");
    EXPECT_STREQ(other, "base");
}

TEST(VKStringFormat, EmptyResult) {
    cVKString text("old contents");
    text.printf("%s", "");
    EXPECT_EQ(text.getLength(), 0);
    EXPECT_STREQ(text, "");
}

}  // namespace
