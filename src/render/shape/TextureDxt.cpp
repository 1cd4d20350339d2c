// DXT1 decoding and the endpoint-search encoder in the console's block and
// byte order.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "render/shape/ClutElement.h"
#include "render/shape/Dxt1.h"
#include "render/shape/MemObject.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

constexpr TexelType kDxt1 = 30;
constexpr TexelType k8888 = 22;
constexpr int kTransparentFlag = 0x80;
// The cut is strict: an alpha of 95 makes a pixel transparent and 96 keeps it opaque. DXT1 has no
// partial alpha, so the encoder reduces the byte to this yes or no.
constexpr unsigned int kTransparentAlpha = 96;

struct Rgb {
    int red;
    int green;
    int blue;
};

Rgb Channels(unsigned int word) {
    return {static_cast<int>(word >> 16 & 255), static_cast<int>(word >> 8 & 255),
            static_cast<int>(word & 255)};
}

void PutWord(unsigned char* at, unsigned int word) {
    JX::Endian::big_put(at, word, 4);
}

unsigned int LoadWord(const unsigned char* at) {
    return static_cast<unsigned int>(JX::Endian::big_get(at, 4));
}

// Keeps the top 5, 6 and 5 bits of the channels and drops the rest without rounding. For example
// (255, 128, 8) gives 0xF800 | 0x0400 | 0x0001 = 0xFC01.
unsigned int To565(const Colour25& c) {
    return (static_cast<unsigned int>(c.red) << 8 & 0xF800u) |
           (static_cast<unsigned int>(c.green) << 3 & 0x7E0u) | (c.blue >> 3u);
}

// Green is compared on 5 bits although To565 stores 6, so greens 8 and 12 count as the same colour
// here. Two colours that differ by this test therefore have different 565 words, which the
// endpoint ordering in DxtEncodeBlock relies on.
bool SameOn5Bits(const Colour25& a, const Colour25& b) {
    return (a.red >> 3) == (b.red >> 3) && (a.green >> 3) == (b.green >> 3) &&
           (a.blue >> 3) == (b.blue >> 3);
}

// Sum of absolute channel differences, used to pick an index for a colour. GetNoise scores the
// finished choice with squared differences instead.
int Distance(const Colour25& a, const Colour25& b) {
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

bool IsTransparent(const Colour25& c) {
    return (c.flags & kTransparentFlag) != 0;
}

// Per channel: ((x + 2y) * 2 + 1) * 21845 >> 17, about (2y + x) / 3 rounded.
Colour25 Third(const Colour25& near, const Colour25& far) {
    // Integer arithmetic only: y = 255, x = 0 gives 1021 * 21845 >> 17 = 170, and the reverse
    // gives 85. Two inputs of 255 give 255, so the result fits the byte.
    auto mix = [](int y, int x) {
        return static_cast<uint8_t>(((x + 2 * y) * 2 + 1) * 21845 >> 17);
    };
    return {mix(near.red, far.red), mix(near.green, far.green), mix(near.blue, far.blue), 0};
}

Colour25 Mid(const Colour25& a, const Colour25& b) {
    return {static_cast<uint8_t>((a.red + b.red) >> 1),
            static_cast<uint8_t>((a.green + b.green) >> 1),
            static_cast<uint8_t>((a.blue + b.blue) >> 1), 0};
}

}  // namespace

// Fills the low bits of each channel with a copy of its top bits, so that full intensity expands
// to 255 and not 248. 0xF800 becomes red 0xF8 | 7 = 255, hence 0xFFFF0000.
unsigned int Repeat565to8888(unsigned int c) {
    const unsigned int red = (c >> 8 & 0xF8u) | (c >> 13 & 7u);
    const unsigned int green = (c >> 3 & 0xFCu) | (c >> 9 & 3u);
    const unsigned int blue = (c << 3 & 0xF8u) | (c >> 2 & 7u);
    return 0xFF000000u | red << 16 | green << 8 | blue;
}

