// CLocaleFile on images made by the disc's writer: lookups by hash and id,
// and images whose key-hash chunk or rows do not lie inside the file.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/hash/HashName.h"
#include "locale_fixture.h"
#include "ui/frontend/LocaleFile.h"

namespace localetest {
namespace {

// Tests rely on this order and on these texts: "abc" must stay at id 0 and "ZZZ" at id 3, the last
// one. An entry added at the end would move the first refused id from 4 to 5.
const Entries kEntries = {
    {"abc", u"first"},
    {"MC_DIALOGTITLE", u"Title"},
    {"TIPS_Loading", u"Loading \u2122"},
    {"ZZZ", u"last"},
};

// Reads four bytes, lowest first. The top byte is cast to unsigned before the shift, because a
// promoted int of 0x80 or more would be shifted into the sign bit. There is no range check, so `at
// + 3` must lie inside the image.
uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
           (static_cast<uint32_t>(bytes[at + 3]) << 24);
}

// The inverse of Read32, used to damage or redirect an offset in a finished image. The four bytes
// at `at` must already exist, since the vector is not grown.
void Write32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<uint8_t>(value >> (8 * index));
    }
}

// Where the writer put the pieces of a one-language file.
struct Layout {
    size_t block;  // the language block
    size_t chunk;  // the key-hash chunk
    size_t rows;   // its first row
};

// Follows the offsets from the header down. The word at 0x10 counts from the file's start, the one
// at block + 4 from the block, and the one at chunk + 4 from the chunk. It expects an intact
// image, so it is called before any damage is done.
Layout LayoutOf(const std::vector<uint8_t>& bytes) {
    Layout layout;
    layout.block = Read32(bytes, 0x10);
    layout.chunk = layout.block + Read32(bytes, layout.block + 4);
    layout.rows = layout.chunk + Read32(bytes, layout.chunk + 4);
    return layout;
}

