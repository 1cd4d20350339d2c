#pragma once

// A texture element of the given type, sides and level count, its data
// filled with `fill` + 7 per byte so no test sees an accidental zero.

#include "render/shape/TextureElement.h"

namespace shapetest {

inline KilnShape::TextureElement MakeTexture(KilnShape::TexelType type, int width, int height,
                                             int mips = 0, int fill = 3) {
    KilnShape::CreateStruct request;
    request.texelType = type;
    request.width = width;
    request.height = height;
    request.mipCount = mips;
    KilnShape::TextureElement e = KilnShape::TextureElement::Create(request, 0);
    for (int i = 0; e && i < e.GetDataSize(); ++i) {
        e.GetData()[i] = static_cast<unsigned char>(i * 7 + fill);
    }
    return e;
}

}  // namespace shapetest
