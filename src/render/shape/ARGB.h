#pragma once

// The texture library's working colour and the rules that unpack texels of
// every format into it and pack it back. Narrow channels widen by bit
// replication; packing truncates.

#include <cstdint>

#include "render/shape/TexelType.h"

namespace KilnShape {

struct ConversionContext;

struct ARGB {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;

    // Channels left as they are, as the library's rows expect of scratch
    // records.
    ARGB() = default;
    ARGB(int a, int r, int g, int b) { Set(a, r, g, b); }
    void Set(int a, int r, int g, int b) {
        alpha = static_cast<uint8_t>(a);
        red = static_cast<uint8_t>(r);
        green = static_cast<uint8_t>(g);
        blue = static_cast<uint8_t>(b);
    }
    bool operator==(const ARGB& other) const {
        return red == other.red && green == other.green && blue == other.blue &&
               alpha == other.alpha;
    }

    void FromTexel5A3(unsigned int texel);
    void FromTexel565(unsigned int texel);
    void FromTexel8888(unsigned int texel);
    void FromTexelAL44(unsigned int texel);
    void FromTexelAL88(unsigned int texel);
    void FromTexelL4(unsigned int texel);
    void FromTexelL8(unsigned int texel);

    unsigned int GetTexel5A3() const;  // opaque from alpha 224
    unsigned int GetTexel565() const;
    unsigned int GetTexel8888() const;
    unsigned int GetTexelAL44() const;
    // The row packers' 5A3 form: opaque from alpha 240.
    unsigned int GetRowTexel5A3() const;

    // Any supported type; indexed types look the texel up in the palette
    // (null palette: all channels 0).
    void FromTexel(unsigned int texel, TexelType type, const unsigned char* palette,
                   TexelType paletteType);
    void FromIndexedTexel(unsigned int index, const unsigned char* palette, TexelType paletteType);
    // Packed as `type`; indexed types give the nearest entry of the palette.
    unsigned int GetTexel(TexelType type, const unsigned char* palette, int count,
                          TexelType paletteType) const;

    // Nearest entry of a colour palette, through the context's cache.
    int GetTexelIndex(ConversionContext& context, const ARGB* palette, int count) const;
    // Nearest entry of a palette stored in any texel format, no cache.
    int GetTexelIndex(const unsigned char* palette, int count, TexelType paletteType) const;
};

static_assert(sizeof(ARGB) == 4);

// The key and slot of a colour in the index cache.
uint32_t ArgbKey(const ARGB& colour);
int ArgbHashSlot(uint32_t key);

}  // namespace KilnShape
