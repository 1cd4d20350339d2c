#include <gtest/gtest.h>

#include <string>

#include "core/string/VKString.h"
#include "core/string/VKStringStorage.h"

namespace {

uint16_t Tag(eVKStringStorage storage) {
    return static_cast<uint16_t>(storage);
}

TEST(VKString, EmptyStringsShareTheEmptyBuffer) {
    const cVKString none;
    const cVKString fromNull(static_cast<const char*>(nullptr));
    const cVKString fromEmpty("");
    const cVKString copy(none);
    for (const cVKString* text : {&none, &fromNull, &fromEmpty, &copy}) {
        EXPECT_EQ(text->getRefCount(), -1);
        EXPECT_EQ(text->getLength(), 0);
        EXPECT_STREQ(text->c_str(), "");
        EXPECT_EQ(text->c_str(), none.c_str());
    }
}

TEST(VKString, StorageClassesByLength) {
    struct Case {
        int length;
        eVKStringStorage storage;
        int capacity;
    };
    const Case cases[] = {
        {1, eVKStringStorage::kPool32, 20},     {19, eVKStringStorage::kPool32, 20},
        {20, eVKStringStorage::kPool64, 52},    {51, eVKStringStorage::kPool64, 52},
        {52, eVKStringStorage::kPool128, 116},  {115, eVKStringStorage::kPool128, 116},
        {116, eVKStringStorage::kPool192, 180}, {179, eVKStringStorage::kPool192, 180},
        {180, eVKStringStorage::kHeap, 181},    {40000, eVKStringStorage::kHeap, 40001},
    };
    for (const Case& item : cases) {
        const std::string source(static_cast<size_t>(item.length), 'q');
        const cVKString text(source.c_str());
        EXPECT_EQ(text.getStorageTag(), Tag(item.storage)) << item.length;
        EXPECT_EQ(text.getCapacity(), item.capacity) << item.length;
        EXPECT_EQ(text.getLength(), item.length);
        EXPECT_EQ(text.c_str(), source);
    }
}

TEST(VKString, AppendGrowsBySizeClass) {
    cVKString text("abcdefghijklmnopqrs");  // 19 characters: the 32-byte block
    EXPECT_EQ(text.getCapacity(), 20);
    text += 't';
    EXPECT_EQ(text.getStorageTag(), Tag(eVKStringStorage::kPool64));
    EXPECT_EQ(text.getCapacity(), 52);
    EXPECT_STREQ(text, "abcdefghijklmnopqrst");

    const char* before = text.c_str();
    text += "uvw";
    EXPECT_EQ(text.c_str(), before) << "an append that fits stays in its block";
    EXPECT_STREQ(text, "abcdefghijklmnopqrstuvw");
}

TEST(VKString, CopiesShareUntilOneIsWritten) {
    cVKString a("shared");
    cVKString b(a);
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.getRefCount(), 2);

    b += "!";
    EXPECT_STREQ(a, "shared");
    EXPECT_STREQ(b, "shared!");
    EXPECT_EQ(a.getRefCount(), 1);
    EXPECT_EQ(b.getRefCount(), 1);

    cVKString c;
    c = a;
    c.makeUpper();
    EXPECT_STREQ(a, "shared");
    EXPECT_STREQ(c, "SHARED");
}

TEST(VKString, AppendToItself) {
    cVKString text("abc");
    text += text;
    EXPECT_STREQ(text, "abcabc");

    cVKString longer("0123456789abcdefg");  // 17 of 20: doubling needs a new block
    longer += longer;
    EXPECT_STREQ(longer, "0123456789abcdefg0123456789abcdefg");

    cVKString shared("xy");
    cVKString other(shared);
    shared += shared.c_str();
    EXPECT_STREQ(shared, "xyxy");
    EXPECT_STREQ(other, "xy");
}

