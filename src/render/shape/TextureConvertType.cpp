// The conversion pipeline of one texture element: decompression, DXT1
// decoding, unswizzling, level selection, the converter chain, mipmapping,
// DXT1 encoding and the final tiling, each step run only when the request
// needs it, in that order, through temporaries.

#include <algorithm>
#include <cstring>

#include "core/files/zindle/KilnCodec.h"
#include "render/shape/ClutElement.h"
#include "render/shape/MemObject.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

constexpr TexelType kDxt1 = 30;
constexpr TexelType k8888 = 22;

bool IsCompressedElement(const TextureElement& e) {
    return e.HasFlag(kFlagCompressed) || TexelTypeHelper::IsCompressed(e.GetType()) != 0;
}

// The temporaries of a pipeline run: each step's result replaces the last.
class WorkElement {
public:
    explicit WorkElement(const TextureElement& source) : mCurrent(source) {}
    ~WorkElement() { Release(); }
    WorkElement(const WorkElement&) = delete;
    WorkElement& operator=(const WorkElement&) = delete;

    const TextureElement& Get() const { return mCurrent; }
    // Takes `next` as the current element; false (and nothing kept) when
    // the step that made it failed.
    bool Replace(TextureElement next) {
        Release();
        mCurrent = next;
        mOwned = static_cast<bool>(next);
        return mOwned;
    }

private:
    void Release() {
        if (mOwned) {
            ShapeElement::Destroy(mCurrent);
            mOwned = false;
        }
    }
    TextureElement mCurrent;
    bool mOwned = false;
};

TextureElement LevelZero(const TextureElement& e) {
    CreateStruct request;
    e.FillCreateStruct(&request);
    request.mipCount = 0;
    request.compressed = 0;
    TextureElement first = TextureElement::Create(request, kTemporaryFlags);
    if (first) {
        const int64_t bytes =
            std::min<int64_t>({TextureElement::LevelBytes(e.GetType(), e.GetWidth(), e.GetHeight()),
                               first.GetDataSize(), e.GetDataSize()});
        std::memcpy(first.GetData(), e.GetData(), static_cast<size_t>(bytes));
    }
    return first;
}

}  // namespace

int TextureElement::DecompressAt(TextureElement dst) const {
    if (!HasFlag(kFlagCompressed) || !dst) {
        return 0;
    }
    if (GetData() == nullptr || GetDataSize() == 0) {
        return 1;
    }
    if (dst.GetData() == nullptr) {
        return 0;
    }
    // The file layer's checked decoder: a stream that overruns its input or
    // the destination gives 0.
    const uint32_t unpacked =
        DecompressData(GetData(), static_cast<uint32_t>(GetDataSize()), dst.GetData(),
                       static_cast<uint32_t>(dst.GetDataSize()));
    return unpacked == 0 ? 0 : 1;
}

TextureElement TextureElement::Decompress(int flags) const {
    CreateStruct request;
    FillCreateStruct(&request);
    request.texelType = k8888;
    request.swizzled = 0;
    request.compressed = 0;
    TextureElement unpacked = Create(request, flags);
    if (!unpacked) {
        return {};
    }
    if (DecompressAt(unpacked) == 0) {
        Destroy(unpacked);
        return {};
    }
    return unpacked;
}

int TextureElement::ConvertTypeAt(TextureElement dst, const ConvertStruct& request) const {
    ConversionContext context;
    return ConvertTypeAt(context, dst, request);
}

