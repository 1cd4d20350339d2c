#include "locale_table_builder.h"

#include "string_table_writer.h"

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
    localewriter::tStringTable table;
    table.languages = contents.languages;
    table.index = contents.index;
    table.currentLanguage = contents.currentLanguage;
    return localewriter::BuildStringTable(table, offsets);
}