// A block is 8 bytes: two big-endian 565 endpoints, then one index byte for each row. The pitch is
// in bytes, and 16 pixels are written whatever the size of the image, so the caller must supply
// room for a full 4x4 area.
void decodeRGB(unsigned char* dst, int pitch, const unsigned char* block) {
    const unsigned int c0 = static_cast<unsigned int>(JX::Endian::big_get(block, 2));
    const unsigned int c1 = static_cast<unsigned int>(JX::Endian::big_get(block + 2, 2));
    unsigned int colours[4];
    colours[0] = Repeat565to8888(c0);
    colours[1] = Repeat565to8888(c1);
    const Rgb a = Channels(colours[0]);
    const Rgb b = Channels(colours[1]);
    auto pack = [](int r, int g, int bl) {
        return 0xFF000000u | static_cast<unsigned int>(r) << 16 |
               static_cast<unsigned int>(g) << 8 | static_cast<unsigned int>(bl);
    };
    // The order of the raw endpoints selects the mode, so swapping them changes the meaning of the
    // indices. A greater first endpoint gives four opaque colours; a smaller or equal one gives
    // three colours and a transparent fourth.
    if (c0 > c1) {
        // The blends weigh 5/8 to 3/8: channels 255 and 0 give 1275 >> 3 = 159 here and 765 >> 3 =
        // 95 for the next colour.
        colours[2] = pack((5 * a.red + 3 * b.red) >> 3, (5 * a.green + 3 * b.green) >> 3,
                          (5 * a.blue + 3 * b.blue) >> 3);
        colours[3] = pack((3 * a.red + 5 * b.red) >> 3, (3 * a.green + 5 * b.green) >> 3,
                          (3 * a.blue + 5 * b.blue) >> 3);
    } else {
        colours[2] = pack((a.red + b.red) >> 1, (a.green + b.green) >> 1, (a.blue + b.blue) >> 1);
        // Index 3 becomes a zero word in this mode, with alpha 0 as well as black channels.
        colours[3] = 0;
    }
    for (int row = 0; row < 4; ++row) {
        const unsigned int bits = block[4 + row];
        for (int x = 0; x < 4; ++x) {
            // The leftmost pixel sits in the top two bits of the row byte: 0x1B reads as indices
            // 0, 1, 2, 3.
            PutWord(dst + row * pitch + x * 4, colours[bits >> (6 - 2 * x) & 3]);
        }
    }
}

// The running sum feeds back into the red term, so the result depends on the order of the entries:
// (10, 20, 30) then (40, 0, 0) gives 60, then 60 + |40 - 60| = 80. Past 255 the sum roughly
// doubles with each entry, but 16 entries still stay far below the limit of an int.
unsigned int GetVariation(Palette* palette, unsigned char count) {
    int sum = 0;
    for (int i = 0; i < count && i < 16; ++i) {
        const Colour25& c = palette->entries[i].colour;
        sum += std::abs(c.red - sum) + c.green + c.blue;
    }
    return static_cast<unsigned int>(sum);
}

// Squared error of the chosen colours, weighted by how many pixels use each entry: three pixels
// off by (2, 0, 1) add 3 * 5 = 15. Entries chosen as transparent add nothing, since their colour
// is not shown.
unsigned int GetNoise(Palette* palette, Colour25* chosen, int count) {
    unsigned int noise = 0;
    for (int i = 0; i < count && i < 16; ++i) {
        if (IsTransparent(chosen[i])) {
            continue;
        }
        const Colour25& c = palette->entries[i].colour;
        const int dr = c.red - chosen[i].red;
        const int dg = c.green - chosen[i].green;
        const int db = c.blue - chosen[i].blue;
        noise += palette->entries[i].count * static_cast<unsigned int>(dr * dr + dg * dg + db * db);
    }
    return noise;
}

