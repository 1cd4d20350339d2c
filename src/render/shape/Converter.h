#pragma once

// The conversion chain's links: the 45 converter records and the two tables
// that route a texel type towards another one step at a time, plus the
// conversion request.

#include "render/shape/ARGB.h"
#include "render/shape/TexelType.h"

namespace KilnShape {

class ClutElement;

struct Converter {
    RowFunction function = nullptr;
    int32_t outputType = 0;
    // 1 when the function works on texels in tiled order (same depth in and
    // out).
    int32_t swizzleCapable = 0;
    int32_t inputBits = 0;
    int32_t outputBits = 0;

    // 1 when every record is swizzle-capable or the list is empty.
    static int SwizzleSupport(const Converter* list, int count);
};

constexpr int kConverterCount = 45;
constexpr int kTypeIndexCount = 10;
// The longest chain: a start mover, ten steps, a tail record, an end mover.
constexpr int kMaxChainLength = 13;
constexpr int kMaxChainSteps = 10;

extern const Converter converters[kConverterCount];
extern const int converterIndex[kTypeIndexCount][kTypeIndexCount];
extern const int converterIndexOpaq[kTypeIndexCount][kTypeIndexCount];

struct ConvertStruct {
    ConvertStruct() = default;
    ConvertStruct(TexelType type, int opaque, int swizzle, int mipmap, const ClutElement* clut)
        : type(type), opaque(opaque), swizzle(swizzle), mipmap(mipmap), clut(clut) {}

    TexelType type = 0;
    TexelType clutType = 0;
    int32_t opaque = 0;
    int32_t blendMode = 0;
    ARGB shadeColour{};
    int32_t shade = 0;
    // 1 swizzle the result, 0 unswizzle it, -1 keep the source's state.
    int32_t swizzle = -1;
    int32_t mipmap = -1;
    const ClutElement* clut = nullptr;
    int32_t generateClut = 0;
};

}  // namespace KilnShape
