/*
 * Converts one row of texels per call between indexed, 16-bit, 32-bit, luminance and unpacked ARGB
 * layouts. Packed texels pass through the big-endian accessors of the rows namespace, while ARGB
 * rows hold ARGB objects copied byte for byte; most conversions between packed colours go through
 * an ARGB value in the middle. The plain copies and bit shuffles ignore the context. Palette
 * lookups need its texel or ARGB palette set first, and conversions from colour to 8-bit index
 * need either an inverse table or an ARGB palette with its colour count. A count of zero or less
 * writes nothing.
 */
#include "render/shape/RowConverters.h"

#include <cstring>

#include "render/shape/RowTexels.h"

namespace KilnShape {

namespace {

using namespace rows;

// Rows are plain bytes, so the colour is copied out with memcpy instead of being read through a
// cast pointer that might be misaligned. The bytes stay in the object's memory order, unlike
// Get32, which assembles a big-endian word; the two are not interchangeable.
ARGB GetArgb(const unsigned char* row, int i) {
    ARGB colour;
    std::memcpy(&colour, row + i * 4, 4);
    return colour;
}
void PutArgb(unsigned char* row, int i, const ARGB& colour) {
    std::memcpy(row + i * 4, &colour, 4);
}

ARGB From8888(unsigned int texel) {
    ARGB colour;
    colour.FromTexel8888(texel);
    return colour;
}

// Allows source and destination to overlap, and skips the work when they are the same row. The
// test for a positive size also keeps a negative count from turning into a huge size_t.
void CopyBytes(unsigned char* dst, const unsigned char* src, int bytes) {
    if (bytes > 0 && dst != src) {
        std::memmove(dst, src, static_cast<size_t>(bytes));
    }
}

// The 8-bit index from the context's inverse table or its cached search.
unsigned int Quantise(ConversionContext& context, const ARGB& colour, size_t position) {
    // With a table, the colour is ignored and the position alone decides the index, so the caller
    // must build the position in the bit layout the table was filled with. Without one, the
    // position is ignored and the colour is looked up in the ARGB palette.
    if (context.currentInverseTable != nullptr) {
        return context.currentInverseTable[position];
    }
    return static_cast<unsigned int>(
        colour.GetTexelIndex(context, context.currentARGBClut, context.currentClutNumColours));
}

}  // namespace

void Convert4To4(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    // Two texels share a byte, so an odd count rounds up: 5 texels copy 3 bytes, and the last byte
    // is copied whole.
    CopyBytes(dst, src, (count + 1) / 2);
}

void Convert8To8(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    CopyBytes(dst, src, count);
}

void Convert565To565(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    CopyBytes(dst, src, count * 2);
}

void Convert8888To8888(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    CopyBytes(dst, src, count * 4);
}

// Widens the index without changing its value, so 0 to 15 stay 0 to 15. The rows must not be the
// same one: writing dst[0] would destroy the nibble that texel 1 is still to be read from.
void Convert4To8(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<unsigned char>(Nibble(src, i));
    }
}

void Convert8To4(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        // PutNibble keeps the low four bits, so an index above 15 wraps: 0x1A is stored as 0xA.
        // Even texels go to the high nibble and odd ones to the low nibble.
        PutNibble(dst, i, src[i]);
    }
}

void ConvertL4ToL8(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        // Multiplying by 17 repeats the nibble in both halves of the byte, which spreads 0 to 15
        // over the full range: 8 becomes 136 (0x88) and 15 becomes 255.
        dst[i] = static_cast<unsigned char>(Nibble(src, i) * 17);
    }
}

void ConvertL8ToL4(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        // Keeps the top four bits without rounding, which exactly undoes the widening in
        // ConvertL4ToL8: 136 goes back to 8.
        PutNibble(dst, i, src[i] >> 4);
    }
}

// Copies palette entries unchanged, so currentTexelClut must already hold big-endian 16-bit
// entries in the destination's format. An index can reach 15, and no bound is checked here.
void Convert4To565(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                   int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, Get16(context.currentTexelClut, static_cast<int>(Nibble(src, i))));
    }
}

// Works as Convert4To565 does, but an index can reach 255, so the palette memory must cover every
// index present in the row.
void Convert8To565(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                   int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, Get16(context.currentTexelClut, src[i]));
    }
}

// Here the entries of currentTexelClut are read as four bytes each, so a palette prepared for the
// 16-bit converters does not fit.
void Convert8To8888(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                    int count) {
    for (int i = 0; i < count; ++i) {
        Put32(dst, i, Get32(context.currentTexelClut, src[i]));
    }
}