TEST(LocaleFile, FindsEveryKeyOfTheWriterByHash) {
    const std::vector<uint8_t> bytes = LocaleBytes(kEntries);
    CLocaleFile file;
    ASSERT_TRUE(file.AdoptImage(ExactImage(bytes), static_cast<uint32_t>(bytes.size()), true));
    ASSERT_TRUE(file.HasKeyHashChunk());
    EXPECT_EQ(file.GetStringCount(), 4);
    for (const auto& entry : kEntries) {
        const char16_t* text = file.GetStringByHash(GetHashValue32(entry.key.c_str()));
        ASSERT_NE(text, nullptr) << entry.key;
        EXPECT_EQ(std::u16string(text), entry.text);
    }
    // 26499 is the hash of "abc", written out here so that a change in the hash function fails the
    // test even if writer and reader still agree with each other.
    EXPECT_EQ(std::u16string(file.GetStringByHash(26499u)), u"first");
    // Ids are positions in the source.
    EXPECT_EQ(std::u16string(file.GetStringById(3)), u"last");
    // Four entries take the ids 0 to 3, so 4 is the first one past the end.
    EXPECT_EQ(file.GetStringById(4), nullptr);
    // Hashes around the table's ends and between its rows.
    EXPECT_EQ(file.GetStringByHash(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(file.GetStringByHash(0u), nullptr);
    // One above the hash of "abc": a lookup has to match a row exactly and may not settle for its
    // neighbour.
    EXPECT_EQ(file.GetStringByHash(26500u), nullptr);

    file.UnloadFile();
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_EQ(file.GetStringByHash(26499u), nullptr);
    EXPECT_EQ(file.GetStringById(0), nullptr);
}

TEST(LocaleFile, RowHashesCompareAsUnsignedNumbers) {
    // Key names never hash above 2^28, but the file's rows are 32-bit: a
    // signed comparison would look on the wrong side for the top rows.
    localewriter::tStringTable table;
    table.languages = {{u"zero", u"one", u"two", u"three", u"four"}};
    table.withKeyHashChunk = true;
    // The rows ascend as unsigned numbers. Read as signed ones, the last three would be negative
    // and come before 0x10, so a search that halves the table would turn the wrong way.
    table.keyHashes = {
        {0x00000010u, 0}, {0x7FFFFFFFu, 1}, {0x80000000u, 2}, {0xC0000000u, 3}, {0xFFFFFFFEu, 4}};
    const std::vector<uint8_t> bytes = localewriter::BuildStringTable(table);
    CLocaleFile file;
    ASSERT_TRUE(file.AdoptImage(ExactImage(bytes), static_cast<uint32_t>(bytes.size()), true));
    const std::u16string expected[] = {u"zero", u"one", u"two", u"three", u"four"};
    for (size_t row = 0; row < table.keyHashes.size(); ++row) {
        const char16_t* text = file.GetStringByHash(table.keyHashes[row].first);
        ASSERT_NE(text, nullptr) << row;
        EXPECT_EQ(std::u16string(text), expected[row]);
    }
    EXPECT_EQ(file.GetStringByHash(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(file.GetStringByHash(0x80000001u), nullptr);
}

// A bad chunk costs the file its lookup by hash and nothing else: adoption must still succeed and
// ids must still work.
TEST(LocaleFile, AKeyHashChunkOutsideTheFileIsNoChunk) {
    const std::vector<uint8_t> good = LocaleBytes(kEntries);
    const Layout layout = LayoutOf(good);
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The lambdas hold `layout` by reference. It describes the undamaged image, so each change
    // lands on the intended word even where the image is then cut short.
    const Case cases[] = {
        {"wrong magic", [&](auto& bytes) { bytes[layout.chunk] = 'X'; }},
        {"distance past the end",
         [&](auto& bytes) {
             // The distance counts from the block, so a distance as large as the whole file ends
             // past it wherever the block starts.
             Write32(bytes, layout.block + 4, static_cast<uint32_t>(bytes.size()));
         }},
        {"distance of 0xFFFFFFFF",
         [&](auto& bytes) { Write32(bytes, layout.block + 4, 0xFFFFFFFFu); }},
        {"chunk header cut by the end",
         [&](auto& bytes) {
             // Puts the chunk at size - 6, because the block's own offset is subtracted. The four
             // bytes of magic still fit, but just two of the four bytes of the offset after it do.
             Write32(bytes, layout.block + 4,
                     static_cast<uint32_t>(bytes.size() - 6 - layout.block));
         }},
        {"table offset past the end",
         [&](auto& bytes) { Write32(bytes, layout.chunk + 4, 0x7FFFFFF0u); }},
        {"rows run past the end", [&](auto& bytes) { bytes.resize(bytes.size() - 4); }},
        {"chunk truncated to its magic", [&](auto& bytes) { bytes.resize(layout.chunk + 4); }},
        {"table offset leaves too few rows",
         [&](auto& bytes) { Write32(bytes, layout.chunk + 4, 8 + 8); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Damage is done to a fresh copy, so that one case does not carry over into the next.
        std::vector<uint8_t> bytes = good;
        test.damage(bytes);
        CLocaleFile file;
        ASSERT_TRUE(file.AdoptImage(ExactImage(bytes), static_cast<uint32_t>(bytes.size()), true));
        EXPECT_FALSE(file.HasKeyHashChunk());
        EXPECT_EQ(file.GetStringByHash(26499u), nullptr);
        // The strings themselves stay readable by id.
        EXPECT_EQ(std::u16string(file.GetStringById(0)), u"first");
    }
}

TEST(LocaleFile, ARowWithoutItsStringAnswersNull) {
    std::vector<uint8_t> bytes = LocaleBytes(kEntries);
    const Layout layout = LayoutOf(bytes);
    // Find the row of "abc" and give it an id the table does not hold.
    size_t row = 0;
    // A row is eight bytes, the hash first and the id after it. The loop has no end check and
    // relies on the writer having stored a row for "abc".
    while (Read32(bytes, layout.rows + 8 * row) != 26499u) {
        ++row;
    }
    // The id is the row's second word. The table holds four strings, so 1000 is out of range
    // although the row itself is well formed.
    Write32(bytes, layout.rows + 8 * row + 4, 1000);
    CLocaleFile file;
    ASSERT_TRUE(file.AdoptImage(ExactImage(bytes), static_cast<uint32_t>(bytes.size()), true));
    ASSERT_TRUE(file.HasKeyHashChunk());
    EXPECT_EQ(file.GetStringByHash(26499u), nullptr);
    // One bad row must not spoil the others, so the chunk stays in use.
    EXPECT_EQ(std::u16string(file.GetStringByHash(GetHashValue32("ZZZ"))), u"last");
}

TEST(LocaleFile, AnImageThatIsNoStringTableIsRefused) {
    const std::vector<uint8_t> cases[] = {
        {},
        {1, 2, 3},
        std::vector<uint8_t>(64, 0xFF),
    };
    for (const auto& bytes : cases) {
        CLocaleFile file;
        // The empty case passes a real one-byte allocation with a size of 0, so the refusal has to
        // come from the size and not from a null pointer.
        uint8_t* image = bytes.empty() ? new uint8_t[1] : ExactImage(bytes);
        EXPECT_FALSE(file.AdoptImage(image, static_cast<uint32_t>(bytes.size()), true));
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(file.GetStringByHash(26499u), nullptr);
        EXPECT_EQ(file.GetStringById(0), nullptr);
    }
}

}  // namespace
}  // namespace localetest
