#include "core/locale/Locale.h"

#include <bit>
#include <cstring>

#include "core/locale/Endian.h"

namespace {

constexpr uint32_t kHeaderSize = 0x10;
constexpr uint32_t kLanguageCountAt = 0x0C;
constexpr uint32_t kCurrentLanguageAt = 0x0E;
constexpr uint32_t kFlagsAt = 0x08;
constexpr uint32_t kIndexOffsetAt = 0x04;
constexpr uint32_t kFlagIndexed = 1;

// Inside a language's string table and inside the index block.
constexpr uint32_t kStringCountAt = 0x0C;
constexpr uint32_t kIndexCountAt = 0x08;
constexpr uint32_t kBlockHeaderSize = 0x10;

const uint8_t* Bytes(const void* table) {
    return static_cast<const uint8_t*>(table);
}

uint32_t Read32(const void* table, uint64_t at) {
    return JX::Endian::little_get(Bytes(table) + at, 4);
}

uint32_t Read16(const void* table, uint64_t at) {
    return JX::Endian::little_get(Bytes(table) + at, 2);
}

uint32_t LanguageTable(const void* table, uint32_t language) {
    return Read32(table, kHeaderSize + 4ull * language);
}

// Whether `count` entries of `entrySize` bytes after a block header at
// `offset` lie inside the table.
bool BlockFits(uint64_t offset, uint64_t count, uint64_t entrySize, uint32_t tableSize) {
    return offset + kBlockHeaderSize <= tableSize &&
           offset + kBlockHeaderSize + count * entrySize <= tableSize;
}

bool Validate(const void* table, uint32_t tableSize) {
    if (tableSize < kHeaderSize) {
        return false;
    }
    const uint32_t languages = Read16(table, kLanguageCountAt);
    if (languages == 0 || kHeaderSize + 4ull * languages > tableSize) {
        return false;
    }
    if (Read16(table, kCurrentLanguageAt) >= languages) {
        return false;
    }
    // Everything the header points at lies after the header: the current
    // language is rewritten later, and no count, offset or string may change
    // with it.
    const uint64_t headerEnd = kHeaderSize + 4ull * languages;
    if ((Read32(table, kFlagsAt) & kFlagIndexed) != 0) {
        const uint64_t index = Read32(table, kIndexOffsetAt);
        if (index < headerEnd || index + kBlockHeaderSize > tableSize ||
            !BlockFits(index, Read32(table, index + kIndexCountAt), 4, tableSize)) {
            return false;
        }
    }

    // A string is terminated when a zero unit follows its start within the
    // table, which holds exactly when it starts at or before the last zero
    // unit: one scan of the table serves every string.
    int64_t lastZero = -1;
    for (int64_t at = (static_cast<int64_t>(tableSize) & ~int64_t{1}) - 2; at >= 0; at -= 2) {
        if (Read16(table, static_cast<uint64_t>(at)) == 0) {
            lastZero = at;
            break;
        }
    }

    for (uint32_t language = 0; language < languages; ++language) {
        const uint64_t strings = LanguageTable(table, language);
        if (strings < headerEnd || strings + kBlockHeaderSize > tableSize) {
            return false;
        }
        const uint32_t count = Read32(table, strings + kStringCountAt);
        if (!BlockFits(strings, count, 4, tableSize)) {
            return false;
        }
        for (uint32_t number = 0; number < count; ++number) {
            const uint64_t start =
                strings + Read32(table, strings + kBlockHeaderSize + 4ull * number);
            if ((start & 1) != 0 || start < headerEnd || start + 2 > tableSize ||
                static_cast<int64_t>(start) > lastZero) {
                return false;
            }
        }
    }
    return true;
}

// Rewrites one string's units from little-endian into the machine's order.
[[maybe_unused]] void ConvertString(uint8_t* text) {
    for (;; text += 2) {
        const uint16_t unit = static_cast<uint16_t>(JX::Endian::little_get(text, 2));
        std::memcpy(text, &unit, sizeof unit);
        if (unit == 0) {
            return;
        }
    }
}

}  // namespace