TEST(VKString, AssignmentForms) {
    cVKString text("something long enough");
    const char* block = text.c_str();
    text = cVKString();
    EXPECT_EQ(text.c_str(), block) << "an owned block with room is kept";
    EXPECT_EQ(text.getLength(), 0);

    text = "abc";
    EXPECT_EQ(text.c_str(), block);
    EXPECT_STREQ(text, "abc");

    text = static_cast<const char*>(nullptr);
    EXPECT_EQ(text.getLength(), 0);

    // Assigning a part of itself copies correctly across the overlap.
    cVKString self("hello world");
    self = self.c_str() + 6;
    EXPECT_STREQ(self, "world");

    cVKString other("x");
    other = *&other;  // *& tells the compiler the self-assignment is meant
    EXPECT_STREQ(other, "x");
    EXPECT_EQ(other.getRefCount(), 1);
}

TEST(VKString, Concatenation) {
    const cVKString a("ab");
    const cVKString b("cd");
    EXPECT_STREQ(a + b, "abcd");
    EXPECT_STREQ(a + "x", "abx");
    EXPECT_STREQ("x" + b, "xcd");
    EXPECT_STREQ(a + static_cast<const char*>(nullptr), "ab");
    EXPECT_EQ((cVKString() + "").getRefCount(), -1);

    cVKString number("n=");
    number += -42;
    number += 0;
    EXPECT_STREQ(number, "n=-420");
    number += static_cast<int>(0x80000000u);
    EXPECT_STREQ(number, "n=-420-2147483648");
}

TEST(VKString, Substrings) {
    const cVKString text("abcdef");
    struct Case {
        cVKString result;
        const char* expected;
    };
    const Case cases[] = {
        {text.mid(-3, 5), "abcde"},
        {text.mid(4, 10), "ef"},
        {text.mid(7, 2), ""},
        {text.mid(2), "cdef"},
        {text.mid(6), ""},
        {text.mid(-2), "abcdef"},
        {text.left(-1), ""},
        {text.left(2), "ab"},
        {text.left(99), "abcdef"},
        {text.right(10), "abcdef"},
        {text.right(2), "ef"},
        {text.right(0), ""},
        {text.mid(1, 0x7FFFFFFF), "bcdef"},
    };
    for (const Case& item : cases) {
        EXPECT_STREQ(item.result, item.expected);
    }
}

TEST(VKString, Searches) {
    const cVKString text("a.b.c");
    EXPECT_EQ(text.find('.'), 1);
    EXPECT_EQ(text.find('.', 2), 3);
    EXPECT_EQ(text.find('z'), -1);
    EXPECT_EQ(text.find('\0'), 5) << "the terminator is found";
    EXPECT_EQ(text.find('.', 99), -1);
    EXPECT_EQ(text.reverseFind('.'), 3);
    EXPECT_EQ(text.reverseFind('z'), -1);
    EXPECT_EQ(text.find("b.c"), 2);
    EXPECT_EQ(text.find("b", 3), -1);
    EXPECT_EQ(text.find("", 2), 2);
    EXPECT_EQ(cVKString().find('a'), -1);
}

TEST(VKString, CaseChangesOnlyTouchAscii) {
    cVKString text("Caf\xE9 \xC9T\xC9 zZ");
    text.makeUpper();
    EXPECT_STREQ(text, "CAF\xE9 \xC9T\xC9 ZZ");
    text.makeLower();
    EXPECT_STREQ(text, "caf\xE9 \xC9t\xC9 zz");
}

TEST(VKString, WritingThroughTheBuffer) {
    cVKString text;
    char* buffer = text.getBuffer(10);
    buffer[0] = 'a';
    buffer[1] = 'b';
    buffer[2] = 'c';
    buffer[3] = '\0';
    text.releaseBuffer(-1);
    EXPECT_EQ(text.getLength(), 3);
    EXPECT_STREQ(text, "abc");

    // getBuffer keeps the contents and unshares.
    cVKString copy(text);
    buffer = text.getBuffer(40);
    EXPECT_STREQ(buffer, "abc");
    buffer[1] = 'X';
    text.releaseBuffer(3);
    EXPECT_STREQ(text, "aXc");
    EXPECT_STREQ(copy, "abc");

    // A length beyond the block is cut to what the block holds.
    buffer = text.getBuffer(5);
    text.releaseBuffer(1000);
    EXPECT_EQ(text.getLength(), text.getCapacity() - 1);
}

}  // namespace
