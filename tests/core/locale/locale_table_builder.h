#pragma once

// Builds language string tables in the file's layout for the tests.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LocaleTableContents {
    std::vector<std::vector<std::u16string>> languages;
    // (id, string number) pairs; when present the index flag is set. They
    // are written in the order given (the file keeps them sorted by id).
    std::vector<std::pair<uint16_t, uint16_t>> index;
    uint16_t currentLanguage = 0;
};

// The table's bytes. `offsets` receives, when given, the file offset of each
// language's string table.
std::vector<uint8_t> BuildLocaleTable(const LocaleTableContents& contents,
                                      std::vector<uint32_t>* offsets = nullptr);

void PutLittle32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutLittle16(std::vector<uint8_t>& bytes, size_t at, uint16_t value);
