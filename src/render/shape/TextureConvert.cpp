// Conversion chains: the list of row converters that takes a texture from its
// texel type to a wanted one, and running that list over every level, a row
// at a time where both layouts allow it and a pair of texels at a time where
// they do not.

#include <algorithm>
#include <vector>

#include "render/shape/ClutElement.h"
#include "render/shape/MemObject.h"
#include "render/shape/RowCompositors.h"
#include "render/shape/RowConverters.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

int EvenBits(TexelType type) {
    const int bits = (type >= 0 && type <= 255) ? gTexelTypeToBpp[type] : 0;
    return (bits + 1) & ~1;
}

// Installs the palette a chain needs when it leaves an indexed type.
void InstallClut(ConversionContext& context, const ClutElement& clut, TexelType outputType) {
    ClutElement linear = clut;
    ClutElement temporary;
    if (clut.IsSwizzled()) {
        temporary = clut.Unswizzle(kTemporaryFlags);
        if (!temporary) {
            return;
        }
        linear = temporary;
    }
    const int depth = DepthOf(linear.GetClutType());
    const int count = depth > 0 ? std::min(linear.GetCount(), linear.GetDataSize() * 8 / depth) : 0;
    if (linear.GetData() != nullptr) {
        ARGBHelper::SetARGBClut(context, linear.GetData(), linear.GetClutType(), count);
        ARGBHelper::SetTexelClut(context, context.currentARGBClut, outputType, count);
    }
    if (temporary) {
        ShapeElement::Destroy(temporary);
    }
}

}  // namespace

int TextureElement::GetConverterList(ConversionContext& context, const ConvertStruct& request,
                                     Converter* list, int* count) const {
    const TexelType finalType = (request.blendMode != 0 || request.shade != 0) ? 64 : request.type;
    const bool swizzled = IsSwizzled();
    if (GetType() == 22 && swizzled) {
        list[(*count)++] = {UnswizzleMover8888_4, 22, 1, 32, 32};
    }
    const auto& table = request.opaque != 0 ? converterIndexOpaq : converterIndex;
    TexelType current = GetType();
    for (int step = 0; step < kMaxChainSteps; ++step) {
        const int from = TypeToIndex(current);
        const int to = TypeToIndex(finalType);
        if (from < 0 || to < 0) {
            break;
        }
        Converter record = converters[table[from][to]];
        record.inputBits = EvenBits(current);
        record.outputBits = EvenBits(record.outputType);
        if (TexelTypeHelper::IsIndexed(current) && !TexelTypeHelper::IsIndexed(record.outputType) &&
            !TexelTypeHelper::IsGst(current) && request.clut != nullptr && *request.clut) {
            InstallClut(context, *request.clut, record.outputType);
        }
        list[(*count)++] = record;
        if (record.outputType == finalType) {
            break;
        }
        current = record.outputType;
    }
    // Blending, compositing or shading ends the chain from the working
    // colours onto the destination's texels.
    if (const Converter* tail = CompositorFor(request.type, request.blendMode, request.shade)) {
        if (request.shade == 1) {
            context.shadeArgb = request.shadeColour;
        }
        Converter record = *tail;
        record.outputType = request.type;
        record.inputBits = *count > 0 ? list[*count - 1].outputBits : 0;
        record.outputBits = EvenBits(request.type);
        list[(*count)++] = record;
    }
    if (request.type == 22 && (request.swizzle == 1 || (swizzled && request.swizzle == -1))) {
        list[(*count)++] = {SwizzleMover8888_4, 22, 0, 32, 32};
    }
    return 1;
}

