/*
 * Decodes little-endian fields from a byte buffer. The two cursor readers check the remaining
 * count first, then advance the cursor and lower the count by the same amount, so the pair stays
 * in step.
 */
#include "movie/RIFFUtils.h"

#include "core/locale/Endian.h"

namespace qz::movie::RIFFUtils {

uint32_t Little32(const uint8_t* bytes) {
    return JX::Endian::little_get(bytes, 4);
}

uint16_t Little16(const uint8_t* bytes) {
    return static_cast<uint16_t>(JX::Endian::little_get(bytes, 2));
}

bool ReadRIFFChunkHeader(const uint8_t*& cursor, uint32_t& remaining, RIFFChunkHeader& header) {
    // Failing here leaves cursor, count and header untouched.
    if (remaining < 8) {
        return false;
    }
    header.id = Little32(cursor);
    header.size = Little32(cursor + 4);
    cursor += 8;
    remaining -= 8;
    return true;
}

bool ReadFOURCC(const uint8_t*& cursor, uint32_t& remaining, uint32_t& value) {
    if (remaining < 4) {
        return false;
    }
    value = Little32(cursor);
    cursor += 4;
    remaining -= 4;
    return true;
}

}  // namespace qz::movie::RIFFUtils
