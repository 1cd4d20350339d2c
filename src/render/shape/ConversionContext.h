#pragma once

// Everything one conversion reads besides its rows: the current palette as
// colours and packed in the output format, the palette maker's inverse and
// alpha-class tables, the shade colour and the nearest-index cache. Each
// conversion gets its own context, so two threads may convert at once.

#include <cstdint>

#include "render/shape/ARGB.h"

namespace KilnShape {

constexpr int kMaxClutColours = 256;
constexpr int kIndexHashSlots = 1000;

struct ConversionContext {
    ARGB currentARGBClut[kMaxClutColours]{};
    // Entries two bytes apart for 16-bit formats, four for 8888, big-endian.
    uint8_t currentTexelClut[kMaxClutColours * 4]{};
    int32_t currentClutNumColours = 0;
    // Colour-to-index table of the palette maker; null: rows search the
    // palette instead.
    const uint8_t* currentInverseTable = nullptr;
    const uint8_t* currentAlphaRangeTable = nullptr;
    ARGB shadeArgb{};
    int32_t hashTable[kIndexHashSlots]{};
    uint32_t hashedArgb[kIndexHashSlots]{};
};

struct ARGBHelper {
    // Unpacks `count` palette entries into the context's colour palette;
    // nothing changes for a type without a one-step unpacker, a count
    // outside 0-256 or null data.
    static void SetARGBClut(ConversionContext& context, const unsigned char* data,
                            TexelType paletteType, int count);
    // Packs `count` colours into the context's texel palette as `type`; the
    // same refusals.
    static void SetTexelClut(ConversionContext& context, const ARGB* palette, TexelType type,
                             int count);
    static void ResetIndexHash(ConversionContext& context);
    // Each channel becomes (c * s + 255) >> 8.
    static void Shade(ARGB* colour, ARGB shade);
    // Divides by 256, rounding halves away from zero.
    static int ShiftBy8(int value);
    // Source over destination with weights over 256, into the destination.
    static void AlphaBlend(ARGB* destination, ARGB source);
    // The over operator on straight alpha, integer division, into the
    // destination.
    static void Composite(ARGB* destination, ARGB source);
};

}  // namespace KilnShape
