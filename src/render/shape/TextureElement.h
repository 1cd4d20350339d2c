#pragma once

// A texture element: a 32-byte header (type, mip count, flags, two extra
// words, width, height) and all mip levels, level 0 first, each starting at
// the next multiple of 32 bytes. Elements of the tiled depths (4, 8, 16, 32)
// reserve whole tiles for every level, so a level can be tiled in place
// whether it was created tiled or linear.

#include <cstdint>

#include "render/shape/ARGB.h"
#include "render/shape/ClutElement.h"
#include "render/shape/ConversionContext.h"
#include "render/shape/Converter.h"
#include "render/shape/ShapeElement.h"

namespace KilnShape {

class TextureElement : public ShapeElement {
public:
    TextureElement() = default;
    explicit TextureElement(const ShapeElement& element) : ShapeElement(element) {}

    TexelType GetType() const { return GetTypeCode(); }
    int GetDepth() const { return DepthOf(GetType()); }
    int GetWidth() const { return static_cast<int>(GetWord(24) & 0xFFFF); }
    int GetHeight() const { return static_cast<int>(GetWord(28) & 0xFFFF); }
    bool IsSwizzled() const { return HasFlag(kFlagSwizzled); }
    void SetSwizzledFlag(int swizzled) { SetFlag(kFlagSwizzled, swizzled == 1); }
    void SetMipmontFlag(int mipmont) { SetFlag(kFlagMipmont, mipmont == 1); }

    // Creation and copying.
    static int GetCreateSize(const CreateStruct& request);
    static TextureElement CreateAt(unsigned char* at, const BlockExtent& block,
                                   const CreateStruct& request);
    static TextureElement Create(const CreateStruct& request, int flags);
    void FillCreateStruct(CreateStruct* request) const;
    void CloneAt(TextureElement at) const;
    TextureElement Clone(int flags) const;

    // Level geometry: a level's sides (halved from level 0, never below 1),
    // its reserved bytes, and where it starts in the data.
    int LevelWidth(int level) const;
    int LevelHeight(int level) const;
    static int64_t LevelBytes(TexelType type, int width, int height);
    int64_t LevelStart(int level) const;
    // The number of levels that have storage: up to the mip count, ending
    // at the first 1 x 1 level.
    int StoredLevels() const;
    // True when the data holds every stored level.
    bool HoldsLevels() const;

    // Addressing.
    int GetRowBytes(int level) const;
    int64_t GetPixelOffset(int x, int y, int level) const;
    unsigned char* GetPixelAdr(int x, int y, int level) const;
    unsigned int ReadPixel(int x, int y, int level) const;
    // Stores a raw texel of the element's own type: 1 when handled (written,
    // or outside the element and dropped), 0 for a depth it cannot write.
    int WritePixel(int x, int y, int level, unsigned int value);
    ARGB ReadARGBPixel(int x, int y, int level, const ClutElement* clut) const;
    unsigned int GetTexel(const ARGB& colour, const ClutElement* clut) const;
    int Clear();

    // Tiled order.
    static int64_t GetSwizzledPixelOffset(int x, int y, int w, int h, int bits);
    static int Swizzle32(void* dst, const void* src, int w, int h);
    static int Swizzle16(void* dst, const void* src, int w, int h);
    static int Swizzle8(void* dst, const void* src, int w, int h);
    static int Swizzle4(void* dst, const void* src, int w, int h);
    static int Unswizzle32(void* dst, const void* src, int w, int h);
    static int Unswizzle16(void* dst, const void* src, int w, int h);
    static int Unswizzle8(void* dst, const void* src, int w, int h);
    static int Unswizzle4(void* dst, const void* src, int w, int h);
    int SwizzleAt(TextureElement dst) const;
    int UnswizzleAt(TextureElement dst) const;
    TextureElement Unswizzle(int flags) const;
    int InPlaceSwizzle();

    // Conversion.
    int GetConverterList(ConversionContext& context, const ConvertStruct& request, Converter* list,
                         int* count) const;
    int ConvertAt(ConversionContext& context, TextureElement dst, const Converter* list,
                  int count) const;
    TextureElement Convert(ConversionContext& context, const Converter* list, int count,
                           int flags) const;

