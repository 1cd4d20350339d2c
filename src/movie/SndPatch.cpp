/*
 * Walks a tagged byte header and fills in a sound's format and sample count. Entries are a tag, a
 * length and a big-endian value; the walk ends at a stop tag or at the first entry that does not
 * fit, and whatever was gathered by then is used. Absent fields keep the format's defaults, and an
 * absent count is 0.
 */
#include "movie/SndPatch.h"

namespace qz::movie::Snd {

void SNDI_patchtohdrgen(const uint8_t* tags, uint32_t size, SampleFormat* format,
                        uint32_t* sampleCount) {
    // Tags 0x80 to 0xA7 are remembered by number; the movie reads four.
    int32_t values[0x28] = {};
    bool present[0x28] = {};
    uint32_t at = 0;
    while (at < size) {
        const uint8_t tag = tags[at++];
        // These two tags stand alone, with no length or value after them.
        if (tag == 0xFC || tag == 0xFD) {
            continue;
        }
        if (tag == 0xFF || tag == 0xFE) {
            break;
        }
        if (at >= size) {
            break;
        }
        uint32_t length = tags[at++];
        // A length byte of 0xFF announces a four-byte big-endian length instead.
        if (length == 0xFF) {
            if (size - at < 4) {
                break;
            }
            length = uint32_t{tags[at]} << 24 | uint32_t{tags[at + 1]} << 16 |
                     uint32_t{tags[at + 2]} << 8 | tags[at + 3];
            at += 4;
        }
        // Comparing with the bytes left, rather than adding to the position, cannot overflow.
        if (length > size - at) {
            break;
        }
        if (length <= 4 && tag >= 0x80 && tag <= 0xA7) {
            uint32_t value = 0;
            for (uint32_t i = 0; i < length; ++i) {
                value = value << 8 | tags[at + i];
            }
            // Values of one to three bytes are signed.
            if (length > 0 && length < 4 && (tags[at] & 0x80) != 0) {
                // Fills the upper bytes with ones: FF FE becomes 0xFFFFFFFE, which is -2.
                // Four-byte values skip this, as a shift by 32 is undefined.
                value |= ~uint32_t{0} << (8 * length);
            }
            values[tag - 0x80] = static_cast<int32_t>(value);
            present[tag - 0x80] = true;
        }
        at += length;
    }
    SampleFormat result;
    if (present[0x02]) {
        result.mChannels = static_cast<uint8_t>(values[0x02]);
    }
    if (present[0x04]) {
        // The narrowing drops the sign fill again: bytes BB 80 still give 48000.
        result.mSampleRate = static_cast<uint16_t>(values[0x04]);
    }
    if (present[0x20]) {
        result.mCodec = static_cast<uint8_t>(values[0x20]);
    }
    *format = result;
    *sampleCount = present[0x05] ? static_cast<uint32_t>(values[0x05]) : 0;
}

}  // namespace qz::movie::Snd
