#include <gtest/gtest.h>

#include <cstdint>

#include "core/hash/HashName.h"

namespace {

struct Hash32Case {
    const char* name;
    uint32_t expected;
};

TEST(HashName, Hash32MatchesTheEngineVariant) {
    // "abcdefgh" tells the 23-bit fold from the classic 24-bit one
    // (0x089ABAA8), and 0xE9 tells signed bytes from unsigned ones.
    const Hash32Case cases[] = {
        {"", 0u},
        {"A", 0x41u},
        {"abc", 0x6783u},
        {"abcdefgh", 0x089AB038u},
        {"abcdefghijklmnop", 0x04839A80u},
        {"\xE9", 0x0FFFFE09u},
    };
    for (const Hash32Case& item : cases) {
        EXPECT_EQ(GetHashValue32(item.name), item.expected) << '"' << item.name << '"';
    }
}

TEST(HashName, Hash32KeepsTopNibbleClear) {
    const char* names[] = {"data/config/input1.cfg", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
                           "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"};
    for (const char* name : names) {
        EXPECT_EQ(GetHashValue32(name) & 0xF0000000u, 0u) << name;
    }
}

TEST(HashName, Hash64IsTheLowEightDigestBytesLittleEndian) {
    // MD5("") = d41d8cd98f00b204..., MD5("abc") = 900150983cd24fb0...
    EXPECT_EQ(GetHashValue64(""), 0x04B2008FD98C1DD4ull);
    EXPECT_EQ(GetHashValue64("abc"), 0xB04FD23C98500190ull);
}

TEST(HashName, ObjectsKeepTheValueTheyReturn) {
    tHashName32 name32;
    EXPECT_EQ(name32.getHashValue("abc"), 0x6783u);
    EXPECT_EQ(name32.mHashValue, 0x6783u);

    tHashName64 name64;
    EXPECT_EQ(name64.getHashValue(""), 0x04B2008FD98C1DD4ull);
    EXPECT_EQ(name64.mHashValue, 0x04B2008FD98C1DD4ull);
}

}  // namespace
