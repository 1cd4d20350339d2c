/*
 * Turns tiled texture memory into RGBA texels by two routes that must agree: FetchTexel decodes
 * one texel with its reads of the image bounded, and DecodeTileTexels decodes a whole tile. The
 * tile route checks once that the tile lies inside the image and then reads by raw pointer; a tile
 * that doesn't fit goes texel by texel through FetchTexel. With SSE2, a first switch sends some
 * formats to vector loops and leaves the rest to the scalar switch. A format's layout is therefore
 * written out in up to three places, which have to change together. Nothing is kept between calls.
 */
#include "gx/texture_decoder.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gx {

// Partial tiles at the right and bottom edges count as whole ones. With 4 × 4 tiles of 32 bytes, a
// 5 × 4 level is 2 tiles across and 1 down, so 64 bytes. A format without a tile shape gives 0.
uint32_t LevelSize(uint32_t format, uint32_t width, uint32_t height) {
    TileShape tile = TileShapeOf(format);
    if (tile.bytes == 0) {
        return 0;
    }
    uint32_t across = (width + tile.width - 1) / tile.width;
    uint32_t down = (height + tile.height - 1) / tile.height;
    return across * down * tile.bytes;
}

Rgba DecodeRgb565(uint16_t v) {
    return Rgba{Expand5(v >> 11 & 31), Expand6(v >> 5 & 63), Expand5(v & 31), 255};
}

// The top bit picks the form: set, five bits per colour and opaque; clear, three bits of alpha and
// four per colour. 0x7F00 has it clear, so alpha is 7, red 15, green and blue 0 before expansion.
Rgba DecodeRgb5a3(uint16_t v) {
    if (v & 0x8000) {
        return Rgba{Expand5(v >> 10 & 31), Expand5(v >> 5 & 31), Expand5(v & 31), 255};
    }
    return Rgba{Expand4(v >> 8 & 15), Expand4(v >> 4 & 15), Expand4(v & 15), Expand3(v >> 12 & 7)};
}

// Alpha is the high byte and intensity the low one: 0x80FF is white at alpha 128.
Rgba DecodeIa8(uint16_t v) {
    uint8_t i = static_cast<uint8_t>(v);
    return Rgba{i, i, i, static_cast<uint8_t>(v >> 8)};
}

Rgba DecodeTlutEntry(uint8_t tlutFormat, uint16_t entry) {
    switch (tlutFormat) {
        case 0:
            return DecodeIa8(entry);
        case 1:
            return DecodeRgb565(entry);
        // Every format other than 0 and 1 lands here, so an unexpected value still decodes to a
        // colour.
        default:
            return DecodeRgb5a3(entry);
    }
}

