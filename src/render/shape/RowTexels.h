#pragma once

// Texel access inside rows, for the row converters and compositors: their
// big-endian texels are read and written here byte by byte, inline, since
// rows are the hot path of every conversion. A nibble write keeps the other
// nibble of its byte.

namespace KilnShape::rows {

inline unsigned int Nibble(const unsigned char* row, int i) {
    return (i & 1) ? row[i >> 1] & 15u : row[i >> 1] >> 4;
}

inline void PutNibble(unsigned char* row, int i, unsigned int v) {
    unsigned char& byte = row[i >> 1];
    if (i & 1) {
        byte = static_cast<unsigned char>((byte & 0xF0) | (v & 15));
    } else {
        byte = static_cast<unsigned char>((byte & 0x0F) | (v & 15) << 4);
    }
}

inline unsigned int Get16(const unsigned char* row, int i) {
    const unsigned char* p = row + i * 2;
    return unsigned{p[0]} << 8 | p[1];
}

inline void Put16(unsigned char* row, int i, unsigned int v) {
    unsigned char* p = row + i * 2;
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline unsigned int Get32(const unsigned char* row, int i) {
    const unsigned char* p = row + i * 4;
    return unsigned{p[0]} << 24 | unsigned{p[1]} << 16 | unsigned{p[2]} << 8 | p[3];
}

inline void Put32(unsigned char* row, int i, unsigned int v) {
    unsigned char* p = row + i * 4;
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace KilnShape::rows
