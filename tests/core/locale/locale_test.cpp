#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/locale/Endian.h"
#include "core/locale/Locale.h"
#include "locale_table_builder.h"

namespace {

std::u16string Text(const char16_t* text) {
    return text == nullptr ? u"<null>" : text;
}

LocaleTableContents TwoLanguages() {
    LocaleTableContents contents;
    contents.languages = {{u"Play", u"Options", u"Quit"},
                          {u"Jouer", u"Options", u"Quitter", u"\u00C9"}};
    return contents;
}

TEST(LocaleEndian, LittleGet) {
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xFF};
    EXPECT_EQ(JX::Endian::little_get(bytes, 1), 0x78u);
    EXPECT_EQ(JX::Endian::little_get(bytes, 2), 0x5678u);
    EXPECT_EQ(JX::Endian::little_get(bytes, 3), 0x345678u);
    EXPECT_EQ(JX::Endian::little_get(bytes, 4), 0x12345678u);
    EXPECT_EQ(JX::Endian::little_get(bytes, 0), 0u);
    EXPECT_EQ(JX::Endian::little_get(bytes, 5), 0u);
}

TEST(Locale, StringNumbersWithoutIndex) {
    std::vector<uint8_t> table = BuildLocaleTable(TwoLanguages());
    ASSERT_EQ(LOCALE_create(table.data(), table.size(), 1), table.data());

    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_LANGUAGES), 2);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_LANGUAGE), 0);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_STRINGS), 3);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_INDEXED), 0);
    EXPECT_EQ(LOCALE_getstate(table.data(), 7), 0);

    EXPECT_EQ(Text(LOCALE_getstrA(table.data(), 0)), u"Play");
    EXPECT_EQ(Text(LOCALE_getstrA(table.data(), 2)), u"Quit") << "S - 1 is the last string";
    EXPECT_EQ(LOCALE_getstrA(table.data(), 3), nullptr) << "S is past the end";
    EXPECT_EQ(LOCALE_getstrA(table.data(), -1), nullptr);

    LOCALE_setstate(table.data(), LOCALESTATE_LANGUAGE, 1);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_LANGUAGE), 1);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_STRINGS), 4);
    EXPECT_EQ(Text(LOCALE_getstrA(table.data(), 3)), u"\u00C9");
    EXPECT_EQ(Text(LOCALE_getstrA(table.data(), 0)), u"Jouer");
}

TEST(Locale, SetStateIgnoresOtherStatesAndUnknownLanguages) {
    std::vector<uint8_t> table = BuildLocaleTable(TwoLanguages());
    ASSERT_NE(LOCALE_create(table.data(), table.size(), 0), nullptr);
    const std::vector<uint8_t> before = table;
    LOCALE_setstate(table.data(), LOCALESTATE_LANGUAGES, 1);
    LOCALE_setstate(table.data(), LOCALESTATE_STRINGS, 9);
    LOCALE_setstate(table.data(), LOCALESTATE_LANGUAGE, 2);
    LOCALE_setstate(table.data(), LOCALESTATE_LANGUAGE, -1);
    EXPECT_EQ(table, before);
}

TEST(Locale, CreateWithoutConversionKeepsTheBytes) {
    std::vector<uint8_t> table = BuildLocaleTable(TwoLanguages());
    const std::vector<uint8_t> before = table;
    ASSERT_NE(LOCALE_create(table.data(), table.size(), 0), nullptr);
    EXPECT_EQ(table, before);
    // On this little-endian machine the file's order is the machine's.
    ASSERT_NE(LOCALE_create(table.data(), table.size(), 1), nullptr);
    EXPECT_EQ(Text(LOCALE_getstrA(table.data(), 1)), u"Options");
}

