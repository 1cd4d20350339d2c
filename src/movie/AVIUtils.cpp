/*
 * Turns packed little-endian AVI records into host structs, one reader per record. Each reader
 * checks the length first, reads at fixed offsets through a copy of the cursor, and moves the
 * caller's cursor and remaining count together only at the end. A failed read therefore leaves
 * cursor, count and output struct untouched. No state is kept between calls, so the caller decides
 * which record comes next.
 */
#include "movie/AVIUtils.h"

#include <algorithm>
#include <cstring>

#include "movie/RIFFUtils.h"

namespace qz::movie::AVIUtils {

using RIFFUtils::Little16;
using RIFFUtils::Little32;

bool ReadAVIHeader(const uint8_t*& cursor, uint32_t& remaining, AVIHeader& header) {
    if (remaining < kAVIHeaderSize) {
        return false;
    }
    const uint8_t* at = cursor;
    // The table is in file order, and a field's place in it gives its offset: width is ninth, so
    // it is read from byte 32. Reordering entries would silently swap values.
    uint32_t* fields[] = {&header.microSecPerFrame,
                          &header.maxBytesPerSec,
                          &header.paddingGranularity,
                          &header.flags,
                          &header.totalFrames,
                          &header.initialFrames,
                          &header.streams,
                          &header.suggestedBufferSize,
                          &header.width,
                          &header.height,
                          &header.reserved[0],
                          &header.reserved[1],
                          &header.reserved[2],
                          &header.reserved[3]};
    for (uint32_t* field : fields) {
        *field = Little32(at);
        at += 4;
    }
    // Fourteen fields of 4 bytes make exactly the 56 bytes skipped here.
    cursor += kAVIHeaderSize;
    remaining -= kAVIHeaderSize;
    return true;
}

bool ReadAVIStreamHeader(const uint8_t*& cursor, uint32_t& remaining, AVIStreamHeader& header) {
    if (remaining < kAVIStreamHeaderSize) {
        return false;
    }
    const uint8_t* at = cursor;
    header.type = Little32(at);
    header.handler = Little32(at + 4);
    header.flags = Little32(at + 8);
    // Two 16-bit fields share bytes 12 to 15, which is why this record is not read by a uniform
    // loop like the one above.
    header.priority = Little16(at + 12);
    header.language = Little16(at + 14);
    header.initialFrames = Little32(at + 16);
    header.scale = Little32(at + 20);
    header.rate = Little32(at + 24);
    header.start = Little32(at + 28);
    header.length = Little32(at + 32);
    header.suggestedBufferSize = Little32(at + 36);
    header.quality = Little32(at + 40);
    header.sampleSize = Little32(at + 44);
    for (int i = 0; i < 4; ++i) {
        // The last pass, i = 3, reads bytes 54 and 55, the end of the 56-byte record.
        header.frame[i] = Little16(at + 48 + 2 * i);
    }
    cursor += kAVIStreamHeaderSize;
    remaining -= kAVIStreamHeaderSize;
    return true;
}

bool ReadBitmapInfoHeader(const uint8_t*& cursor, uint32_t& remaining, BitmapInfoHeader& header) {
    if (remaining < kBitmapInfoHeaderSize) {
        return false;
    }
    const uint8_t* at = cursor;
    // The record's own size field is stored but not used: the cursor moves 40 bytes whatever it
    // says, and anything after them is left to the caller.
    header.size = Little32(at);
    header.width = Little32(at + 4);
    header.height = Little32(at + 8);
    header.planes = Little16(at + 12);
    header.bitCount = Little16(at + 14);
    header.compression = Little32(at + 16);
    header.sizeImage = Little32(at + 20);
    header.xPelsPerMeter = Little32(at + 24);
    header.yPelsPerMeter = Little32(at + 28);
    header.clrUsed = Little32(at + 32);
    header.clrImportant = Little32(at + 36);
    cursor += kBitmapInfoHeaderSize;
    remaining -= kBitmapInfoHeaderSize;
    return true;
}

bool ReadWaveFormatEx(const uint8_t*& cursor, uint32_t& remaining, uint32_t chunkSize,
                      WaveFormatEx& format, uint8_t* extra, uint32_t extraSize) {
    if (remaining < chunkSize || chunkSize < kWaveFormatExSize) {
        return false;
    }
    const uint8_t* at = cursor;
    format.formatTag = Little16(at);
    format.channels = Little16(at + 2);
    format.samplesPerSec = Little32(at + 4);
    format.avgBytesPerSec = Little32(at + 8);
    format.blockAlign = Little16(at + 12);
    format.bitsPerSample = Little16(at + 14);
    // Stays zero for a chunk too short to hold the 2-byte count, so a plain 16-byte format reports
    // no extra data.
    format.extraSize = 0;
    if (chunkSize >= kWaveFormatExSize + 2) {
        format.extraSize = Little16(at + 16);
        // Cannot wrap, as the test above ensures at least 18 bytes.
        const uint32_t available = chunkSize - (kWaveFormatExSize + 2);
        // With a declared count of 22, a 40-byte chunk and a 16-byte buffer, the limits are 22, 22
        // and 16, so 16 bytes are copied. format.extraSize still says 22, the declared count and
        // not the copied one.
        const uint32_t copy = std::min({uint32_t{format.extraSize}, available, extraSize});
        if (extra != nullptr && copy > 0) {
            std::memcpy(extra, at + kWaveFormatExSize + 2, copy);
        }
    }
    // Skips the whole chunk, including extra bytes that were not copied.
    cursor += chunkSize;
    remaining -= chunkSize;
    return true;
}

}  // namespace qz::movie::AVIUtils
