/*
 * Gives the palette generators colours to read and a way to store their results. Linear8888
 * settles on one linear type-22 view when constructed, so that At can fetch texels by plain
 * address arithmetic; its bool must be tested before At is called.
 */
#include "render/shape/PaletteWork.h"

#include "core/files/ByteOrder.h"

namespace KilnShape {

Linear8888::Linear8888(const TextureElement& texture) {
    if (!texture) {
        return;
    }
    TextureElement view = texture;
    if (texture.GetType() != 22 || texture.IsSwizzled() || texture.HasFlag(kFlagCompressed)) {
        // Level 0 only, linear: all the generators read.
        view = texture.ConvertType(ConvertStruct(22, 0, 0, 0, nullptr), kTemporaryFlags);
        mOwned = static_cast<bool>(view);
    }
    // Tests the caller's texture and a converted copy alike. A rejected copy is destroyed here,
    // since mView stays empty and the destructor could not reach it.
    if (!view || view.GetType() != 22 || view.IsSwizzled() || !view.HoldsLevels() ||
        view.GetData() == nullptr) {
        if (mOwned) {
            ShapeElement::Destroy(view);
            mOwned = false;
        }
        return;
    }
    mView = view;
    mData = view.GetData();
    mRowBytes = view.GetRowBytes(0);
}

Linear8888::~Linear8888() {
    if (mOwned) {
        ShapeElement::Destroy(mView);
    }
}

ARGB Linear8888::At(int x, int y) const {
    ARGB colour;
    colour.FromTexel8888(
        static_cast<unsigned int>(JX::Endian::big_get(mData + y * mRowBytes + 4 * x, 4)));
    return colour;
}

void WriteClutEntry(const ClutElement& clut, int k, const ARGB& colour) {
    const TexelType type = TexelTypeHelper::GetTextureType(clut.GetClutType());
    // The palette is written as a texture, with entry k as pixel k of row 0.
    TextureElement(clut).WritePixel(k, 0, 0, colour.GetTexel(type, nullptr, 0, 0));
}

}  // namespace KilnShape