// Fills a linear 8888 destination from the tiled blocks. The destination may differ in size from
// the source: the tile walk follows the source's size, while the writes are clipped to the
// destination's. A destination of another type or a swizzled one is refused before anything is
// written.
int TextureElement::DxtDecodeAt(TextureElement dst) const {
    if (GetType() != kDxt1 || !dst || dst.GetType() != k8888 || dst.IsSwizzled() ||
        !HoldsLevels() || !dst.HoldsLevels() || GetData() == nullptr || dst.GetData() == nullptr) {
        return 0;
    }
    const int levels = std::min(StoredLevels(), dst.StoredLevels());
    const unsigned char* source = GetData();
    unsigned char* out = dst.GetData();
    unsigned char area[4 * 4 * 4];
    for (int level = 0; level < levels; ++level) {
        const int w = LevelWidth(level);
        const int h = LevelHeight(level);
        const int dw = dst.LevelWidth(level);
        const int dh = dst.LevelHeight(level);
        // Partial tiles are stored in full, so the counts round up: a level 12 pixels wide has 19
        // / 8 = 2 tiles across.
        const int tilesAcross = (w + 7) / 8;
        const int tilesDown = (h + 7) / 8;
        const unsigned char* tile = source + LevelStart(level);
        unsigned char* target = out + dst.LevelStart(level);
        for (int ty = 0; ty < tilesDown; ++ty) {
            // The source pointer moves on by the 32 bytes of a tile even when some of its blocks
            // are skipped below, which keeps later tiles aligned.
            for (int tx = 0; tx < tilesAcross; ++tx, tile += 32) {
                for (int b = 0; b < 4; ++b) {
                    // The four blocks of a tile run top left, top right, bottom left, bottom
                    // right. Block 3 of the second tile in the first row starts at x = 12, y = 4.
                    const int x0 = tx * 8 + (b & 1) * 4;
                    const int y0 = ty * 8 + (b >> 1) * 4;
                    if (x0 >= dw || y0 >= dh) {
                        continue;
                    }
                    // The decoder writes a whole block, so it goes to a scratch area first and
                    // only the part inside the destination is copied. Writing directly would run
                    // past the right or bottom edge of a level that is not a multiple of 4.
                    decodeRGB(area, 16, tile + b * 8);
                    const int cw = std::min(4, dw - x0);
                    const int ch = std::min(4, dh - y0);
                    for (int y = 0; y < ch; ++y) {
                        std::memcpy(target + (int64_t{y0 + y} * dw + x0) * 4, area + y * 16,
                                    static_cast<size_t>(cw) * 4);
                    }
                }
            }
        }
    }
    return 1;
}

TextureElement TextureElement::DxtDecode(int flags) const {
    if (GetType() != kDxt1) {
        return {};
    }
    CreateStruct request;
    FillCreateStruct(&request);
    request.texelType = k8888;
    request.swizzled = 0;
    // Rounds up to whole tiles, so 12 becomes 16. ConvertType rounds its destination the same way
    // for a DXT1 source, and ConvertTypeAt compares the two sizes at its end, so both roundings
    // must stay in step.
    request.width = (GetWidth() + 7) & ~7;
    request.height = (GetHeight() + 7) & ~7;
    TextureElement decoded = Create(request, flags);
    if (!decoded) {
        return {};
    }
    if (DxtDecodeAt(decoded) == 0) {
        Destroy(decoded);
        return {};
    }
    return decoded;
}

