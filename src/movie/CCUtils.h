#pragma once

// Four- and two-character codes as the little-endian values a reader gets
// from the bytes of a RIFF or chunk-container file.

#include <cstdint>

namespace qz::movie::CCUtils {

constexpr uint32_t MakeFOURCC(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
    return uint32_t{a} | uint32_t{b} << 8 | uint32_t{c} << 16 | uint32_t{d} << 24;
}

constexpr uint16_t MakeTWOCC(unsigned char a, unsigned char b) {
    return static_cast<uint16_t>(a | b << 8);
}

}  // namespace qz::movie::CCUtils
