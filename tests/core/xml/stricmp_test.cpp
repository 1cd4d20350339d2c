#include <gtest/gtest.h>

#include "core/xml/StrICmp.h"

namespace {

TEST(StrICmp, FoldsAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"G_ID", "g_id", 0},
        {"ExportSongs", "EXPORTSONGS", 0},
        {"", "", 0},
        {"abc", "ABD", 'c' - 'd'},
        {"", "a", -'a'},
        {"ab", "a", 'b'},
        // '[' and '{' sit 32 apart like the letters but are not folded.
        {"[", "{", '[' - '{'},
        // Bytes above 127 compare unsigned and are not folded.
        {"\xE9", "\xC9", 0xE9 - 0xC9},
        {"a", "\xFF", 'a' - 0xFF},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(stricmp(item.a, item.b), item.expected) << item.a << " / " << item.b;
    }
}

}  // namespace
