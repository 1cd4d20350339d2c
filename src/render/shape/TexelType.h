#pragma once

// Texel type codes of the texture library: their depths, the groups they fall
// into, and the index of the ten codes that conversion chains work between.

#include <cstdint>

namespace KilnShape {

// The top byte of an element's word 0.
using TexelType = int;

struct ConversionContext;
// One row converter: (context, destination row, source row, texel count).
using RowFunction = void (*)(ConversionContext& context, unsigned char* destination,
                             const unsigned char* source, int count);

// Bits per texel of every code; 0 marks a code that is not a texel type.
extern const uint8_t gTexelTypeToBpp[256];

// The depth used wherever sizes are computed: the table's value, with 15
// counted as 16, and 0 for codes outside 0-255.
int DepthOf(TexelType type);

// The type index of the ten convertible codes (and the palette entry codes
// 48-51 as their texel equivalents); -1 for any other code.
int TypeToIndex(TexelType type);

struct TexelTypeHelper {
    static int HasAlpha(TexelType type);
    static int IsIndexed(TexelType type);
    static int IsGst(TexelType type);
    static int IsSwizzleable(TexelType type);
    static int IsCompressed(TexelType type);
    static int IsDxt(TexelType type);
    static int IsClutType(TexelType type);
    // The palette entry codes 48-51 as the texel codes 19-22; 64 stays 64;
    // any other code without a depth gives 0.
    static TexelType GetTextureType(TexelType type);
    // 4, 8, 15, 16 and 32 bits to 24, 25, 21, 20 and 22; 0 otherwise.
    static TexelType DepthToTextureType(int bits);
    // The one-step converter from `in` to `out`, or null.
    static RowFunction GetMover(TexelType out, TexelType in);
};

}  // namespace KilnShape