int TextureElement::ConvertAt(ConversionContext& context, TextureElement dst, const Converter* list,
                              int count) const {
    if (count < 1 || !HoldsLevels() || !dst.HoldsLevels() || dst.GetWidth() != GetWidth() ||
        dst.GetHeight() != GetHeight()) {
        return 0;
    }
    // Only the chain types have row converters; any other type (DXT1, GST
    // kinds, unknown codes) has texels no record may read or write.
    if (TypeToIndex(GetType()) < 0 || TypeToIndex(dst.GetType()) < 0) {
        return 0;
    }
    // Each record reads what the one before it wrote, the first one the
    // source's texels and the last one writes the destination's: a chain
    // that does not (one that starts from another type, say) would read or
    // write past the levels.
    if (list[0].inputBits != EvenBits(GetType()) ||
        list[count - 1].outputBits != EvenBits(dst.GetType())) {
        return 0;
    }
    for (int i = 1; i < count; ++i) {
        if (list[i].inputBits != list[i - 1].outputBits) {
            return 0;
        }
    }
    const int levels = std::min(dst.StoredLevels(), StoredLevels());
    const bool rowMode =
        (!IsSwizzled() && !dst.IsSwizzled()) ||
        (IsSwizzled() && dst.IsSwizzled() && Converter::SwizzleSupport(list, count) == 1);
    const int sourceDepth = std::max(GetDepth(), 1);
    const int destinationDepth = std::max(dst.GetDepth(), 1);

    if (rowMode) {
        // Tiled levels run as one stream over their whole tiles, so texels of
        // partial tiles convert too.
        const bool tiled = IsSwizzled();
        int64_t widest = GetWidth();
        if (tiled) {
            widest = LevelBytes(GetType(), GetWidth(), GetHeight()) * 8 / sourceDepth;
        }
        std::vector<unsigned char> scratch[2];
        scratch[0].assign(static_cast<size_t>(widest) * 4 + 8, 0);
        scratch[1].assign(static_cast<size_t>(widest) * 4 + 8, 0);
        for (int level = 0; level < levels; ++level) {
            const int w = LevelWidth(level);
            const int h = tiled ? 1 : LevelHeight(level);
            const int texels = tiled
                                   ? static_cast<int>(LevelBytes(GetType(), w, LevelHeight(level)) *
                                                      8 / sourceDepth)
                                   : w;
            const int64_t sourceRow = tiled ? 0 : (int64_t{w} * sourceDepth + 7) / 8;
            const int64_t destinationRow = tiled ? 0 : (int64_t{w} * destinationDepth + 7) / 8;
            const unsigned char* from = GetData() + LevelStart(level);
            unsigned char* to = dst.GetData() + dst.LevelStart(level);
            for (int y = 0; y < h; ++y) {
                const unsigned char* input = from + y * sourceRow;
                int which = 0;
                for (int i = 0; i < count; ++i) {
                    unsigned char* output =
                        i == count - 1 ? to + y * destinationRow : scratch[which].data();
                    list[i].function(context, output, input, texels);
                    input = output;
                    which ^= 1;
                }
            }
        }
        return 1;
    }

    // Pair mode: a pair of texels at a time from one layout into the other.
    int step = list[0].inputBits / sourceDepth;
    if (step <= 1) {
        step = 2;
    }
    unsigned char scratch[2][8 * 4] = {};
    for (int level = 0; level < levels; ++level) {
        const int w = LevelWidth(level);
        const int h = LevelHeight(level);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; x += step) {
                const int texels = std::min(step, w - x);
                const unsigned char* input = GetPixelAdr(x, y, level);
                unsigned char* target = dst.GetPixelAdr(x, y, level);
                if (input == nullptr || target == nullptr) {
                    return 0;
                }
                int which = 0;
                for (int i = 0; i < count; ++i) {
                    unsigned char* output = i == count - 1 ? target : scratch[which];
                    list[i].function(context, output, input, texels);
                    input = output;
                    which ^= 1;
                }
            }
        }
    }
    return 1;
}

TextureElement TextureElement::Convert(ConversionContext& context, const Converter* list, int count,
                                       int flags) const {
    if (count < 1) {
        return {};
    }
    CreateStruct request;
    FillCreateStruct(&request);
    request.texelType = list[count - 1].outputType;
    // 32-bit results are tiled only by the chain's closing mover; the other
    // depths keep the source's layout, pair mode honouring both.
    if (request.texelType == 22) {
        request.swizzled = list[count - 1].function == SwizzleMover8888_4 ? 1 : 0;
    }
    TextureElement converted = Create(request, flags);
    if (!converted) {
        return {};
    }
    if (ConvertAt(context, converted, list, count) == 0) {
        Destroy(converted);
        return {};
    }
    return converted;
}

}  // namespace KilnShape