// Reads the unpacked palette, currentARGBClut, rather than the packed one used by the converters
// above.
void Convert8ToARGB(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                    int count) {
    for (int i = 0; i < count; ++i) {
        PutArgb(dst, i, context.currentARGBClut[src[i]]);
    }
}

void Convert565To8(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                   int count) {
    // Without the palette maker's table (a supplied or vector-quantised
    // palette) the nearest entry is searched, as for 8888 sources.
    for (int i = 0; i < count; ++i) {
        const unsigned int v = Get16(src, i);
        ARGB colour;
        colour.FromTexel565(v);
        // The table position is 15 bits: five each of red, green and blue. Shifting right by one
        // drops green's lowest bit and lines the fields up, so pure green 0x07E0 gives 0x03E0,
        // which is 31 << 5. ConvertOpaq8888To8 uses the same layout.
        dst[i] =
            static_cast<unsigned char>(Quantise(context, colour, ((v >> 1) & 0x7FE0) | (v & 0x1F)));
    }
}

// Builds a 16-bit table position that includes alpha, unlike the 15-bit one of the opaque
// converter, so the two need differently filled tables.
void Convert8888To8(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                    int count) {
    for (int i = 0; i < count; ++i) {
        const ARGB c = From8888(Get32(src, i));
        size_t position = 0;
        if (context.currentInverseTable != nullptr) {
            // Alpha is reduced to a class from 0 to 7 through the range table; the mask keeps it
            // inside the top three bits of the position. Without a range table every texel falls
            // in class 0.
            const unsigned int alphaClass = context.currentAlphaRangeTable != nullptr
                                                ? context.currentAlphaRangeTable[c.alpha] & 7u
                                                : 0u;
            // Below the class come four bits of red, five of green and four of blue. For class 0
            // and the colour 255, 128, 0 this is 15 << 9 | 16 << 4 | 0, or 7936.
            position = alphaClass << 13 | (c.red >> 4) << 9 | (c.green >> 3) << 4 | c.blue >> 4;
        }
        dst[i] = static_cast<unsigned char>(Quantise(context, c, position));
    }
}

void ConvertOpaq8888To8(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                        int count) {
    for (int i = 0; i < count; ++i) {
        const ARGB c = From8888(Get32(src, i));
        // Alpha takes no part in the position. The colour 255, 128, 0 gives 31 << 10 | 16 << 5 |
        // 0, or 32256.
        const size_t position = (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3;
        dst[i] = static_cast<unsigned char>(Quantise(context, c, position));
    }
}

void Convert8888To5A3(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, From8888(Get32(src, i)).GetRowTexel5A3());
    }
}

void ConvertOpaq8888To5A3(ConversionContext&, unsigned char* dst, const unsigned char* src,
                          int count) {
    for (int i = 0; i < count; ++i) {
        const ARGB c = From8888(Get32(src, i));
        // The set top bit marks the form with five bits per channel and no alpha, the one
        // Convert5A3To565 tests for. The low three bits of each channel are cut off: 255, 128, 0
        // becomes 0xFE00.
        Put16(dst, i, 0x8000u | (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3);
    }
}

void ConvertARGBTo5A3(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, GetArgb(src, i).GetRowTexel5A3());
    }
}

void Convert8888To565(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, From8888(Get32(src, i)).GetTexel565());
    }
}

// A 565 texel has no room for alpha, so opaque rows can share the general converter.
void ConvertOpaq8888To565(ConversionContext& context, unsigned char* dst, const unsigned char* src,
                          int count) {
    Convert8888To565(context, dst, src, count);
}

void ConvertARGBTo565(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        Put16(dst, i, GetArgb(src, i).GetTexel565());
    }
}

void Convert5A3To565(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        const unsigned int v = Get16(src, i);
        unsigned int r5, g6, b5;
        // The top bit selects the layout. When it is set the texel holds 5-bit channels, and only
        // green has to grow: repeating its top bit at the bottom turns 16 into 33 and 31 into 63.
        if (v & 0x8000) {
            r5 = v >> 10 & 31;
            const unsigned int g5 = v >> 5 & 31;
            g6 = g5 << 1 | g5 >> 4;
            b5 = v & 31;
        } else {
            // Otherwise the channels have four bits and bits 12 to 14 hold alpha, which is
            // dropped. Repeating the top bits fills the wider fields, so 8 becomes 17 in red and
            // blue and 34 in green, and 15 reaches the full 31 and 63.
            const unsigned int r4 = v >> 8 & 15, g4 = v >> 4 & 15, b4 = v & 15;
            r5 = r4 << 1 | r4 >> 3;
            g6 = g4 << 2 | g4 >> 2;
            b5 = b4 << 1 | b4 >> 3;
        }
        Put16(dst, i, r5 << 11 | g6 << 5 | b5);
    }
}

