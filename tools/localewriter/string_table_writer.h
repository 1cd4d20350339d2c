#pragma once

// The layout of the game's language string tables, written from lists of
// strings: the locale files' base and the tests' fixtures. All fields are
// little-endian.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace localewriter {

// Every language's strings, an optional id index ({id, position} pairs,
// written as given; the index flag is set when there are any) and the
// language that is current in the header. With `withKeyHashChunk` the last
// language block points at a "LOCT" chunk after everything else, holding
// `keyHashes` ({hash, string id} rows, written as given).
struct tStringTable {
    std::vector<std::vector<std::u16string>> languages;
    std::vector<std::pair<uint16_t, uint16_t>> index;
    uint16_t currentLanguage = 0;
    std::vector<std::pair<uint32_t, uint32_t>> keyHashes;
    bool withKeyHashChunk = false;
};

// The table's bytes; `blockOffsets`, when given, receives the file offset of
// each language's block.
std::vector<uint8_t> BuildStringTable(const tStringTable& table,
                                      std::vector<uint32_t>* blockOffsets = nullptr);

}  // namespace localewriter