namespace {

// The byte offset of texel (s, t) inside its tile grid, and the texel's
// index within its tile.
struct TexelPlace {
    size_t tileOffset;
    uint32_t inTile;  // t_in_tile * tile.width + s_in_tile
};

// Tiles lie row by row, and a partly used last column still takes a whole tile. For width 10 and 4
// × 4 tiles of 32 bytes, across is 3; texel (5, 6) is in tile 1 * 3 + 1 = 4, at byte 128, with
// index 2 * 4 + 1 = 9 inside it.
TexelPlace Place(const TileShape& tile, uint32_t width, uint32_t s, uint32_t t) {
    uint32_t across = (width + tile.width - 1) / tile.width;
    size_t tileIndex = size_t{t / tile.height} * across + s / tile.width;
    return {tileIndex * tile.bytes, (t % tile.height) * tile.width + s % tile.width};
}

// Reads with a bound; bytes outside read as zero.
struct Bytes {
    const uint8_t* data;
    size_t size;
    uint8_t at(size_t offset) const { return offset < size ? data[offset] : 0; }
    // Each byte is bounded by itself, so a value straddling the end keeps its high byte and gets a
    // zero low byte.
    uint16_t be16(size_t offset) const {
        return static_cast<uint16_t>(at(offset) << 8 | at(offset + 1));
    }
};

Rgba Intensity(uint8_t i, uint8_t a) {
    return Rgba{i, i, i, a};
}

// Here s and t are places inside the 8 × 8 tile, 0-7. The tile is four 4 × 4 blocks of 8 bytes:
// top left, top right, bottom left, bottom right. A block is two RGB565 colours, then one byte per
// row with two bits per texel.
Rgba CmprTexel(const Bytes& bytes, size_t tileOffset, uint32_t s, uint32_t t) {
    uint32_t sub = (t & 4 ? 2 : 0) + (s & 4 ? 1 : 0);
    size_t block = tileOffset + sub * 8;
    uint16_t c0 = bytes.be16(block);
    uint16_t c1 = bytes.be16(block + 2);
    uint8_t row = bytes.at(block + 4 + (t & 3));
    // The leftmost texel has the top two bits: a row byte of 0x1B (00 01 10 11) gives codes 0, 1,
    // 2, 3 from left to right.
    uint32_t code = row >> (6 - 2 * (s & 3)) & 3;
    Rgba a = DecodeRgb565(c0);
    Rgba b = DecodeRgb565(c1);
    // The sum is worked out in int, so 255 * 2 + 255 doesn't wrap, and the division rounds down:
    // 255 and 0 weighted 2 to 1 give 170.
    auto mix = [](uint8_t x, uint8_t y, int wx, int wy, int div) {
        return static_cast<uint8_t>((x * wx + y * wy) / div);
    };
    switch (code) {
        case 0:
            return a;
        case 1:
            return b;
        case 2:
            // The raw 16-bit values, not the decoded colours, choose the block's mode. When c0 is
            // greater, codes 2 and 3 are thirds between the two; otherwise, equal values included,
            // code 2 is the midpoint and code 3 is transparent.
            if (c0 > c1) {
                return Rgba{mix(a.r, b.r, 2, 1, 3), mix(a.g, b.g, 2, 1, 3), mix(a.b, b.b, 2, 1, 3),
                            255};
            }
            return Rgba{mix(a.r, b.r, 1, 1, 2), mix(a.g, b.g, 1, 1, 2), mix(a.b, b.b, 1, 1, 2),
                        255};
        default:
            if (c0 > c1) {
                return Rgba{mix(a.r, b.r, 1, 2, 3), mix(a.g, b.g, 1, 2, 3), mix(a.b, b.b, 1, 2, 3),
                            255};
            }
            return Rgba{0, 0, 0, 0};
    }
}

}  // namespace

// The coordinates aren't checked against the image. DecodeTileTexels relies on this for edge
// tiles, asking for texels past the width that still lie in the last tile of the row. A format
// without a tile shape, or an image without data, reads as transparent black.
Rgba FetchTexel(const TextureImage& image, uint32_t s, uint32_t t) {
    TileShape tile = TileShapeOf(image.format);
    if (tile.bytes == 0 || image.data == nullptr) {
        return Rgba{0, 0, 0, 0};
    }
    Bytes bytes{image.data, image.size};
    TexelPlace place = Place(tile, image.width, s, t);
    size_t o = place.tileOffset;
    uint32_t i = place.inTile;
    // Two texels share a byte, the even index in its high half: 0xA3 holds 10, then 3.
    auto nibble = [&](size_t offset, uint32_t index) {
        uint8_t byte = bytes.at(offset + index / 2);
        return static_cast<uint8_t>(index & 1 ? byte & 15 : byte >> 4);
    };
    auto palette = [&](uint32_t index) {
        if (image.tlut == nullptr || index >= 256) {
            return Rgba{0, 0, 0, 0};
        }
        return DecodeTlutEntry(image.tlut->format, image.tlut->data[index]);
    };
    switch (image.format) {
        case 0x0:
        case 0x20: {
            uint8_t v = Expand4(nibble(o, i));
            return Intensity(v, v);
        }
        case 0x1:
        case 0x11:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2A: {
            uint8_t v = bytes.at(o + i);
            return Intensity(v, v);
        }
        case 0x2:
        case 0x22: {
            // Alpha is the high half and intensity the low half: 0xF8 is alpha 15 and intensity 8
            // before expansion.
            uint8_t v = bytes.at(o + i);
            return Intensity(Expand4(v & 15), Expand4(v >> 4));
        }
        case 0x3:
        case 0x23:
            return DecodeIa8(bytes.be16(o + 2 * i));
        case 0x4:
            return DecodeRgb565(bytes.be16(o + 2 * i));
        case 0x5:
            return DecodeRgb5a3(bytes.be16(o + 2 * i));
        case 0x13:
        case 0x2B:
        case 0x2C: {
            uint16_t v = bytes.be16(o + 2 * i);
            return Rgba{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0, 255};
        }
        case 0x6:
        case 0x16:
            // The tile has 64 bytes: alpha and red pairs in the first 32, green and blue pairs in
            // the next 32. Texel 5 takes alpha from byte 10, red from 11, green from 42 and blue
            // from 43.
            return Rgba{bytes.at(o + 2 * i + 1), bytes.at(o + 32 + 2 * i),
                        bytes.at(o + 32 + 2 * i + 1), bytes.at(o + 2 * i)};
        case 0x8:
            return palette(nibble(o, i));
        case 0x9:
            return palette(bytes.at(o + i));
        case 0xA:
            return palette(bytes.be16(o + 2 * i) & 0xFF);
        case 0xE:
            // The offset already names the tile, so only the place within it is passed on.
            return CmprTexel(bytes, o, s % 8, t % 8);
        default:
            return Rgba{0, 0, 0, 0};
    }
}

