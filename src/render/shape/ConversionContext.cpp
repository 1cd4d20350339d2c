/*
 * Loads the current palette into a ConversionContext, either unpacked to colours or packed as
 * texels, and clears its nearest-index cache. Both loaders fetch a row mover by destination and
 * source type, with 64 as the unpacked colour, and convert the palette as one row. They share one
 * colour count.
 */
#include "render/shape/ConversionContext.h"

#include <cstring>

namespace KilnShape {

namespace {

// Must pass before the count is cast to size_t, where a negative value would turn huge.
bool CountFits(int count) {
    return count >= 0 && count <= kMaxClutColours;
}

}  // namespace

void ARGBHelper::SetARGBClut(ConversionContext& context, const unsigned char* data,
                             TexelType paletteType, int count) {
    const RowFunction mover =
        TexelTypeHelper::GetMover(64, TexelTypeHelper::GetTextureType(paletteType));
    if (mover == nullptr || data == nullptr || !CountFits(count)) {
        return;
    }
    unsigned char colours[kMaxClutColours * 4];
    mover(context, colours, data, count);
    std::memcpy(context.currentARGBClut, colours, static_cast<size_t>(count) * 4);
    context.currentClutNumColours = count;
}

void ARGBHelper::SetTexelClut(ConversionContext& context, const ARGB* palette, TexelType type,
                              int count) {
    const RowFunction mover = TexelTypeHelper::GetMover(TexelTypeHelper::GetTextureType(type), 64);
    if (mover == nullptr || palette == nullptr || !CountFits(count)) {
        return;
    }
    unsigned char colours[kMaxClutColours * 4];
    std::memcpy(colours, palette, static_cast<size_t>(count) * 4);
    mover(context, context.currentTexelClut, colours, count);
    context.currentClutNumColours = count;
}

// Neither palette loader calls this, so cached indexes outlive a palette change until it is run.
void ARGBHelper::ResetIndexHash(ConversionContext& context) {
    std::memset(context.hashTable, 0, sizeof context.hashTable);
    std::memset(context.hashedArgb, 0, sizeof context.hashedArgb);
}

}  // namespace KilnShape