void* LOCALE_create(void* table, uint32_t tableSize, int convert) {
    if (table == nullptr || (reinterpret_cast<uintptr_t>(table) & 1) != 0 ||
        !Validate(table, tableSize)) {
        return nullptr;
    }
    // On a little-endian machine the file's units are already in machine
    // order, and rewriting them would change nothing.
    if constexpr (std::endian::native != std::endian::little) {
        if (convert != 0) {
            uint8_t* bytes = static_cast<uint8_t*>(table);
            const uint32_t languages = Read16(table, kLanguageCountAt);
            for (uint32_t language = 0; language < languages; ++language) {
                const uint32_t strings = LanguageTable(table, language);
                const uint32_t count = Read32(table, strings + kStringCountAt);
                for (uint32_t number = 0; number < count; ++number) {
                    ConvertString(bytes + strings +
                                  Read32(table, strings + kBlockHeaderSize + 4ull * number));
                }
            }
        }
    }
    return table;
}

void LOCALE_setstate(void* table, int32_t state, int32_t value) {
    if (state != LOCALESTATE_LANGUAGE) {
        return;
    }
    // A language the table does not have would send every later look-up
    // outside the table, so such a request is ignored.
    if (value < 0 || static_cast<uint32_t>(value) >= Read16(table, kLanguageCountAt)) {
        return;
    }
    uint8_t* bytes = static_cast<uint8_t*>(table);
    bytes[kCurrentLanguageAt] = static_cast<uint8_t>(value & 0xFF);
    bytes[kCurrentLanguageAt + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

int32_t LOCALE_getstate(const void* table, int32_t state) {
    switch (state) {
        case LOCALESTATE_LANGUAGE:
            return static_cast<int32_t>(Read16(table, kCurrentLanguageAt));
        case LOCALESTATE_LANGUAGES:
            return static_cast<int32_t>(Read16(table, kLanguageCountAt));
        case LOCALESTATE_STRINGS: {
            const uint32_t strings = LanguageTable(table, Read16(table, kCurrentLanguageAt));
            return static_cast<int32_t>(Read32(table, strings + kStringCountAt));
        }
        case LOCALESTATE_INDEXED:
            return static_cast<int32_t>(Read32(table, kFlagsAt) & kFlagIndexed);
        default:
            return 0;
    }
}

const char16_t* LOCALE_getstrA(const void* table, int32_t number) {
    int64_t stringNumber = number;
    if ((Read32(table, kFlagsAt) & kFlagIndexed) != 0) {
        const int32_t id = number & 0xFFFF;
        const uint32_t index = Read32(table, kIndexOffsetAt);
        int64_t low = 0;
        int64_t high = static_cast<int64_t>(Read32(table, index + kIndexCountAt)) - 1;
        stringNumber = -1;
        while (low <= high) {
            const int64_t middle = low + (high - low) / 2;
            const uint64_t entry = index + kBlockHeaderSize + 4ull * static_cast<uint64_t>(middle);
            const int32_t difference = id - static_cast<int32_t>(Read16(table, entry));
            if (difference == 0) {
                stringNumber = Read16(table, entry + 2);
                break;
            }
            if (difference < 0) {
                high = middle - 1;
            } else {
                low = middle + 1;
            }
        }
    }

    const uint32_t strings = LanguageTable(table, Read16(table, kCurrentLanguageAt));
    const uint32_t count = Read32(table, strings + kStringCountAt);
    if (stringNumber < 0 || stringNumber >= count) {
        return nullptr;
    }
    const uint32_t offset =
        Read32(table, strings + kBlockHeaderSize + 4ull * static_cast<uint64_t>(stringNumber));
    return reinterpret_cast<const char16_t*>(Bytes(table) + strings + offset);
}
