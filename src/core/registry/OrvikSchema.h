#pragma once

// Reading of the ".csi" system block: a big-endian header with the three
// entry counts and the system id, followed by the function, class and
// global-variable entry tables. Every read is checked against the block size.

#include <cstdint>

namespace Orvik::detail {

constexpr uint32_t kSchemaHeaderSize = 0x28;
constexpr uint32_t kFunctionEntrySize = 12;
constexpr uint32_t kClassEntrySize = 12;
constexpr uint32_t kGlobalEntrySize = 16;

struct tSchemaHeader {
    uint16_t functionCount;
    uint16_t classCount;
    uint16_t globalCount;
    int16_t systemId;
};

struct tSchemaEntry {
    const char* name;  // inside the block, NUL-terminated inside it
    int16_t entryId;
    int32_t initialValue;  // global variables only
};

// False when the block is too short for its header and tables.
bool ReadSchemaHeader(const uint8_t* block, uint32_t size, tSchemaHeader& header);

// Entry `index` of table `kind` (0 functions, 1 classes, 2 global variables).
// False when its name offset is outside the block or the name is not
// terminated inside it. The header must have been read successfully.
bool ReadSchemaEntry(const uint8_t* block, uint32_t size, const tSchemaHeader& header, int kind,
                     uint32_t index, tSchemaEntry& entry);

}  // namespace Orvik::detail