int TextureElement::ConvertTypeAt(ConversionContext& context, TextureElement dst,
                                  const ConvertStruct& request) const {
    // Compressed texels are checked by the decoder instead.
    if (!dst || !dst.HoldsLevels() || (!IsCompressedElement(*this) && !HoldsLevels())) {
        return 0;
    }
    const TexelType target = dst.GetType();
    // No GST encoder exists: such a request fails whatever else it needs.
    if (TexelTypeHelper::IsGst(target) && !TexelTypeHelper::IsGst(GetType())) {
        return 0;
    }
    WorkElement work(*this);
    if (IsCompressedElement(*this) && !TexelTypeHelper::IsCompressed(target)) {
        if (!work.Replace(Decompress(kTemporaryFlags))) {
            return 0;
        }
    }
    if (work.Get().GetType() == kDxt1) {
        if (!work.Replace(work.Get().DxtDecode(kTemporaryFlags))) {
            return 0;
        }
    }
    if (request.swizzle == 0 && work.Get().IsSwizzled()) {
        if (!work.Replace(work.Get().Unswizzle(kTemporaryFlags))) {
            return 0;
        }
    }
    if (request.mipmap == 0 && work.Get().GetMipCount() > 0) {
        if (!work.Replace(LevelZero(work.Get()))) {
            return 0;
        }
    }
    // The chain ends at 8888 when DXT1 encoding follows.
    const TexelType chainType = target == kDxt1 ? k8888 : target;
    if (work.Get().GetType() != chainType) {
        // A type no chain starts from cannot be converted.
        if (TypeToIndex(work.Get().GetType()) < 0) {
            return 0;
        }
        // The chain works on linear rows; the last step tiles the result
        // when the destination is tiled.
        if (work.Get().IsSwizzled() && !work.Replace(work.Get().Unswizzle(kTemporaryFlags))) {
            return 0;
        }
        const TextureElement& w = work.Get();
        // An indexed source needs its palette to become direct colour.
        if (TexelTypeHelper::IsIndexed(w.GetType()) && !TexelTypeHelper::IsIndexed(chainType) &&
            (request.clut == nullptr || !*request.clut)) {
            return 0;
        }
        Converter list[kMaxChainLength];
        int count = 0;
        ConvertStruct chain = request;
        chain.type = chainType;
        chain.swizzle = 0;
        w.GetConverterList(context, chain, list, &count);
        if (count < 1 || list[count - 1].outputType != chainType ||
            !work.Replace(w.Convert(context, list, count, kTemporaryFlags))) {
            return 0;
        }
    }
    if (request.mipmap == 1 && work.Get().GetMipCount() == 0 && dst.GetMipCount() > 0) {
        if (!work.Replace(work.Get().Mipmap(dst.GetMipCount(), kTemporaryFlags))) {
            return 0;
        }
    }
    if (target == kDxt1) {
        if (!work.Replace(work.Get().DxtEncode(kDxt1, 100, nullptr, kTemporaryFlags))) {
            return 0;
        }
    }

    // The last step brings the texels into the destination's layout.
    const TextureElement& w = work.Get();
    if (w.GetWidth() != dst.GetWidth() || w.GetHeight() != dst.GetHeight() ||
        w.GetType() != target) {
        return 0;
    }
    if (target != kDxt1 && dst.IsSwizzled() != w.IsSwizzled()) {
        return dst.IsSwizzled() ? w.SwizzleAt(dst) : w.UnswizzleAt(dst);
    }
    const int bytes = std::min(dst.GetDataSize(), w.GetDataSize());
    if (bytes > 0) {
        std::memcpy(dst.GetData(), w.GetData(), static_cast<size_t>(bytes));
    }
    if (target == kDxt1) {
        dst.SetSwizzledFlag(1);
    }
    return 1;
}

TextureElement TextureElement::ConvertType(const ConvertStruct& request, int flags) const {
    CreateStruct create;
    FillCreateStruct(&create);
    create.texelType = request.type;
    create.compressed = 0;
    if (request.swizzle == 0 || request.swizzle == 1) {
        create.swizzled = request.swizzle;
    }
    if (request.mipmap == 1) {
        // Never a negative count in the 4-bit field.
        create.mipCount = std::max(0, LargestMipCount());
    } else if (request.mipmap == 0) {
        create.mipCount = 0;
    }
    if (GetType() == kDxt1) {
        create.width = (create.width + 7) & ~7;
        create.height = (create.height + 7) & ~7;
    }
    TextureElement converted = Create(create, flags);
    if (!converted) {
        return {};
    }
    if (ConvertTypeAt(converted, request) == 0) {
        Destroy(converted);
        return {};
    }
    return converted;
}

}  // namespace KilnShape
