#include "core/registry/OrvikSchema.h"

#include <cstring>

namespace Orvik::detail {

namespace {

uint32_t ReadU32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

uint64_t TablesEnd(const tSchemaHeader& header) {
    return kSchemaHeaderSize + uint64_t{kFunctionEntrySize} * header.functionCount +
           uint64_t{kClassEntrySize} * header.classCount +
           uint64_t{kGlobalEntrySize} * header.globalCount;
}

}  // namespace

bool ReadSchemaHeader(const uint8_t* block, uint32_t size, tSchemaHeader& header) {
    if (block == nullptr || size < kSchemaHeaderSize) {
        return false;
    }
    header.functionCount = ReadU16(block + 0x0A);
    header.classCount = ReadU16(block + 0x0C);
    header.globalCount = ReadU16(block + 0x0E);
    header.systemId = static_cast<int16_t>(ReadU16(block + 0x10));
    return TablesEnd(header) <= size;
}

bool ReadSchemaEntry(const uint8_t* block, uint32_t size, const tSchemaHeader& header, int kind,
                     uint32_t index, tSchemaEntry& entry) {
    uint32_t offset = kSchemaHeaderSize;
    uint32_t nameAt = 4;
    uint32_t idAt = 8;
    if (kind == 0) {
        offset += kFunctionEntrySize * index;
    } else if (kind == 1) {
        offset += kFunctionEntrySize * header.functionCount + kClassEntrySize * index;
    } else {
        offset += kFunctionEntrySize * header.functionCount + kClassEntrySize * header.classCount +
                  kGlobalEntrySize * index;
        nameAt = 8;
        idAt = 12;
    }
    const uint8_t* record = block + offset;
    const uint32_t nameOffset = ReadU32(record + nameAt);
    if (nameOffset >= size) {
        return false;
    }
    const void* terminator = std::memchr(block + nameOffset, 0, size - nameOffset);
    if (terminator == nullptr) {
        return false;
    }
    entry.name = reinterpret_cast<const char*>(block + nameOffset);
    entry.entryId = static_cast<int16_t>(ReadU16(record + idAt));
    entry.initialValue = kind == 2 ? static_cast<int32_t>(ReadU32(record + 4)) : 0;
    return true;
}

}  // namespace Orvik::detail