TEST(Locale, IndexedLookUp) {
    LocaleTableContents contents = TwoLanguages();
    contents.index = {{5, 2}, {100, 0}, {0x8000, 1}, {0xFFFF, 9}};
    std::vector<uint8_t> table = BuildLocaleTable(contents);
    ASSERT_NE(LOCALE_create(table.data(), table.size(), 1), nullptr);
    EXPECT_EQ(LOCALE_getstate(table.data(), LOCALESTATE_INDEXED), 1);

    struct Case {
        int32_t id;
        const char16_t* expected;
        const char* why;
    };
    const Case cases[] = {
        {5, u"Quit", "first entry"},
        {100, u"Play", "middle entry"},
        {0x8000, u"Options", "ids compare as unsigned 16-bit"},
        {0x10064, u"Play", "only the low 16 bits count"},
        {-65536 + 5, u"Quit", "negative with the same low bits"},
        {6, nullptr, "missing id"},
        {0, nullptr, "below the first id"},
        {0xFFFF, nullptr, "an entry naming a string the language lacks"},
    };
    for (const Case& item : cases) {
        const char16_t* found = LOCALE_getstrA(table.data(), item.id);
        if (item.expected == nullptr) {
            EXPECT_EQ(found, nullptr) << item.why;
        } else {
            EXPECT_EQ(Text(found), item.expected) << item.why;
        }
    }
}

TEST(Locale, EmptyIndexFindsNothing) {
    LocaleTableContents contents = TwoLanguages();
    std::vector<uint8_t> table = BuildLocaleTable(contents);
    // Set the index flag by hand with an index block of no entries.
    const size_t block = table.size();
    table.resize(block + 0x10, 0);
    PutLittle32(table, 0x04, static_cast<uint32_t>(block));
    PutLittle32(table, 0x08, 1);
    ASSERT_NE(LOCALE_create(table.data(), table.size(), 0), nullptr);
    EXPECT_EQ(LOCALE_getstrA(table.data(), 0), nullptr);
}

TEST(Locale, MalformedTablesAreRefused) {
    std::vector<uint32_t> offsets;
    const std::vector<uint8_t> good = BuildLocaleTable(TwoLanguages(), &offsets);
    LocaleTableContents indexedSpec = TwoLanguages();
    indexedSpec.index = {{1, 0}};
    const std::vector<uint8_t> indexed = BuildLocaleTable(indexedSpec);

    struct Case {
        const char* why;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    auto with = [&](const char* why, const std::vector<uint8_t>& base, auto change) {
        std::vector<uint8_t> bytes = base;
        change(bytes);
        cases.push_back({why, bytes});
    };
    with("shorter than the header", good, [](auto& b) { b.resize(0x0F); });
    with("no languages", good, [](auto& b) { PutLittle16(b, 0x0C, 0); });
    with("language offsets past the end", good, [](auto& b) { PutLittle16(b, 0x0C, 0x4000); });
    with("current language out of range", good, [](auto& b) { PutLittle16(b, 0x0E, 2); });
    with("string table past the end", good,
         [](auto& b) { PutLittle32(b, 0x14, static_cast<uint32_t>(b.size()) - 8); });
    with("string table offset near 2^32", good, [](auto& b) { PutLittle32(b, 0x10, 0xFFFFFFF8u); });
    with("string count past the end", good,
         [&](auto& b) { PutLittle32(b, offsets[0] + 0x0C, 0x40000000u); });
    with("string offset past the end", good,
         [&](auto& b) { PutLittle32(b, offsets[1] + 0x10, 0x10000u); });
    with("string table on the header", good, [](auto& b) { PutLittle32(b, 0x10, 0); });
    with("string offset wrapping past 2^32", good,
         [&](auto& b) { PutLittle32(b, offsets[0] + 0x10, 0xFFFFFFFEu); });
    with("index block on the header", indexed, [](auto& b) { PutLittle32(b, 0x04, 0); });
    with("odd string offset", good, [&](auto& b) { PutLittle32(b, offsets[0] + 0x10, 0x21); });
    with("last string unterminated", good, [](auto& b) {
        b[b.size() - 2] = 'x';
        b[b.size() - 1] = 0;
    });
    with("index block past the end", indexed,
         [](auto& b) { PutLittle32(b, 0x04, static_cast<uint32_t>(b.size()) - 4); });
    with("index entries past the end", indexed, [](auto& b) {
        const uint32_t block = static_cast<uint32_t>(b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24);
        PutLittle32(b, block + 8, 2);
    });

    for (Case& item : cases) {
        EXPECT_EQ(LOCALE_create(item.bytes.data(), item.bytes.size(), 1), nullptr) << item.why;
    }
    EXPECT_EQ(LOCALE_create(nullptr, 100, 1), nullptr);
    std::vector<uint8_t> copy = good;
    EXPECT_NE(LOCALE_create(copy.data(), copy.size(), 1), nullptr) << "the unchanged table passes";
}

}  // namespace
