// Converting a whole shape: the texture through the element pipeline, and
// the palette the new type needs, planned before the shape is cloned and
// filled before the texels are mapped onto it: the source's own palette
// converted, or one generated from a direct-colour texture.

#include <algorithm>
#include <optional>

#include "render/shape/PaletteWork.h"
#include "render/shape/Shape.h"

namespace KilnShape {

namespace {

constexpr TexelType kDxt1 = 30;
constexpr TexelType kGstClutType = 51;

// The declared count is limited by what the data can hold: 64 bytes of 16-bit entries give 32,
// even if the palette claims 256. A depth of zero or less returns early, which also avoids the
// division by it.
int UsableCount(const ClutElement& clut) {
    const int depth = DepthOf(clut.GetClutType());
    if (depth <= 0 || clut.GetData() == nullptr) {
        return 0;
    }
    return std::clamp(std::min(clut.GetCount(), clut.GetDataSize() * 8 / depth), 0,
                      kMaxClutColours);
}

// The entries of `from` written into `to` in its own type.
int ConvertClutInto(const ClutElement& from, const ClutElement& to) {
    ClutElement linear = from;
    ClutElement temporary;
    if (from.IsSwizzled()) {
        temporary = from.Unswizzle(kTemporaryFlags);
        if (!temporary) {
            return 0;
        }
        linear = temporary;
    }
    ConversionContext colours;
    // The shorter palette sets the count; any further entries of `to` keep what they held.
    const int count = std::min(UsableCount(linear), UsableCount(to));
    ARGBHelper::SetARGBClut(colours, linear.GetData(), linear.GetClutType(), count);
    // A colour count that differs from the one asked for means the palette was not unpacked, so
    // nothing is written and 0 is returned.
    const bool unpacked = colours.currentClutNumColours == count;
    for (int k = 0; unpacked && k < count; ++k) {
        WriteClutEntry(to, k, colours.currentARGBClut[k]);
    }
    // Freed after the loop and on failure alike, once the data is no longer read.
    if (temporary) {
        ShapeElement::Destroy(temporary);
    }
    return unpacked ? 1 : 0;
}

void InstallClut(ConversionContext& context, const ClutElement& clut) {
    ARGBHelper::SetARGBClut(context, clut.GetData(), clut.GetClutType(), UsableCount(clut));
}

}  // namespace

int TextureElement::GenerateClutAt(ClutElement clut, TexelType clutType, int count, int opaque,
                                   int generator, unsigned char* inverseTable) const {
    // Generator 0 has an opaque variant, chosen only when `opaque` is exactly 1, and both variants
    // receive the inverse table. Generator 1 does not get the table, and any other number fails
    // with 0.
    switch (generator) {
        case 0:
            return opaque == 1 ? GenerateClutOpaqFuPlus(clut, clutType, count, inverseTable)
                               : GenerateClutFuPlus(clut, clutType, count, inverseTable);
        case 1:
            return GenerateClutPQ(clut, clutType, count);
        default:
            return 0;
    }
}

int Shape::GenerateClutAt(ClutElement clut, TexelType clutType, int count, int opaque,
                          int generator, unsigned char* inverseTable) const {
    const TextureElement texture = GetTexture();
    return texture ? texture.GenerateClutAt(clut, clutType, count, opaque, generator, inverseTable)
                   : 0;
}

// The destination palette must be finished before the texels are mapped, because index lookup
// depends on it. The order is therefore to fill the palette, install it in the context and then
// convert the texture. The palette pointers put in the request copy refer to locals and are valid
// only during this call.
int Shape::ConvertTypeAt(Shape dst, const ConvertStruct& request) const {
    const TextureElement source = GetTexture();
    const TextureElement target = dst.GetTexture();
    if (!source || !target) {
        return 0;
    }
    const TexelType sourceType = source.GetType();
    const bool sourceIndexed = TexelTypeHelper::IsIndexed(sourceType) != 0;
    const bool targetIndexed = TexelTypeHelper::IsIndexed(target.GetType()) != 0;
    const ClutElement sourceClut = GetClut();
    const ClutElement palette = dst.GetClut();
    ConversionContext context;
    ConvertStruct r = request;
    // A source without alpha is mapped as opaque, matching the table its
    // palette maker marks.
    if (TexelTypeHelper::HasAlpha(sourceType) == 0) {
        r.opaque = 1;
    }
    // Wu's tables live until the texels are mapped, and are freed on every
    // path; only a palette made by Wu needs them.
    std::optional<PaletteBlock> inverse;
    std::optional<PaletteBlock> alphaRange;

    if (palette && targetIndexed) {
        r.clut = &palette;
        if (sourceIndexed) {
            // The texels keep their indices; the entries change type.
            if (!sourceClut || ConvertClutInto(sourceClut, palette) == 0) {
                return 0;
            }
        } else {
            unsigned char* inverseTable = nullptr;
            if (request.generateClut == 0) {
                inverse.emplace("Temp", kInverseTableBytes);
                alphaRange.emplace("Temp", 256);
                if (!*inverse || !*alphaRange) {
                    return 0;
                }
                inverseTable = inverse->As<unsigned char>();
                // The range table has one byte for each alpha value and is filled before the
                // palette is generated. Convert8888To8 later uses it to pick the alpha class of a
                // table position.
                GenerateAlphaRangeTable(alphaRange->As<unsigned char>());
                context.currentAlphaRangeTable = alphaRange->As<unsigned char>();
            }
            if (source.GenerateClutAt(palette, palette.GetClutType(), palette.GetCount(), r.opaque,
                                      request.generateClut, inverseTable) == 0) {
                return 0;
            }
            // Stays null for a generator other than 0, in which case the row converters search the
            // palette instead of using a table.
            context.currentInverseTable = inverseTable;
        }
        ARGBHelper::ResetIndexHash(context);
        // The palette can be installed only now, since its entries were written just above and are
        // unpacked from its data here.
        InstallClut(context, palette);
    }
    if (sourceIndexed && !targetIndexed) {
        // Direct colour from indices needs the source's own palette.
        if (!sourceClut) {
            return 0;
        }
        r.clut = &sourceClut;
    }
    return source.ConvertTypeAt(context, target, r);
}

// Plans the new texture and palette, clones the shape with those elements created afresh, then
// lets ConvertTypeAt fill them. The checks that can fail early come before the clone, so they have
// nothing to free.
Shape Shape::ConvertType(const ConvertStruct& request, int flags) const {
    const TextureElement texture = GetTexture();
    if (!texture) {
        return {};
    }
    const TexelType sourceType = texture.GetType();
    const TexelType type = request.type;
    CreateStruct create;
    // The source texture's fields are the starting point, and the lines below override what the
    // conversion changes. A swizzle or mipmap value other than 0 or 1 keeps the source's setting.
    texture.FillCreateStruct(&create);
    create.elementMask = kKindTexture;
    create.texelType = type;
    create.owned = 0;
    create.compressed = 0;
    if (request.swizzle == 0 || request.swizzle == 1) {
        create.swizzled = request.swizzle;
    }
    if (request.mipmap == 1) {
        create.mipCount = std::max(0, texture.LargestMipCount());
    } else if (request.mipmap == 0) {
        create.mipCount = 0;
    }
    if (sourceType == kDxt1) {
        // Rounds each side up to a multiple of 8, so a width of 50 becomes 56 and 64 stays 64.
        create.width = (create.width + 7) & ~7;
        create.height = (create.height + 7) & ~7;
    }
    ConvertStruct r = request;
    if (TexelTypeHelper::HasAlpha(sourceType) == 0) {
        r.opaque = 1;
    }

    // The palette plan.
    const bool sourceIndexed = TexelTypeHelper::IsIndexed(sourceType) != 0;
    const ClutElement sourceClut = GetClut();
    // Only an indexed target adds the palette to the mask. For a direct-colour target the source's
    // palette, if there is one, is cloned along with the other elements.
    if (TexelTypeHelper::IsIndexed(type) != 0) {
        create.elementMask |= kKindClut;
        create.clutSwizzled = 0;
        create.clutNoData = 0;
        if (TexelTypeHelper::IsGst(type) != 0) {
            create.clutType = kGstClutType;
            create.clutCount = 256;
        } else if (!sourceIndexed) {
            create.clutType = request.clutType;
            // Type 24 gets 16 entries and the other indexed types 256; the entry type comes from
            // the request.
            create.clutCount = type == 24 ? 16 : 256;
        } else if (request.clutType != 0 && request.clut != nullptr && *request.clut) {
            create.clutType = request.clut->GetClutType();
            create.clutCount = request.clut->GetCount();
        } else if (sourceClut) {
            create.clutType = sourceClut.GetClutType();
            create.clutCount = sourceClut.GetCount();
        } else {
            return {};
        }
        if (TexelTypeHelper::IsClutType(create.clutType) == 0) {
            return {};
        }
    }
    // Tested here as well as in ConvertTypeAt, so that a source lacking its palette is turned down
    // before a block is allocated.
    if (sourceIndexed && TexelTypeHelper::IsIndexed(type) == 0) {
        if (!sourceClut) {
            return {};
        }
        r.clut = &sourceClut;
    }

    // Replacing creates the masked elements empty of the source's content and clones the rest.
    Shape clone = CompoundClone(create, kCompoundReplace, flags);
    if (!clone) {
        return {};
    }
    if (ConvertTypeAt(clone, r) == 0) {
        // The clone is freed here on failure, so the caller receives either a finished shape or
        // null.
        clone.Destroy();
        return {};
    }
    return clone;
}

}  // namespace KilnShape