namespace {

// The texels texel(i) of a kWidth × kHeight tile (i row-major within it)
// into out[y * stride + x], with the tile's shape known to the loops.
template <uint32_t kWidth, uint32_t kHeight, class Texel>
inline void PutTile(Rgba* out, size_t stride, Texel texel) {
    // Only kWidth texels of each output row are written; the rest of the stride is left alone,
    // since neighbouring tiles may lie there.
    for (uint32_t y = 0; y < kHeight; ++y) {
        Rgba* row = out + y * stride;
        for (uint32_t x = 0; x < kWidth; ++x) {
            row[x] = texel(y * kWidth + x);
        }
    }
}

#if defined(__SSE2__)
// The common formats' tiles two rows (eight texels) at a time in SSE2, each
// row written as 16 bytes; the same texels as the per-texel loops.
inline void StoreRows(Rgba* out, size_t stride, __m128i first, __m128i second) {
    // The stores are unaligned because `out` may point at any texel of a larger picture. Each one
    // covers four texels, which needs Rgba to be four bytes in r, g, b, a order.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + stride), second);
}

inline __m128i Load16(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Eight big-endian 16-bit values in native order.
inline __m128i Swap16(__m128i v) {
    return _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
}

// Eight 16-bit lanes each of R | G << 8 and B | A << 8 as eight RGBA
// texels, rows `out` and `out + stride` of four each.
inline void StoreComponents(Rgba* out, size_t stride, __m128i rg, __m128i ba) {
    // Interleaving the 16-bit lanes puts each R G pair before its B A pair in memory; the low four
    // texels are the first row and the high four the second.
    StoreRows(out, stride, _mm_unpacklo_epi16(rg, ba), _mm_unpackhi_epi16(rg, ba));
}

// RGBA8: the AR half's pairs and the GB half's pairs of two rows, each
// texel's A R G B turned to R G B A.
inline void DecodeRgba8Tile(const uint8_t* b, Rgba* out, size_t stride) {
    for (uint32_t y = 0; y < 4; y += 2) {
        // A row of four texels is 8 bytes in each half, so one 16-byte load takes rows y and y +
        // 1, which is why y steps by two.
        const __m128i ar = Load16(b + 8 * y);
        const __m128i gb = Load16(b + 32 + 8 * y);
        const auto turn = [](__m128i v) {
            // As a little-endian 32-bit lane, A R G B has alpha in its lowest byte. The right
            // shift moves the colours down one byte and the left shift brings alpha to the top: a
            // rotation by 8 bits.
            return _mm_or_si128(_mm_srli_epi32(v, 8), _mm_slli_epi32(v, 24));
        };
        StoreRows(out + y * stride, stride, turn(_mm_unpacklo_epi16(ar, gb)),
                  turn(_mm_unpackhi_epi16(ar, gb)));
    }
}

// I8 (and the one-byte copy formats): each byte in all four components.
inline void DecodeI8Tile(const uint8_t* b, Rgba* out, size_t stride) {
    for (uint32_t y = 0; y < 4; ++y) {
        // Loads just the row's 8 bytes; a 16-byte load at the last row would run past the 32-byte
        // tile.
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * y));
        const __m128i doubled = _mm_unpacklo_epi8(v, v);
        Rgba* row = out + y * stride;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi16(doubled, doubled));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4), _mm_unpackhi_epi16(doubled, doubled));
    }
}

