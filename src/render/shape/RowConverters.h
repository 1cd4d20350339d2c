#pragma once

// The row converters that conversion chains string together. Each converts
// `count` texels from the source row into the destination row; where a nibble
// is written the other nibble of its byte keeps its value.

#include "render/shape/ConversionContext.h"

namespace KilnShape {

#define KILNSHAPE_ROW(name) \
    void name(ConversionContext& context, unsigned char* dst, const unsigned char* src, int count)

KILNSHAPE_ROW(Convert4To4);
KILNSHAPE_ROW(Convert8To8);
KILNSHAPE_ROW(Convert565To565);
KILNSHAPE_ROW(Convert8888To8888);
KILNSHAPE_ROW(Convert4To8);
KILNSHAPE_ROW(Convert8To4);
KILNSHAPE_ROW(ConvertL4ToL8);
KILNSHAPE_ROW(ConvertL8ToL4);
KILNSHAPE_ROW(Convert4To565);
KILNSHAPE_ROW(Convert8To565);
KILNSHAPE_ROW(Convert8To8888);
KILNSHAPE_ROW(Convert8ToARGB);
KILNSHAPE_ROW(Convert565To8);
KILNSHAPE_ROW(Convert8888To8);
KILNSHAPE_ROW(ConvertOpaq8888To8);
KILNSHAPE_ROW(Convert8888To5A3);
KILNSHAPE_ROW(ConvertOpaq8888To5A3);
KILNSHAPE_ROW(ConvertARGBTo5A3);
KILNSHAPE_ROW(Convert8888To565);
KILNSHAPE_ROW(ConvertOpaq8888To565);
KILNSHAPE_ROW(ConvertARGBTo565);
KILNSHAPE_ROW(Convert5A3To565);
KILNSHAPE_ROW(Convert565To5A3);
KILNSHAPE_ROW(Convert5A3To8888);
KILNSHAPE_ROW(Convert565To8888);
KILNSHAPE_ROW(ConvertAL88To8888);
KILNSHAPE_ROW(ConvertAL44To8888);
KILNSHAPE_ROW(ConvertL8To8888);
KILNSHAPE_ROW(Convert8888ToAL88);
KILNSHAPE_ROW(Convert8888ToAL44);
KILNSHAPE_ROW(Convert8888ToL8);
KILNSHAPE_ROW(Convert8888ToARGB);
KILNSHAPE_ROW(ConvertARGBTo8888);
KILNSHAPE_ROW(Convert5A3ToARGB);
KILNSHAPE_ROW(Convert565ToARGB);
KILNSHAPE_ROW(ConvertAL44ToARGB);
KILNSHAPE_ROW(ConvertAL88ToARGB);
KILNSHAPE_ROW(ConvertARGBToAL44);
KILNSHAPE_ROW(ConvertARGBToAL88);
// Tile movers between a tiled 32-bit stream and 8888 words (texture
// swizzling).
KILNSHAPE_ROW(UnswizzleMover8888_4);
KILNSHAPE_ROW(SwizzleMover8888_4);

#undef KILNSHAPE_ROW

}  // namespace KilnShape