void Convert565To5A3(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        const unsigned int v = Get16(src, i);
        // Writes the form without alpha. Green loses its lowest bit, so 33 becomes 16, which
        // undoes the widening Convert5A3To565 applies to opaque texels.
        Put16(dst, i, 0x8000u | (v >> 11 & 31) << 10 | ((v >> 5 & 63) >> 1) << 5 | (v & 31));
    }
}

void Convert5A3To8888(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexel5A3(Get16(src, i));
        Put32(dst, i, c.GetTexel8888());
    }
}

void Convert565To8888(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexel565(Get16(src, i));
        Put32(dst, i, c.GetTexel8888());
    }
}

void ConvertAL88To8888(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexelAL88(Get16(src, i));
        Put32(dst, i, c.GetTexel8888());
    }
}

void ConvertAL44To8888(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexelAL44(src[i]);
        Put32(dst, i, c.GetTexel8888());
    }
}

void ConvertL8To8888(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexelL8(src[i]);
        Put32(dst, i, c.GetTexel8888());
    }
}

void Convert8888ToAL88(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        const ARGB c = From8888(Get32(src, i));
        // Alpha goes to the high byte and red alone stands for the luminance, with no weighting of
        // green and blue, so the result suits grey texels. Alpha 0x80 with red 0x40 gives 0x8040.
        Put16(dst, i, uint32_t{c.alpha} << 8 | c.red);
    }
}

void Convert8888ToAL44(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<unsigned char>(From8888(Get32(src, i)).GetTexelAL44());
    }
}

void Convert8888ToL8(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        // Takes bits 16 to 23 of the big-endian word straight from memory, without unpacking:
        // 0x80FF4020 gives 0xFF. The other three bytes have no effect.
        dst[i] = src[i * 4 + 1];
    }
}

void Convert8888ToARGB(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        PutArgb(dst, i, From8888(Get32(src, i)));
    }
}

void ConvertARGBTo8888(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        Put32(dst, i, GetArgb(src, i).GetTexel8888());
    }
}

void Convert5A3ToARGB(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexel5A3(Get16(src, i));
        PutArgb(dst, i, c);
    }
}

void Convert565ToARGB(ConversionContext&, unsigned char* dst, const unsigned char* src, int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexel565(Get16(src, i));
        PutArgb(dst, i, c);
    }
}

void ConvertAL44ToARGB(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexelAL44(src[i]);
        PutArgb(dst, i, c);
    }
}

void ConvertAL88ToARGB(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        ARGB c;
        c.FromTexelAL88(Get16(src, i));
        PutArgb(dst, i, c);
    }
}

void ConvertARGBToAL44(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        dst[i] = static_cast<unsigned char>(GetArgb(src, i).GetTexelAL44());
    }
}

void ConvertARGBToAL88(ConversionContext&, unsigned char* dst, const unsigned char* src,
                       int count) {
    for (int i = 0; i < count; ++i) {
        const ARGB c = GetArgb(src, i);
        // Packs as Convert8888ToAL88 does, with red as the luminance.
        Put16(dst, i, uint32_t{c.alpha} << 8 | c.red);
    }
}

void UnswizzleMover8888_4(ConversionContext&, unsigned char* dst, const unsigned char* src,
                          int count) {
    for (int i = 0; i < count; ++i) {
        // A tile is 64 bytes: the high halves of its texels fill the first 32 and the low halves
        // the last 32. Each run of four texels comes from the next tile, so texel 5 is read from
        // bytes 66 and 67 and from 98 and 99. Just 8 bytes of each half are used, so src must
        // already point at the wanted row within the first tile.
        const unsigned char* tile = src + (i / 4) * 64;
        const int k = i % 4;
        Put32(dst, i, Get16(tile, k) << 16 | Get16(tile + 32, k));
    }
}

void SwizzleMover8888_4(ConversionContext&, unsigned char* dst, const unsigned char* src,
                        int count) {
    for (int i = 0; i < count; ++i) {
        // Mirrors UnswizzleMover8888_4: 0xAABBCCDD puts 0xAABB in the first half of the tile and
        // 0xCCDD in the second. The bytes of the tile's other rows are left alone, so a full tile
        // takes several calls with dst moved on.
        unsigned char* tile = dst + (i / 4) * 64;
        const int k = i % 4;
        const unsigned int v = Get32(src, i);
        Put16(tile, k, v >> 16);
        Put16(tile + 32, k, v & 0xFFFF);
    }
}

}  // namespace KilnShape