// Gathers the distinct colours of up to 4x4 pixels in a palette, then picks endpoints by its size:
// one or two entries are stored directly, more lead to a search over pairs. The pitch counts
// pixels, not bytes. A width or height outside 1 to 4 returns 0 and leaves the block untouched.
int TextureElement::DxtEncodeBlock(void* block, const void* src, unsigned int pitch, int w, int h,
                                   TexelType type, unsigned int variationLimit,
                                   unsigned int countLimit, unsigned int noiseLimit) {
    if (w < 1 || h < 1 || w > 4 || h > 4) {
        return 0;
    }
    const auto* pixels = static_cast<const unsigned char*>(src);
    Palette palette{};
    int n = 0;
    int entryOf[4][4] = {};
    bool transparentBlock = false;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned int word =
                LoadWord(pixels + (static_cast<size_t>(y) * pitch + static_cast<size_t>(x)) * 4);
            const Rgb rgb = Channels(word);
            const bool transparent = type == kDxt1 && (word >> 24) < kTransparentAlpha;
            // Copies the top bits into the low ones, as Repeat565to8888 does, but keeps the low
            // bits already set. The bits that To565 and SameOn5Bits look at do not change.
            const Colour25 colour{static_cast<uint8_t>(rgb.red | rgb.red >> 5),
                                  static_cast<uint8_t>(rgb.green | rgb.green >> 6),
                                  static_cast<uint8_t>(rgb.blue | rgb.blue >> 5),
                                  static_cast<uint8_t>(transparent ? kTransparentFlag : 0)};
            transparentBlock = transparentBlock || transparent;
            int found = -1;
            for (int i = 0; i < n && found < 0; ++i) {
                const Colour25& e = palette.entries[i].colour;
                // Transparent pixels share one entry whatever their colour, so the palette holds
                // at most one of them. An opaque entry keeps the colour of the first pixel that
                // made it.
                if (IsTransparent(e) == transparent && (transparent || SameOn5Bits(e, colour))) {
                    found = i;
                }
            }
            if (found < 0) {
                found = n++;
                palette.entries[found] = {colour, 0};
            }
            ++palette.entries[found].count;
            entryOf[y][x] = found;
        }
    }

    unsigned int c0 = 0;
    unsigned int c1 = 0;
    int indexOf[16] = {};
    if (n == 1) {
        // Endpoints 0 and 8 are in ascending order, which selects the mode where index 3 is
        // transparent.
        if (transparentBlock) {
            c0 = 0;
            c1 = 8;
            indexOf[0] = 3;
        } else {
            c0 = c1 = To565(palette.entries[0].colour);
        }
    } else if (n == 2 && transparentBlock) {
        // With 0 as the first endpoint the order can never be descending, so index 3 stays
        // transparent even when the opaque colour is itself 0.
        const int opaque = IsTransparent(palette.entries[0].colour) ? 1 : 0;
        c0 = 0;
        c1 = To565(palette.entries[opaque].colour);
        indexOf[opaque] = 1;
        indexOf[1 - opaque] = 3;
    } else if (n == 2) {
        int a = 0;
        int b = 1;
        // The greater word goes first. The two entries differ on 5 bits in some channel, so their
        // words cannot be equal.
        if (To565(palette.entries[a].colour) <= To565(palette.entries[b].colour)) {
            std::swap(a, b);
        }
        c0 = To565(palette.entries[a].colour);
        c1 = To565(palette.entries[b].colour);
        indexOf[a] = 0;
        indexOf[b] = 1;
    } else {
        // At least three entries with at most one transparent leave two opaque ones, so at least
        // one pair is tried. Its noise is below this starting value, so the endpoints and indices
        // are always set.
        unsigned int bestNoise = 0xFFFFFFFFu;
        const unsigned int variation = GetVariation(&palette, static_cast<unsigned char>(n));
        for (int i = 0; i < n; ++i) {
            if (IsTransparent(palette.entries[i].colour)) {
                continue;
            }
            for (int j = i + 1; j < n; ++j) {
                if (IsTransparent(palette.entries[j].colour)) {
                    continue;
                }
                Colour25 lo = palette.entries[i].colour;
                Colour25 hi = palette.entries[j].colour;
                // Sorting the pair settles the block mode: the transparent case stores lo first
                // and the opaque case hi first, matching the comparison in decodeRGB.
                if (To565(lo) > To565(hi)) {
                    std::swap(lo, hi);
                }
                Colour25 chosen[16];
                int index[16];
                Colour25 e0;
                Colour25 e1;
                if (transparentBlock) {
                    e0 = lo;
                    e1 = hi;
                    const Colour25 mid = Mid(e0, e1);
                    for (int k = 0; k < n; ++k) {
                        const Colour25& c = palette.entries[k].colour;
                        if (IsTransparent(c)) {
                            index[k] = 3;
                            // The flag makes GetNoise pass over this entry.
                            chosen[k] = {0, 0, 0, kTransparentFlag};
                            continue;
                        }
                        int best = Distance(c, e0);
                        index[k] = 0;
                        chosen[k] = e0;
                        if (const int d = Distance(c, e1); d < best) {
                            best = d;
                            index[k] = 1;
                            chosen[k] = e1;
                        }
                        if (Distance(c, mid) < best) {
                            index[k] = 2;
                            chosen[k] = mid;
                        }
                    }
                } else {
                    e0 = hi;
                    e1 = lo;
                    const Colour25 options[4] = {e0, e1, Third(e0, e1), Third(e1, e0)};
                    for (int k = 0; k < n; ++k) {
                        const Colour25& c = palette.entries[k].colour;
                        const int d0 = Distance(c, options[0]);
                        const int d1 = Distance(c, options[1]);
                        const int d2 = Distance(c, options[2]);
                        const int d3 = Distance(c, options[3]);
                        // Along the line between the endpoints the options lie in the order 0, 2,
                        // 3, 1, and the tests walk it from the first end. With greys 255 and 0 the
                        // thirds are 170 and 85: grey 200 has d0 = 165, d2 = 90, d3 = 345 and
                        // takes 2, while grey 30 has d2 = 420, d3 = 165, d1 = 90 and takes 1.
                        int pick = 3;
                        if (d0 <= d2) {
                            pick = 0;
                        } else if (d3 > d2) {
                            pick = 2;
                        } else if (d1 <= d3) {
                            pick = 1;
                        }
                        index[k] = pick;
                        chosen[k] = options[pick];
                        chosen[k].flags = 0;
                    }
                }
                const unsigned int noise = GetNoise(&palette, chosen, n);
                // Being strict, this keeps the earliest pair among equals, so the output depends
                // on the order in which pixels entered the palette.
                if (noise < bestNoise) {
                    bestNoise = noise;
                    c0 = To565(e0);
                    c1 = To565(e1);
                    std::copy(index, index + n, indexOf);
                }
                // Ends the search early once the best pair is good enough, for blocks that are
                // both varied and rich in colours. Only the pairs of the current i are dropped;
                // the outer loop goes on.
                if (variation > variationLimit && static_cast<unsigned int>(n) > countLimit &&
                    bestNoise < noiseLimit) {
                    break;
                }
            }
        }
    }

    auto* out = static_cast<unsigned char*>(block);
    JX::Endian::big_put(out, c0, 2);
    JX::Endian::big_put(out + 2, c1, 2);
    for (int y = 0; y < 4; ++y) {
        unsigned int bits = 0;
        // Rows below a short block are written as 0, index 0 throughout.
        if (y < h) {
            for (int x = 0; x < 4; ++x) {
                // Positions right of a narrow block take index 0, so the
                // bytes written do not depend on what was there before.
                const unsigned int index =
                    x < w ? static_cast<unsigned int>(indexOf[entryOf[y][x]]) : 0u;
                bits |= index << (6 - 2 * x);
            }
        }
        out[4 + y] = static_cast<unsigned char>(bits);
    }
    return 1;
}

