/*
 * Converts single texels between their packed formats and four 8-bit channels, and finds the
 * palette entry nearest to a colour. FromTexel picks an unpacker by type code; an indexed texel
 * first fetches its palette entry, which then goes through FromTexel again as a plain colour.
 * GetTexel is the way back, and for indexed types it ends in a nearest-entry search. That search
 * has two forms: one over unpacked colours that remembers results in the ConversionContext, and
 * one that decodes a raw palette and keeps nothing.
 */
#include "render/shape/ARGB.h"

#include "core/files/ByteOrder.h"
#include "render/shape/ConversionContext.h"

namespace KilnShape {

namespace {

// Copying the top bits into the gap makes both ends of the range exact: 31 gives 248 | 7 = 255 and
// 0 stays 0, where a bare shift would stop at 248.
uint8_t Widen5(unsigned int v) {
    return static_cast<uint8_t>((v << 3) | (v >> 2));
}
uint8_t Widen6(unsigned int v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
uint8_t Widen4(unsigned int v) {
    return static_cast<uint8_t>(v * 17);
}
// Three bits fill eight with two full copies and the top two bits of a third: 5 gives 160 | 20 | 2
// = 182.
uint8_t Widen3(unsigned int v) {
    return static_cast<uint8_t>((v << 5) | (v << 2) | (v >> 1));
}

// Palettes never hold more than 256 entries; the 254th and 255th are kept
// for the game's own use and are never chosen by a search.
bool Choosable(int index) {
    return index < 254;
}

// Alpha weighs as much as a colour channel, and no root is taken because only the order matters.
// The largest result, 4 * 255 * 255 = 260100, fits an int easily.
int Distance(const ARGB& a, const ARGB& b) {
    const int dr = int{a.red} - int{b.red};
    const int dg = int{a.green} - int{b.green};
    const int db = int{a.blue} - int{b.blue};
    const int da = int{a.alpha} - int{b.alpha};
    return dr * dr + dg * dg + db * db + da * da;
}

// One palette entry in its own format; 0 for depths without one.
unsigned int ReadEntry(const unsigned char* palette, int index, int depth) {
    switch (depth) {
        case 16:
            return JX::Endian::big_get(palette + index * 2, 2);
        case 24:
            return JX::Endian::big_get(palette + index * 3, 3);
        case 32:
            return JX::Endian::big_get(palette + index * 4, 4);
        default:
            return 0;
    }
}

}  // namespace

void ARGB::FromTexel5A3(unsigned int texel) {
    if (texel & 0x8000) {
        Set(255, Widen5(texel >> 10 & 31), Widen5(texel >> 5 & 31), Widen5(texel & 31));
    } else {
        Set(Widen3(texel >> 12 & 7), Widen4(texel >> 8 & 15), Widen4(texel >> 4 & 15),
            Widen4(texel & 15));
    }
}

void ARGB::FromTexel565(unsigned int texel) {
    Set(255, Widen5(texel >> 11 & 31), Widen6(texel >> 5 & 63), Widen5(texel & 31));
}

void ARGB::FromTexel8888(unsigned int texel) {
    Set(texel >> 24 & 255, texel >> 16 & 255, texel >> 8 & 255, texel & 255);
}

void ARGB::FromTexelAL44(unsigned int texel) {
    const uint8_t l = Widen4(texel & 15);
    Set(Widen4(texel >> 4 & 15), l, l, l);
}

void ARGB::FromTexelAL88(unsigned int texel) {
    const unsigned int l = texel & 255;
    Set(texel >> 8 & 255, l, l, l);
}

void ARGB::FromTexelL4(unsigned int texel) {
    const uint8_t l = Widen4(texel & 15);
    Set(l, l, l, l);
}

void ARGB::FromTexelL8(unsigned int texel) {
    const unsigned int l = texel & 255;
    Set(l, l, l, l);
}

// From 224 up the three alpha bits would be 7, which unpacks to 255 anyway, so the opaque layout
// costs no alpha and gains a bit per colour. Alpha 223 packs as 6 and comes back as 219.
unsigned int ARGB::GetTexel5A3() const {
    if (alpha >= 224) {
        return 0x8000u | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    }
    return (alpha >> 5) << 12 | (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4;
}

// Alphas 224 to 239 stay in the translucent layout here, with alpha code 7 and four-bit colours,
// so a colour can pack differently than through GetTexel5A3.
unsigned int ARGB::GetRowTexel5A3() const {
    if (alpha >= 240) {
        return 0x8000u | (red >> 3) << 10 | (green >> 3) << 5 | blue >> 3;
    }
    return (alpha >> 5) << 12 | (red >> 4) << 8 | (green >> 4) << 4 | blue >> 4;
}

unsigned int ARGB::GetTexel565() const {
    return (red >> 3) << 11 | (green >> 2) << 5 | blue >> 3;
}

unsigned int ARGB::GetTexel8888() const {
    return uint32_t{alpha} << 24 | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}

unsigned int ARGB::GetTexelAL44() const {
    return (alpha & 0xF0u) | red >> 4;
}

void ARGB::FromTexel(unsigned int texel, TexelType type, const unsigned char* palette,
                     TexelType paletteType) {
    switch (type) {
        case 16:
            FromTexelL4(texel);
            break;
        case 17:
            FromTexelL8(texel);
            break;
        case 18:
            FromTexelAL44(texel);
            break;
        case 19:
        case 48:
            FromTexelAL88(texel);
            break;
        case 20:
        case 49:
            FromTexel565(texel);
            break;
        case 21:
        case 50:
            FromTexel5A3(texel);
            break;
        case 22:
        case 51:
            FromTexel8888(texel);
            break;
        case 24:
        case 25:
            FromIndexedTexel(texel, palette, paletteType);
            break;
        default:
            Set(0, 0, 0, 0);
            break;
    }
}

void ARGB::FromIndexedTexel(unsigned int index, const unsigned char* palette,
                            TexelType paletteType) {
    const int depth = DepthOf(paletteType);
    if (palette == nullptr || (depth != 16 && depth != 24 && depth != 32)) {
        Set(0, 0, 0, 0);
        return;
    }
    // The null palette ends the recursion: should the entry type itself be indexed, the inner call
    // gives all zeros. The index is not checked against a length, so the caller must keep it
    // inside the palette.
    FromTexel(ReadEntry(palette, static_cast<int>(index), depth),
              TexelTypeHelper::GetTextureType(paletteType), nullptr, 0);
}

unsigned int ARGB::GetTexel(TexelType type, const unsigned char* palette, int count,
                            TexelType paletteType) const {
    switch (TexelTypeHelper::GetTextureType(type)) {
        case 16:
            return red >> 4;
        case 17:
            return red;
        case 18:
            return GetTexelAL44();
        case 19:
            return uint32_t{alpha} << 8 | red;
        case 20:
            return GetTexel565();
        case 21:
            return GetTexel5A3();
        case 22:
            return GetTexel8888();
        case 24:
        case 25:
            return static_cast<unsigned int>(GetTexelIndex(palette, count, paletteType));
        default:
            return 0;
    }
}

uint32_t ArgbKey(const ARGB& colour) {
    return uint32_t{colour.red} << 24 | uint32_t{colour.green} << 16 | uint32_t{colour.blue} << 8 |
           colour.alpha;
}

// Mixes the key's bytes from the lowest, alpha, up to red. Each round is reduced to 0-255, so the
// slot fits the table and different colours may share one.
int ArgbHashSlot(uint32_t key) {
    uint32_t h = 5381;
    for (int shift = 0; shift < 32; shift += 8) {
        h = (h * 33 + (key >> shift & 255)) % 256;
    }
    return static_cast<int>(h % kIndexHashSlots);
}

int ARGB::GetTexelIndex(ConversionContext& context, const ARGB* palette, int count) const {
    // The palettes hold 256 colours at most; a longer one is refused.
    if (palette == nullptr || count > kMaxClutColours) {
        return 0;
    }
    const uint32_t key = ArgbKey(*this);
    const int slot = ArgbHashSlot(key);
    // The full key is compared, so another colour in the same slot is a miss and its entry gets
    // overwritten below. The key says nothing of the palette: after a palette change the cache
    // must be cleared with ResetIndexHash, or an index found in the old palette is returned.
    if (context.hashedArgb[slot] == key) {
        return context.hashTable[slot];
    }
    int best = 99999;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
        if (!Choosable(i)) {
            continue;
        }
        const int distance = Distance(*this, palette[i]);
        // The strict comparison leaves ties with the lowest index. A distance of 99999 or more
        // never wins, so index 0 stands when nothing comes closer.
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    context.hashedArgb[slot] = key;
    context.hashTable[slot] = bestIndex;
    return bestIndex;
}

int ARGB::GetTexelIndex(const unsigned char* palette, int count, TexelType paletteType) const {
    if (palette == nullptr || count > kMaxClutColours) {
        return 0;
    }
    const int depth = DepthOf(paletteType);
    const TexelType entryType = TexelTypeHelper::GetTextureType(paletteType);
    int best = 99999;
    int bestIndex = 0;
    for (int i = 0; i < count; ++i) {
        if (!Choosable(i)) {
            continue;
        }
        ARGB entry;
        // For a depth ReadEntry does not handle, all entries decode alike and the result is 0.
        entry.FromTexel(ReadEntry(palette, i, depth), entryType, nullptr, 0);
        const int distance = Distance(*this, entry);
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

}  // namespace KilnShape
