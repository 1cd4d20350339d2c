/*
 * Lays a string table out as one little-endian byte image, growing the vector as it goes. The
 * order is fixed: file header with one block offset per language, the language blocks, an optional
 * index block, then an optional key-hash chunk. Each part is appended zero-filled and then patched
 * by position, so an offset in an earlier part is filled in once the place it points to is known.
 */
#include "string_table_writer.h"

#include <cstring>

namespace localewriter {

namespace {

constexpr uint32_t kHeaderSize = 0x10;
constexpr uint32_t kBlockHeaderSize = 0x10;
constexpr uint32_t kKeyHashChunkHeaderSize = 8;

// Writes the low byte first into bytes that must already exist, so callers resize before they
// patch: 0x4C4F4341 becomes 41 43 4F 4C.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        bytes[at + index] = static_cast<uint8_t>(value >> (8 * index));
    }
}

void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<uint8_t>(value);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

std::vector<uint8_t> BuildStringTable(const tStringTable& table,
                                      std::vector<uint32_t>* blockOffsets) {
    const size_t languages = table.languages.size();
    std::vector<uint8_t> bytes(kHeaderSize + 4 * languages, 0);
    Put32(bytes, 0x00, 0x4C4F4341);  // an identifier the game does not read
    Put32(bytes, 0x08, table.index.empty() ? 0 : 1);
    Put16(bytes, 0x0C, static_cast<uint16_t>(languages));
    Put16(bytes, 0x0E, table.currentLanguage);

    size_t lastBlock = 0;
    for (size_t language = 0; language < languages; ++language) {
        const auto& strings = table.languages[language];
        const size_t block = bytes.size();
        lastBlock = block;
        Put32(bytes, kHeaderSize + 4 * language, static_cast<uint32_t>(block));
        if (blockOffsets != nullptr) {
            blockOffsets->push_back(static_cast<uint32_t>(block));
        }
        bytes.resize(block + kBlockHeaderSize + 4 * strings.size(), 0);
        Put32(bytes, block + 0x0C, static_cast<uint32_t>(strings.size()));
        for (size_t number = 0; number < strings.size(); ++number) {
            const size_t at = bytes.size();
            // Text offsets count from the start of the block, not of the file. With one language
            // and the single text "Hi", the block starts at 16 + 4 = 20 and the text at 20 + 16 +
            // 4 = 40, so 20 is stored.
            Put32(bytes, block + kBlockHeaderSize + 4 * number, static_cast<uint32_t>(at - block));
            // One unit more than the text, left at zero as its terminator.
            bytes.resize(at + 2 * (strings[number].size() + 1), 0);
            for (size_t unit = 0; unit < strings[number].size(); ++unit) {
                Put16(bytes, at + 2 * unit, strings[number][unit]);
            }
        }
    }

    if (!table.index.empty()) {
        const size_t block = bytes.size();
        Put32(bytes, 0x04, static_cast<uint32_t>(block));
        bytes.resize(block + kBlockHeaderSize + 4 * table.index.size(), 0);
        Put32(bytes, block + 0x08, static_cast<uint32_t>(table.index.size()));
        for (size_t entry = 0; entry < table.index.size(); ++entry) {
            Put16(bytes, block + kBlockHeaderSize + 4 * entry, table.index[entry].first);
            Put16(bytes, block + kBlockHeaderSize + 2 + 4 * entry, table.index[entry].second);
        }
    }

    if (table.withKeyHashChunk && languages > 0) {
        // Rows are read as 32-bit words: start the chunk on a 4-byte boundary.
        bytes.resize((bytes.size() + 3) & ~size_t{3}, 0);
        const size_t chunk = bytes.size();
        // The chunk hangs on the last language block and its offset counts from there, even when
        // the index block lies between. In the "Hi" example the text ends at 46, the chunk starts
        // at 48 and 48 - 20 = 28 is stored.
        Put32(bytes, lastBlock + 0x04, static_cast<uint32_t>(chunk - lastBlock));
        bytes.resize(chunk + kKeyHashChunkHeaderSize + 8 * table.keyHashes.size(), 0);
        std::memcpy(bytes.data() + chunk, "LOCT", 4);
        Put32(bytes, chunk + 4, kKeyHashChunkHeaderSize);
        for (size_t row = 0; row < table.keyHashes.size(); ++row) {
            const size_t at = chunk + kKeyHashChunkHeaderSize + 8 * row;
            Put32(bytes, at, table.keyHashes[row].first);
            Put32(bytes, at + 4, table.keyHashes[row].second);
        }
    }
    return bytes;
}

}  // namespace localewriter