// Splits a tile of up to 8x8 pixels into four blocks at offsets 0, 8, 16 and 24, the order
// DxtDecodeAt reads. Blocks the tile does not reach are not written, so their bytes keep what the
// destination held. A side above 8 leaves more than 4 for the second block, which DxtEncodeBlock
// refuses.
int TextureElement::GC_EncodeTile(void* dst, const void* src, unsigned int pitch, int w, int h,
                                  TexelType type, unsigned int variationLimit,
                                  unsigned int countLimit, unsigned int noiseLimit) {
    auto* out = static_cast<unsigned char*>(dst);
    const auto* pixels = static_cast<const unsigned char*>(src);
    const size_t down = size_t{pitch} * 4 * 4;
    int ok = DxtEncodeBlock(out, pixels, pitch, std::min(w, 4), std::min(h, 4), type,
                            variationLimit, countLimit, noiseLimit);
    if (w > 4) {
        // 16 bytes are four pixels to the right, and `down` is four whole rows.
        ok &= DxtEncodeBlock(out + 8, pixels + 16, pitch, w - 4, std::min(h, 4), type,
                             variationLimit, countLimit, noiseLimit);
    }
    if (h > 4) {
        ok &= DxtEncodeBlock(out + 16, pixels + down, pitch, std::min(w, 4), h - 4, type,
                             variationLimit, countLimit, noiseLimit);
    }
    if (w > 4 && h > 4) {
        ok &= DxtEncodeBlock(out + 24, pixels + down + 16, pitch, w - 4, h - 4, type,
                             variationLimit, countLimit, noiseLimit);
    }
    return ok;
}

// Encodes one level from tightly packed rows, with the width serving as the pitch. A level with no
// pixels writes nothing and still returns 1.
int TextureElement::GC_EncodeData(void* dst, const void* src, unsigned int w, unsigned int h,
                                  TexelType type, unsigned int variationLimit,
                                  unsigned int countLimit, unsigned int noiseLimit) {
    if (type != kDxt1) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(dst);
    const auto* pixels = static_cast<const unsigned char*>(src);
    for (unsigned int y = 0; y < h; y += 8) {
        const int th = static_cast<int>(std::min(8u, h - y));
        const unsigned char* row = pixels + size_t{y} * w * 4;
        for (unsigned int x = 0; x < w; x += 8) {
            const int tw = static_cast<int>(std::min(8u, w - x));
            if (GC_EncodeTile(out, row + size_t{x} * 4, w, tw, th, type, variationLimit, countLimit,
                              noiseLimit) == 0) {
                return 0;
            }
            // A partial tile also takes its full 32 bytes: a 12x8 level gives 64, where the second
            // tile fills only blocks 0 and 2.
            out += 32;
        }
    }
    return 1;
}