    // The conversion pipeline: every step a request needs, run in order
    // through temporaries. Compressed sources (flag bit 1) unpack to 8888.
    int ConvertTypeAt(TextureElement dst, const ConvertStruct& request) const;
    // The same with the palette, tables and shade colour a shape conversion
    // installed in `context`.
    int ConvertTypeAt(ConversionContext& context, TextureElement dst,
                      const ConvertStruct& request) const;
    TextureElement ConvertType(const ConvertStruct& request, int flags) const;
    int DecompressAt(TextureElement dst) const;
    TextureElement Decompress(int flags) const;

    // Palette generators: n colours for this texture into `clut`, packed in
    // its type. The Wu generators also mark `inverseTable` (may be null), the
    // alpha variant at class << 13 | r4 << 9 | g5 << 4 | b4 (65,536 bytes),
    // the opaque one at r5 << 10 | g5 << 5 | b5 (32,768 bytes). 0, with
    // nothing written, when the texture cannot be read as 8888 or the work
    // memory cannot be had. `generator` 0 is Wu, 1 the vector quantiser.
    int GenerateClutAt(ClutElement clut, TexelType clutType, int count, int opaque, int generator,
                       unsigned char* inverseTable) const;
    int GenerateClutFuPlus(ClutElement clut, TexelType clutType, int count,
                           unsigned char* inverseTable) const;
    int GenerateClutOpaqFuPlus(ClutElement clut, TexelType clutType, int count,
                               unsigned char* inverseTable) const;
    int GenerateClutPQ(ClutElement clut, TexelType clutType, int count) const;

    // Mip chains. The largest mip count is floor(log2(min(w, h))) - 2, so
    // the smallest level's shorter side is 4; negative below 4 texels.
    int LargestMipCount() const;
    int HalfSizeAt(TextureElement dst) const;
    TextureElement HalfSize(int flags) const;
    int MipmapAt(TextureElement dst, int levels) const;
    TextureElement Mipmap(int levels, int flags) const;

    // DXT1 (type 30): decoding into linear 8888 and the endpoint-search
    // encoder. The encoders' sources are 8888 words, `pitch` texels a row.
    int DxtDecodeAt(TextureElement dst) const;
    TextureElement DxtDecode(int flags) const;
    static int DxtEncodeBlock(void* block, const void* src, unsigned int pitch, int w, int h,
                              TexelType type, unsigned int variationLimit, unsigned int countLimit,
                              unsigned int noiseLimit);
    static int GC_EncodeTile(void* dst, const void* src, unsigned int pitch, int w, int h,
                             TexelType type, unsigned int variationLimit, unsigned int countLimit,
                             unsigned int noiseLimit);
    static int GC_EncodeData(void* dst, const void* src, unsigned int w, unsigned int h,
                             TexelType type, unsigned int variationLimit, unsigned int countLimit,
                             unsigned int noiseLimit);
    static int DxtEncodeData(void* dst, const void* src, unsigned int w, unsigned int h,
                             TexelType type, int quality);
    int DxtEncodeAt(TextureElement dst, TexelType type, int quality, const ClutElement* clut) const;
    TextureElement DxtEncode(TexelType type, int quality, const ClutElement* clut, int flags) const;
};

int GC_swizzleGetPixelOffset16(int x, int y, int w);

// The alpha class (0-7) of every alpha value, 256 bytes; nothing for null.
void GenerateAlphaRangeTable(unsigned char* table);
// Bytes of the inverse table a conversion installs for the Wu generators.
constexpr int kInverseTableBytes = 262140;

// Fills `clut` (its width is the entry count) with the vector quantiser's
// palette of `source` and, given a linear indexed destination of the same
// size, writes every texel's cluster number into it. 0 when the source
// cannot be read as 8888 or the work memory cannot be had.
int Quantize(TextureElement* dst, const ClutElement& clut, const TextureElement& source);

}  // namespace KilnShape
