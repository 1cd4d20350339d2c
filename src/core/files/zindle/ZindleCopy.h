#pragma once

// The byte moves of the Zindle decoders. A copy reaches back into output
// already decoded and may overlap itself, repeating the bytes it has just
// written; the wide forms move 8 or 16 bytes at a time and may write up to
// kZindleSlack bytes past the copy, into output that later commands write
// over, so a caller uses them only where that room exists.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qz::core::codec {

inline void Copy8(uint8_t* to, const uint8_t* from) {
    uint64_t word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
}

inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t block[16];
    std::memcpy(block, from, sizeof block);
    std::memcpy(to, block, sizeof block);
}

// Copies `count` bytes from `distance` back, writing no byte past the copy;
// overlapping copies repeat the bytes just written, as the format intends.
inline void CopyBackExact(uint8_t* out, size_t distance, size_t count) {
    const uint8_t* from = out - distance;
    if (distance >= count) {
        std::memcpy(out, from, count);
        return;
    }
    for (size_t index = 0; index < count; ++index) {
        out[index] = from[index];
    }
}

// Bytes a wide copy may write past its end.
constexpr size_t kZindleSlack = 16;

// The same copy in 8- and 16-byte moves. A distance under 8 is a repeating
// pattern: its first 8 bytes go one at a time, after which a whole number of
// periods reaches back at least 8 bytes and the rest moves 8 at a time.
inline void CopyBackWide(uint8_t* out, size_t distance, size_t count) {
    if (distance >= 16) {
        for (size_t at = 0; at < count; at += 16) {
            Copy16(out + at, out + at - distance);
        }
        return;
    }
    size_t at = 0;
    if (distance < 8) {
        const uint8_t* from = out - distance;
        for (; at < 8; ++at) {
            out[at] = from[at];
        }
        distance *= (8 + distance - 1) / distance;
    }
    for (; at < count; at += 8) {
        Copy8(out + at, out + at - distance);
    }
}

}  // namespace qz::core::codec
