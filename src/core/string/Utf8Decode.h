#pragma once

// One UTF-16 unit from UTF-8 bytes, for the places that widen movie and
// script text. Sequences of one to three bytes decode; a byte that starts
// no sequence, or a sequence cut short, gives U+FFFD and moves on by one
// byte. A four-byte sequence (beyond UCS-2) gives one U+FFFD for the whole
// sequence when `wholeFourByte` is set, else one for each of its bytes.

#include <cstddef>

namespace utf8 {

constexpr char16_t kReplacement = 0xFFFD;

// Decodes the unit at `bytes` with `available` bytes readable; `*used` is
// the bytes consumed (at least 1). `available` must be at least 1.
inline char16_t DecodeUnit(const unsigned char* bytes, std::size_t available, std::size_t* used,
                           bool wholeFourByte) {
    const auto continuation = [&](std::size_t at) {
        return at < available && (bytes[at] & 0xC0) == 0x80;
    };
    const unsigned char lead = bytes[0];
    if (lead < 0x80) {
        *used = 1;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0 && continuation(1)) {
        *used = 2;
        return static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[1] & 0x3F));
    }
    if ((lead & 0xF0) == 0xE0 && continuation(1) && continuation(2)) {
        *used = 3;
        return static_cast<char16_t>((lead & 0x0F) << 12 | (bytes[1] & 0x3F) << 6 |
                                     (bytes[2] & 0x3F));
    }
    if (wholeFourByte && (lead & 0xF8) == 0xF0 && continuation(1) && continuation(2) &&
        continuation(3)) {
        *used = 4;
        return kReplacement;
    }
    *used = 1;
    return kReplacement;
}

}  // namespace utf8