// Turns quality, meant to lie within 0 to 100, into the limits for ending the pair search early.
// Quality 0 gives 0, 8 and 20000. Quality 100 gives 10485700, 16 and 0: no noise is below 0, so
// the search tries each pair.
int TextureElement::DxtEncodeData(void* dst, const void* src, unsigned int w, unsigned int h,
                                  TexelType type, int quality) {
    const auto variationLimit = static_cast<unsigned int>(quality * 104857);
    // Single precision, then truncated: 0.08f * 100 rounds to exactly 8.
    const float scaled = 0.08f * static_cast<float>(quality);
    const auto countLimit = static_cast<unsigned int>(static_cast<int>(scaled) + 8);
    const auto noiseLimit = static_cast<unsigned int>((100 - quality) * 200);
    return GC_EncodeData(dst, src, w, h, type, variationLimit, countLimit, noiseLimit);
}

int TextureElement::DxtEncodeAt(TextureElement dst, TexelType type, int quality,
                                const ClutElement* clut) const {
    if (type != kDxt1 || !dst || dst.GetType() != kDxt1 || dst.GetWidth() != GetWidth() ||
        dst.GetHeight() != GetHeight() || !HoldsLevels() || !dst.HoldsLevels() ||
        dst.GetData() == nullptr) {
        return 0;
    }
    // The encoder reads linear 8888 words: other sources go through a copy.
    TextureElement linear = *this;
    // Until a copy is made, `linear` stands for this element itself, which must not be destroyed
    // at the end.
    bool ownsLinear = false;
    if (GetType() != k8888 || IsSwizzled()) {
        ConversionContext context;
        Converter list[kMaxChainSteps + 2];
        int count = 0;
        if (GetType() == k8888) {
            linear = Unswizzle(kTemporaryFlags);
        } else {
            GetConverterList(context, ConvertStruct(k8888, 0, 0, -1, clut), list, &count);
            linear = Convert(context, list, count, kTemporaryFlags);
        }
        // A result that is still swizzled cannot be read row by row, so it counts as a failure and
        // is released here.
        if (!linear || linear.IsSwizzled()) {
            if (linear) {
                Destroy(linear);
            }
            return 0;
        }
        ownsLinear = true;
    }
    const int levels = std::min(linear.StoredLevels(), dst.StoredLevels());
    int ok = linear.GetData() != nullptr ? 1 : 0;
    for (int level = 0; level < levels && ok == 1; ++level) {
        // The destination's level size also describes the source rows, which is why unequal
        // dimensions are refused at the top.
        ok = DxtEncodeData(dst.GetData() + dst.LevelStart(level),
                           linear.GetData() + linear.LevelStart(level),
                           static_cast<unsigned int>(dst.LevelWidth(level)),
                           static_cast<unsigned int>(dst.LevelHeight(level)), type, quality);
    }
    // The blocks were written in tile order directly, so the flag is set without a swizzling pass,
    // and only when each level succeeded.
    if (ok == 1) {
        dst.SetSwizzledFlag(1);
    }
    if (ownsLinear) {
        Destroy(linear);
    }
    return ok;
}

// Creates an element with the source's dimensions, as DxtEncodeAt demands, and returns it filled,
// or an empty one on failure. The swizzled flag starts at 0 and is raised by DxtEncodeAt.
TextureElement TextureElement::DxtEncode(TexelType type, int quality, const ClutElement* clut,
                                         int flags) const {
    if (type != kDxt1) {
        return {};
    }
    CreateStruct request;
    FillCreateStruct(&request);
    request.texelType = kDxt1;
    request.swizzled = 0;
    TextureElement encoded = Create(request, flags);
    if (!encoded) {
        return {};
    }
    // Blocks of a partial tile that the level does not reach are never
    // written: clear them so the same source always gives the same bytes.
    encoded.Clear();
    if (DxtEncodeAt(encoded, type, quality, clut) == 0) {
        Destroy(encoded);
        return {};
    }
    return encoded;
}

}  // namespace KilnShape
