#include "locale_table_builder.h"

void PutLittle32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<uint8_t>(value >> (8 * index));
    }
}

void PutLittle16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> BuildLocaleTable(const LocaleTableContents& contents,
                                      std::vector<uint32_t>* offsets) {
    const size_t languages = contents.languages.size();
    std::vector<uint8_t> bytes(0x10 + 4 * languages, 0);
    PutLittle32(bytes, 0x00, 0x4C4F4341);  // an identifier the reader ignores
    PutLittle32(bytes, 0x08, contents.index.empty() ? 0 : 1);
    PutLittle16(bytes, 0x0C, static_cast<uint16_t>(languages));
    PutLittle16(bytes, 0x0E, contents.currentLanguage);

    for (size_t language = 0; language < languages; ++language) {
        const auto& strings = contents.languages[language];
        const size_t table = bytes.size();
        PutLittle32(bytes, 0x10 + 4 * language, static_cast<uint32_t>(table));
        if (offsets != nullptr) {
            offsets->push_back(static_cast<uint32_t>(table));
        }
        bytes.resize(table + 0x10 + 4 * strings.size(), 0);
        PutLittle32(bytes, table + 0x0C, static_cast<uint32_t>(strings.size()));
        for (size_t number = 0; number < strings.size(); ++number) {
            const size_t at = bytes.size();
            PutLittle32(bytes, table + 0x10 + 4 * number, static_cast<uint32_t>(at - table));
            bytes.resize(at + 2 * (strings[number].size() + 1), 0);
            for (size_t unit = 0; unit < strings[number].size(); ++unit) {
                PutLittle16(bytes, at + 2 * unit, strings[number][unit]);
            }
        }
    }

    if (!contents.index.empty()) {
        const size_t block = bytes.size();
        PutLittle32(bytes, 0x04, static_cast<uint32_t>(block));
        bytes.resize(block + 0x10 + 4 * contents.index.size(), 0);
        PutLittle32(bytes, block + 0x08, static_cast<uint32_t>(contents.index.size()));
        for (size_t entry = 0; entry < contents.index.size(); ++entry) {
            PutLittle16(bytes, block + 0x10 + 4 * entry, contents.index[entry].first);
            PutLittle16(bytes, block + 0x12 + 4 * entry, contents.index[entry].second);
        }
    }
    return bytes;
}
