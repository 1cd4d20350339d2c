#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/string/VKString.h"
#include "core/xml/XMLBlock.h"

namespace {

std::string AfterSetTag(const std::string& before, const std::string& text) {
    char field[tXMLBlock::kTextBufferSize];
    std::memset(field, '!', sizeof(field));  // nothing past the value may be read
    std::memcpy(field, before.c_str(), before.size() + 1);
    tXMLBlock::SetTag(field, text.c_str(), static_cast<int>(text.size()));
    EXPECT_EQ(field[255], '!') << "the last byte of the buffer is never written";
    return field;
}

TEST(XMLBlock, TextBufferKeeps254CharactersAndMarksACut) {
    EXPECT_EQ(AfterSetTag("", "abc"), "abc");
    EXPECT_EQ(AfterSetTag("ab", "cd"), "abcd");
    // Exactly filling the room is no cut.
    EXPECT_EQ(AfterSetTag(std::string(250, 'a'), "bcde"), std::string(250, 'a') + "bcde");

    const std::string cut = AfterSetTag(std::string(250, 'a'), "0123456789");
    EXPECT_EQ(cut.size(), 254u);
    EXPECT_EQ(cut, std::string(248, 'a') + "_trunc");

    const std::string longText(300, 'z');
    EXPECT_EQ(AfterSetTag("", longText), std::string(248, 'z') + "_trunc");
    // A full buffer takes nothing and is not marked again.
    EXPECT_EQ(AfterSetTag(std::string(254, 'f'), "x"), std::string(254, 'f'));
}

TEST(XMLBlock, NumbersAndFlags) {
    struct IntCase {
        const char* text;
        int value;
    };
    for (const IntCase& item : {IntCase{"12", 12}, IntCase{" -3", -3}, IntCase{"7x", 7},
                                IntCase{"abc", 0}, IntCase{"1.9", 1}}) {
        int field = 99;
        tXMLBlock::SetTag(field, item.text, 0);
        EXPECT_EQ(field, item.value) << item.text;
    }

    struct FloatCase {
        const char* text;
        float value;
    };
    for (const FloatCase& item :
         {FloatCase{"1.5", 1.5f}, FloatCase{"-2e3", -2000.0f}, FloatCase{"12.25s", 12.25f},
          FloatCase{"abc", 0.0f}, FloatCase{"1e300", HUGE_VALF}, FloatCase{"-1e300", -HUGE_VALF}}) {
        float field = 99.0f;
        tXMLBlock::SetTag(field, item.text, 0);
        EXPECT_EQ(field, item.value) << item.text;
    }

    struct BoolCase {
        const char* text;
        bool value;
    };
    for (const BoolCase& item :
         {BoolCase{"yes", true}, BoolCase{"True", true}, BoolCase{"1", true}, BoolCase{"YES", true},
          BoolCase{"0", false}, BoolCase{"no", false}, BoolCase{"on", false},
          BoolCase{"yess", false}, BoolCase{"", false}}) {
        bool field = !item.value;
        tXMLBlock::SetTag(field, item.text, 0);
        EXPECT_EQ(field, item.value) << item.text;
    }
}

TEST(XMLBlock, StringsCollectEveryToken) {
    cVKString text;
    tXMLBlock::SetTag(text, "Hello", 5);
    tXMLBlock::SetTag(text, "World", 5);
    EXPECT_STREQ(text.c_str(), "HelloWorld");

    char small[8] = "ab";
    tXMLBlock::SetTagText(small, sizeof(small), "cdefghij", 8);
    EXPECT_STREQ(small, "abcdefg");
    tXMLBlock::SetTagText(small, sizeof(small), "x", 1);
    EXPECT_STREQ(small, "abcdefg");
}

}  // namespace