// The bit expansions in 16-bit lanes of values already masked to their width.
inline __m128i Expand5Lanes(__m128i v) {
    // The top bits are repeated at the bottom so the full range is reached: 31 gives 248 | 7 =
    // 255, and 16 gives 128 | 4 = 132. Stray bits above the fifth would spoil the result.
    return _mm_or_si128(_mm_slli_epi16(v, 3), _mm_srli_epi16(v, 2));
}

inline void DecodeRgb565Tile(const uint8_t* b, Rgba* out, size_t stride) {
    const __m128i five = _mm_set1_epi16(31);
    for (uint32_t y = 0; y < 4; y += 2) {
        const __m128i v = Swap16(Load16(b + 8 * y));
        // The logical shift leaves only red's five bits, so no mask is needed here, unlike for
        // green and blue.
        const __m128i r = Expand5Lanes(_mm_srli_epi16(v, 11));
        const __m128i g6 = _mm_and_si128(_mm_srli_epi16(v, 5), _mm_set1_epi16(63));
        const __m128i g = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        const __m128i bl = Expand5Lanes(_mm_and_si128(v, five));
        StoreComponents(out + y * stride, stride, _mm_or_si128(r, _mm_slli_epi16(g, 8)),
                        _mm_or_si128(bl, _mm_set1_epi16(static_cast<int16_t>(0xFF00))));
    }
}

// RGB5A3: both forms worked out, each texel taking the one its top bit
// names.
inline void DecodeRgb5a3Tile(const uint8_t* b, Rgba* out, size_t stride) {
    const __m128i five = _mm_set1_epi16(31), four = _mm_set1_epi16(15);
    for (uint32_t y = 0; y < 4; y += 2) {
        const __m128i v = Swap16(Load16(b + 8 * y));
        // The arithmetic shift spreads the top bit over the lane, giving 0xFFFF for the opaque
        // form and 0 for the other: the mask that pick selects with.
        const __m128i opaque = _mm_srai_epi16(v, 15);
        const __m128i r5 = Expand5Lanes(_mm_and_si128(_mm_srli_epi16(v, 10), five));
        const __m128i g5 = Expand5Lanes(_mm_and_si128(_mm_srli_epi16(v, 5), five));
        const __m128i b5 = Expand5Lanes(_mm_and_si128(v, five));
        const auto expand4 = [](__m128i x) { return _mm_or_si128(_mm_slli_epi16(x, 4), x); };
        const __m128i r4 = expand4(_mm_and_si128(_mm_srli_epi16(v, 8), four));
        const __m128i g4 = expand4(_mm_and_si128(_mm_srli_epi16(v, 4), four));
        const __m128i b4 = expand4(_mm_and_si128(v, four));
        const __m128i a3 = _mm_and_si128(_mm_srli_epi16(v, 12), _mm_set1_epi16(7));
        // Three bits become eight by repetition: 5 (101) gives 160 | 20 | 2 = 182.
        const __m128i a = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(a3, 5), _mm_slli_epi16(a3, 2)),
                                       _mm_srli_epi16(a3, 1));
        const auto pick = [&](__m128i ifOpaque, __m128i otherwise) {
            return _mm_or_si128(_mm_and_si128(opaque, ifOpaque),
                                _mm_andnot_si128(opaque, otherwise));
        };
        const __m128i rg =
            pick(_mm_or_si128(r5, _mm_slli_epi16(g5, 8)), _mm_or_si128(r4, _mm_slli_epi16(g4, 8)));
        const __m128i ba = pick(_mm_or_si128(b5, _mm_set1_epi16(static_cast<int16_t>(0xFF00))),
                                _mm_or_si128(b4, _mm_slli_epi16(a, 8)));
        StoreComponents(out + y * stride, stride, rg, ba);
    }
}
#endif

}  // namespace

