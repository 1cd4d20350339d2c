#pragma once

// A request to create or describe a shape: which elements it holds and the
// fields of each.

#include <cstdint>

#include "render/shape/TexelType.h"

namespace KilnShape {

// Element kinds; the same bits select elements in a request's mask.
enum ElementKind : int {
    kKindUnknown = 0,
    kKindNoSize = 1,
    kKindTexture = 2,
    kKindClut = 4,
    kKindHotSpots = 16,
    kKindComment = 32,
    kKindJxgl = 128,
    kKindClip = 256,
};

struct CreateStruct {
    CreateStruct() = default;
    // A texture of the depth's texel type; palette-indexed types get a
    // palette of 2^depth 8888 entries.
    CreateStruct(int width, int height, int depth, int mipCount);
    void Init() { *this = CreateStruct(); }

    int32_t elementMask = 0;
    int32_t owned = 0;
    int32_t dataOwned = 0;
    int32_t compressed = 0;
    TexelType texelType = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t extraWord0 = 0;
    int32_t extraWord1 = 0;
    int32_t mipCount = 0;
    int32_t swizzled = 0;
    int32_t mipmont = 0;
    int32_t userFlag0 = 0;
    int32_t userFlag1 = 0;
    int32_t userFlag2 = 0;
    int32_t userFlag3 = 0;
    int32_t userFlag4 = 0;
    int32_t userFlag5 = 0;
    int32_t userFlag6 = 0;
    int32_t textureNoData = 0;
    TexelType clutType = 0;
    int32_t clutSwizzled = 0;
    int32_t clutCount = 0;
    int32_t clutNoData = 0;
    int32_t clipWord0 = 0;
    int32_t clipWord1 = 0;
    int32_t clipWord2 = 0;
    int32_t clipWord3 = 0;
    int32_t hotSpotWord0 = 0;
    int32_t hotSpotWord1 = 0;
    int32_t hotSpotWord2 = 0;
    int32_t hotSpotWord3 = 0;
    int32_t jxglSize = 0;
    int32_t commentLength = 0;
};

}  // namespace KilnShape
