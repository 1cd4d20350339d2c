#include "characters/population/CharPaletteRecolour.h"

#include <algorithm>

#include "core/files/ByteOrder.h"
#include "gamedata/characters/CharColourRows.h"
#include "render/DrawState.h"
#include "render/shape/TextureElement.h"
#include "rvl/os.h"

namespace Population::recolour {

namespace {

// 255 × channel truncated towards zero; the channel is within 0-1 but a
// rounding slip outside it must not wrap the byte.
int ChannelByte(float channel) {
    const float scaled = 255.0f * channel;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<int>(scaled);
}

}  // namespace

void UpdateClutPart(const KilnShape::ClutElement& source, uint8_t* destination,
                    uint32_t destinationBytes, const tHSL& offset, int first, int end) {
    if (!source || destination == nullptr) {
        return;
    }
    const KilnShape::TextureElement entries(source);
    const int last = std::min<int64_t>(end, destinationBytes / 2);
    for (int i = std::max(first, 0); i < last; ++i) {
        const KilnShape::ARGB in = entries.ReadARGBPixel(i, 0, 0, nullptr);
        const tRGB shifted =
            ApplyHSLOffset({in.red / 255.0f, in.green / 255.0f, in.blue / 255.0f}, offset);
        const KilnShape::ARGB out(in.alpha, ChannelByte(shifted.r), ChannelByte(shifted.g),
                                  ChannelByte(shifted.b));
        JX::Endian::big_put(destination + 2 * static_cast<int64_t>(i),
                            entries.GetTexel(out, nullptr), 2);
    }
}

void RecolourPalette(const KilnShape::ClutElement& copy, const tPaletteRecord& palette,
                     const tHSL& skin, const tHSL& primary, const tHSL& secondary) {
    if (!copy || palette.data == nullptr) {
        return;
    }
    const int n = copy.GetCount();
    const int a = std::min(n, kSecondaryEnd);
    const int b = std::min(n, kPrimaryEnd);
    const int c = std::min(n, kSkinEnd);
    UpdateClutPart(copy, palette.data, palette.dataSize, secondary, 0, a);
    UpdateClutPart(copy, palette.data, palette.dataSize, primary, a, b);
    UpdateClutPart(copy, palette.data, palette.dataSize, skin, b, c);
    DCStoreRange(palette.data, palette.dataSize);
}

}  // namespace Population::recolour