// Writes the whole tile, even the part of an edge tile beyond the image's width or height, so
// `out` needs room for full tiles, with `stride` texels from one row to the next.
void DecodeTileTexels(const TextureImage& image, uint32_t tile, Rgba* out, size_t stride) {
    const TileShape shape = TileShapeOf(image.format);
    const uint32_t across = (image.width + shape.width - 1) / shape.width;
    const size_t offset = size_t{tile} * shape.bytes;
    if (shape.bytes == 0 || across == 0) {
        return;
    }
    // The whole tile has to fit for the fast route. In an image of 100 bytes with 32-byte tiles,
    // tile 3 starts at 96 and would end at 128, so it goes the slow way: bytes 96-99 are read and
    // the others count as zero.
    if (image.data == nullptr || offset + shape.bytes > image.size) {
        // A tile reaching past the memory: texel by texel, each read bounded.
        const uint32_t s0 = (tile % across) * shape.width;
        const uint32_t t0 = (tile / across) * shape.height;
        for (uint32_t y = 0; y < shape.height; ++y) {
            for (uint32_t x = 0; x < shape.width; ++x) {
                out[y * stride + x] = FetchTexel(image, s0 + x, t0 + y);
            }
        }
        return;
    }
    // From here on the tile's bytes are known to be present, so the loops below index b without a
    // bound.
    const uint8_t* b = image.data + offset;
    const auto be16 = [b](uint32_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); };
    const auto palette = [&image](uint32_t index) {
        if (image.tlut == nullptr || index >= 256) {
            return Rgba{0, 0, 0, 0};
        }
        return DecodeTlutEntry(image.tlut->format, image.tlut->data[index]);
    };
#if defined(__SSE2__)
    // The formats listed here return at once; the others break out to the scalar switch, which
    // also serves these when SSE2 is not compiled in.
    switch (image.format) {
        case 0x1:
        case 0x11:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2A:
            return DecodeI8Tile(b, out, stride);
        case 0x4:
            return DecodeRgb565Tile(b, out, stride);
        case 0x5:
            return DecodeRgb5a3Tile(b, out, stride);
        case 0x6:
        case 0x16:
            return DecodeRgba8Tile(b, out, stride);
        default:
            break;
    }
#endif
    switch (image.format) {
        case 0x0:
        case 0x20:
            PutTile<8, 8>(out, stride, [b](uint32_t i) {
                const uint8_t v = Expand4(i & 1 ? b[i / 2] & 15 : b[i / 2] >> 4);
                return Intensity(v, v);
            });
            return;
        case 0x1:
        case 0x11:
        case 0x27:
        case 0x28:
        case 0x29:
        case 0x2A:
            PutTile<8, 4>(out, stride, [b](uint32_t i) { return Intensity(b[i], b[i]); });
            return;
        case 0x2:
        case 0x22:
            PutTile<8, 4>(out, stride, [b](uint32_t i) {
                return Intensity(Expand4(b[i] & 15), Expand4(b[i] >> 4));
            });
            return;
        case 0x3:
        case 0x23:
            PutTile<4, 4>(out, stride, [&](uint32_t i) { return DecodeIa8(be16(2 * i)); });
            return;
        case 0x4:
            PutTile<4, 4>(out, stride, [&](uint32_t i) { return DecodeRgb565(be16(2 * i)); });
            return;
        case 0x5:
            PutTile<4, 4>(out, stride, [&](uint32_t i) { return DecodeRgb5a3(be16(2 * i)); });
            return;
        case 0x13:
        case 0x2B:
        case 0x2C:
            PutTile<4, 4>(out, stride, [&](uint32_t i) {
                const uint16_t v = be16(2 * i);
                return Rgba{static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0, 255};
            });
            return;
        case 0x6:
        case 0x16:
            PutTile<4, 4>(out, stride, [b](uint32_t i) {
                return Rgba{b[2 * i + 1], b[32 + 2 * i], b[32 + 2 * i + 1], b[2 * i]};
            });
            return;
        case 0x8:
            PutTile<8, 8>(out, stride, [&](uint32_t i) {
                return palette(i & 1 ? b[i / 2] & 15 : b[i / 2] >> 4);
            });
            return;
        case 0x9:
            PutTile<8, 4>(out, stride, [&](uint32_t i) { return palette(b[i]); });
            return;
        case 0xA:
            PutTile<4, 4>(out, stride, [&](uint32_t i) { return palette(be16(2 * i) & 0xFF); });
            return;
        case 0xE: {
            // The view starts at this tile, hence offset 0 below, and lets CmprTexel serve both
            // routes.
            const Bytes bytes{b, shape.bytes};
            for (uint32_t y = 0; y < 8; ++y) {
                for (uint32_t x = 0; x < 8; ++x) {
                    out[y * stride + x] = CmprTexel(bytes, 0, x, y);
                }
            }
            return;
        }
        default:
            return;
    }
}

}  // namespace gx
