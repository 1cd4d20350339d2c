/*
 * Pins down the behaviour of JXStringC and of the StringPool that interns text. Copies of a string
 * share one record, so the tests compare Record() to see sharing and re-read the other copy after
 * each edit to see that it was left alone. Positions and counts are in bytes, except in the UTF8_
 * methods, which count characters. Most cases are tables or short sequences in which a later check
 * depends on the edits before it. Tests that need the value layer or the pool start a
 * VexTestRuntime first.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

namespace {

// The hash is case-blind: "prototype" and "PROTOTYPE" both give 1689. A stored hash of 0 means not
// yet computed, so a text whose folded bits come out as 0, such as "dkis", must still get another
// value.
TEST(VexStringHash, KnownValuesFoldCaseAndSignExtendBytes) {
    struct Case {
        const char* text;
        uint16_t hash;
    };
    // Expected values computed independently of the runtime's code.
    const Case cases[] = {
        {"prototype", 1689},     {"__proto__", 27581}, {"", 40389},
        {"PROTOTYPE", 1689},     {"dkis", 17767},  // folded FNV low 16 bits are 0
        {"h\xC3\xA9llo", 26432}, {"\xFF", 41294},  // bytes >= 0x80 XOR sign-extended
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JXStringC::CalculateHashValue(c.text), c.hash) << c.text;
        JXStringC string(c.text);
        // Every empty string is the one shared string, whose hash a runtime
        // started earlier in the process may already have computed.
        if (c.text[0] != '\0') {
            EXPECT_EQ(string.GetHashValue(), 0) << "hash is computed on demand";
        }
        EXPECT_EQ(string.UpdateHashValue(), c.hash) << c.text;
    }
}

TEST(VexString, CutsFollowTheirStartAndCountRules) {
    support::VexTestRuntime runtime;
    const JXStringC abcdef("abcdef");
    struct MidCase {
        long start, count;
        const char* expected;
    };
    // A negative start still uses up count: -2 with 4 covers positions -2 to 1, and only 0 and 1
    // exist, giving "ab". From -6 the range ends before the text begins, so the result is empty.
    const MidCase mids[] = {
        {-2, 4, "ab"}, {0, 100, "abcdef"}, {2, 2, "cd"}, {6, 1, ""}, {-6, 4, ""}, {3, 0, ""},
    };
    for (const MidCase& c : mids) {
        EXPECT_STREQ(abcdef.Mid(c.start, c.count).c_str(), c.expected) << c.start << "," << c.count;
    }
    EXPECT_STREQ(abcdef.Mid(0).c_str(), "abcdef");
    EXPECT_EQ(abcdef.Mid(0).Record(), abcdef.Record()) << "the whole string is shared";
    EXPECT_STREQ(abcdef.Mid(4).c_str(), "ef");
    EXPECT_TRUE(abcdef.Mid(6).IsEmpty());
    EXPECT_TRUE(abcdef.Left(0).IsEmpty());
    EXPECT_STREQ(abcdef.Left(2).c_str(), "ab");
    EXPECT_EQ(abcdef.Left(10).Record(), abcdef.Record());

    struct DeleteCase {
        long start, count;
        const char* expected;
        long length;
    };
    // Ranges are clipped as for Mid, so -2 with 4 removes only "ab". A count that is 0, or becomes
    // 0 after clipping, empties the whole string: 3 with 0 does so directly, and -5 with 5 because
    // the range ends at position 0.
    const DeleteCase deletes[] = {
        {3, 0, "", 0},  {-2, 4, "cdef", 4},  {1, 2, "adef", 4}, {4, 100, "abcd", 4},
        {-5, 5, "", 0}, {9, 1, "abcdef", 6},  // a start past the end removes nothing
    };
    for (const DeleteCase& c : deletes) {
        JXStringC copy(abcdef);
        EXPECT_EQ(copy.Delete(c.start, c.count), c.length) << c.start << "," << c.count;
        EXPECT_STREQ(copy.c_str(), c.expected);
        EXPECT_STREQ(abcdef.c_str(), "abcdef") << "a shared record is never edited in place";
    }

    const JXStringC abc("abc");
    EXPECT_EQ(abc.Find("b", 10), -1);
    // A negative start searches from the beginning, while a start past the end, as in the line
    // above, finds nothing.
    EXPECT_EQ(abc.Find('c', -5), 2);
    EXPECT_EQ(abc.Find("bc", 0), 1);
    EXPECT_EQ(abc.Find('a', 1), -1);
}

TEST(VexString, Utf8Walks) {
    support::VexTestRuntime runtime;
    const JXStringC text("a\xC3\xA9\xE2\x82\xAC");  // a, e-acute, euro: 3 characters
    EXPECT_EQ(text.UTF8_Size(), 3);
    // The index counts characters: 3 is one past the last and gives the terminator, and 4 gives
    // null.
    EXPECT_EQ(text.UTF8_GetBuffer(3), text.c_str() + text.Size()) << "the terminator";
    EXPECT_EQ(text.UTF8_GetBuffer(4), nullptr);
    // Here the offsets are bytes: the e-acute starts at byte 1 and takes two, so the euro sign
    // starts at byte 3.
    EXPECT_EQ(JXStringC::UTF8_GetCharacter(text.c_str() + 1), 0xE9);
    EXPECT_EQ(JXStringC::UTF8_GetCharacter(text.c_str() + 3), 0x20AC);
    EXPECT_STREQ(text.UTF8_Mid(1, 1).c_str(), "\xC3\xA9");
    EXPECT_STREQ(text.UTF8_Mid(2).c_str(), "\xE2\x82\xAC");
    EXPECT_EQ(text.UTF8_Find("\xE2\x82\xAC", 0), 2);

    char bytes[5] = {};
    // These code points take one, two, three and four bytes in UTF-8. The sizes rise, so no longer
    // character is left in the buffer behind a shorter one.
    for (long c : {0x41L, 0xE9L, 0x20ACL, 0x1F600L}) {
        const long size = JXStringC::UTF8_SetCharacter(bytes, c);
        EXPECT_EQ(size, JXStringC::UTF8_GetCharacterSize(c));
        EXPECT_EQ(JXStringC::UTF8_GetCharacterSize(bytes), size);
        EXPECT_EQ(JXStringC::UTF8_GetCharacter(bytes), c);
    }
    // A character cut short by the end of the text never walks past it.
    const char truncated[] = "\xE2\x82";
    EXPECT_EQ(JXStringC::UTF8_GetSize(truncated), 1);
    EXPECT_EQ(JXStringC::UTF8_GetBuffer(truncated, 2), nullptr);
}

TEST(VexString, EditsAndBuffers) {
    support::VexTestRuntime runtime;
    JXStringC owned("abc");
    owned.ReserveSize(0);
    // IsEmpty does not test the length: it stays false for a string of size 0 that has its own
    // buffer, and turns true after Clear.
    EXPECT_FALSE(owned.IsEmpty()) << "cut to length 0 in its own buffer";
    EXPECT_EQ(owned.Size(), 0);
    owned.Clear();
    EXPECT_TRUE(owned.IsEmpty());

    JXStringC text("Hello");
    JXStringC shared(text);
    text += " World";
    EXPECT_STREQ(text.c_str(), "Hello World");
    EXPECT_STREQ(shared.c_str(), "Hello");
    // The source is the string being grown, so its bytes must survive any change of buffer during
    // the append.
    text += text;
    EXPECT_STREQ(text.c_str(), "Hello WorldHello World");
    text.MakeLower();
    EXPECT_STREQ(text.c_str(), "hello worldhello world");
    EXPECT_TRUE(text.EqualNoCase("HELLO WORLDHELLO WORLD"));
    EXPECT_TRUE(text.EndWithRemove("world"));
    EXPECT_FALSE(text.EndWithRemove("xyz"));
    // The argument is a set of characters, not a suffix. After "world" is removed the text ends in
    // "hello ", and the space, "o" and both "l"s are stripped until "e" stops it.
    text.TrimRight(" ol");
    EXPECT_STREQ(text.c_str(), "hello worldhe");

    JXStringC accented("caf\xC3\xA9 Bar");
    JXStringC before(accented);
    accented.UTF8_MakeUpper();
    EXPECT_STREQ(accented.c_str(), "CAF\xC3\xA9 BAR") << "only ASCII letters change case";
    EXPECT_STREQ(before.c_str(), "caf\xC3\xA9 Bar");

    JXStringC formatted;
    formatted.Format("%s-%d", std::string(500, 'x').c_str(), 42);
    // 500 characters plus "-42" make 503, while four times the five-character format is only 20.
    EXPECT_EQ(formatted.Size(), 503) << "the formatter's retry grows past 4 x the format";
    EXPECT_STREQ(formatted.c_str() + 500, "-42");

    JXStringC empty;
    empty += JXStringC("shared");
    JXStringC other("shared");
    EXPECT_TRUE(empty == other);
    // The result is the difference between the first characters that differ after case folding,
    // here -1, not just a sign.
    EXPECT_EQ(JXStringC("ab").CompareNoCase(JXStringC("AC")), 'b' - 'c');
}

TEST(VexString, ConcatenationKeepsEveryByteBeyond16Bits) {
    support::VexTestRuntime runtime;
    JXStringC text;
    std::string expected;
    // 200000 bytes is well past 65535, so a length or offset kept in 16 bits would wrap. The
    // numbered pieces make lost or misplaced text show up.
    for (int i = 0; text.Size() < 200000; ++i) {
        const std::string piece = std::to_string(i) + ",";
        text += piece.c_str();
        expected += piece;
    }
    ASSERT_EQ(size_t(text.Size()), expected.size());
    // Growth keeps an eighth of room, so an unshared string takes a short
    // append in place.
    JXStringC grown("abcdefgh");
    grown += "ijklmnop";
    // Growing from 8 to 16 characters adds 16 / 8 = 2 spare, for a capacity of 18. The next two
    // characters fill it exactly, so the record stays the same.
    EXPECT_EQ(grown.Record()->capacity, 16u + 16u / 8);
    const JXStringC::StringDataC* record = grown.Record();
    grown += "qr";
    EXPECT_EQ(grown.Record(), record);
    EXPECT_STREQ(grown.c_str(), "abcdefghijklmnopqr");
    EXPECT_EQ(std::string(text.c_str()), expected);
    JXStringC copy(text);
    EXPECT_TRUE(copy.Equal(text));
    EXPECT_EQ(copy.Mid(150000, 5), JXStringC(expected.substr(150000, 5).c_str()));
}

TEST(VexStringPool, InternsByExactTextAndSaturatesAt63) {
    support::VexTestRuntime runtime;
    EXPECT_STREQ(StringPool::GetString(kStringProto)->c_str(), "__proto__");
    EXPECT_STREQ(StringPool::GetString(kStringPrototype)->c_str(), "prototype");
    EXPECT_STREQ(StringPool::GetString(StringCode(177))->c_str(), "yMin");

    VexString* first = StringPool::GetFromPool("Score");
    VexString* second = StringPool::GetFromPool("Score");
    EXPECT_EQ(first, second);
    // Each GetFromPool call adds one to the GC root count of the shared string, and each
    // RemoveFromPool takes one away.
    EXPECT_EQ(first->getGCRoot(), 2);
    VexString* variant = StringPool::GetFromPool("SCORE");
    EXPECT_NE(variant, first);
    EXPECT_EQ(variant->getGCRoot(), 1);

    StringPool::RemoveFromPool(first);
    EXPECT_EQ(first->getGCRoot(), 1);
    StringPool::RemoveFromPool(first);
    // The second removal brought the count to 0, and this release lets the string go, so first
    // must not be used from here on.
    gpValuesToRelease->ReleaseValues();
    VexString* again = StringPool::GetFromPool("Score");
    EXPECT_EQ(again->getGCRoot(), 1) << "a fully removed text is interned afresh";

    VexString* saturated = StringPool::GetFromPool("many");
    // Starts at 1 because the call above already counted once; 62 more bring the count to 63.
    for (int i = 1; i < 63; ++i) {
        StringPool::GetFromPool("many");
    }
    EXPECT_EQ(saturated->getGCRoot(), 63);
    StringPool::GetFromPool("many");
    // At 63 the count no longer tells how many holders there are, so removals leave it alone and
    // the string stays interned.
    for (int i = 0; i < 10; ++i) {
        StringPool::RemoveFromPool(saturated);
    }
    EXPECT_EQ(saturated->getGCRoot(), 63);
    EXPECT_EQ(StringPool::GetFromPool("many"), saturated);
}

}  // namespace
