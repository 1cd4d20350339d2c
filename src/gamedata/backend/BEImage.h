#pragma once

// Byte helpers for the big-endian images of the back-end records and the
// save files: each field is written and read byte by byte at its offset, so
// neither the host's byte order nor a field's alignment matters.

#include <bit>
#include <cstdint>

namespace BEImage {

inline void Put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 24);
    at[1] = static_cast<uint8_t>(value >> 16);
    at[2] = static_cast<uint8_t>(value >> 8);
    at[3] = static_cast<uint8_t>(value);
}

inline uint32_t Get32(const uint8_t* at) {
    return (uint32_t{at[0]} << 24) | (uint32_t{at[1]} << 16) | (uint32_t{at[2]} << 8) |
           uint32_t{at[3]};
}

inline void PutI32(uint8_t* at, int32_t value) {
    Put32(at, static_cast<uint32_t>(value));
}

inline int32_t GetI32(const uint8_t* at) {
    return static_cast<int32_t>(Get32(at));
}

inline void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

inline uint16_t Get16(const uint8_t* at) {
    return static_cast<uint16_t>((at[0] << 8) | at[1]);
}

inline void PutF32(uint8_t* at, float value) {
    Put32(at, std::bit_cast<uint32_t>(value));
}

inline float GetF32(const uint8_t* at) {
    return std::bit_cast<float>(Get32(at));
}

}  // namespace BEImage
