/*
 * Builds, copies and unswizzles palette elements, each a header followed by its entries. CreateAt
 * lays an element out from a CreateStruct and takes the size of its data from GetCreateSize.
 * FillCreateStruct turns an existing element back into such a request, which is how cloning and
 * unswizzling make their targets. UnswizzleAt checks depth and sizes before Unswizzle32 rearranges
 * the entries.
 */
#include "render/shape/ClutElement.h"

#include <algorithm>

#include "core/files/ByteOrder.h"
#include "core/system/mem_util.h"
#include "render/shape/ElementKinds.h"
#include "render/shape/MemObject.h"

namespace KilnShape {

namespace {

// Type 25 ignores clutCount, and type 24 uses it only when it is not 0. Otherwise the texture
// depth decides: 16 entries for 4 bits, 256 for 8, none for other depths.
int EntryCount(const CreateStruct& request) {
    const int textureDepth = DepthOf(request.texelType);
    if (request.texelType == 25 || (request.texelType == 24 && request.clutCount == 0)) {
        return textureDepth == 4 ? 16 : textureDepth == 8 ? 256 : 0;
    }
    return request.clutCount;
}

}  // namespace

int ClutElement::GetCreateSize(const CreateStruct& request) {
    if (request.clutNoData) {
        return kLongHeaderBytes;
    }
    // The count is held to the 16 bits GetCount reads back, and a negative one becomes 0. 256
    // entries of 32 bits add 1024 bytes to the header.
    const int count = std::clamp(EntryCount(request), 0, 0xFFFF);
    return kLongHeaderBytes + count * DepthOf(request.clutType) / 8;
}

ClutElement ClutElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                  const CreateStruct& request) {
    ClutElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    // Only the low 20 bits of the word survive; the type code then goes into the top byte.
    uint32_t word = element.GetWord(0) & 0xFFFFF;
    word |= static_cast<uint32_t>(request.clutType & 255) << 24;
    element.SetWord(0, word);
    element.SetFlag(kFlagSwizzled, request.clutSwizzled == 1);
    element.SetFlag(kFlagMipmont, false);
    element.SetWord(16, 0);
    element.SetWord(20, 0);
    element.SetWord(24, static_cast<uint32_t>(request.clutCount) & 0xFFFF);
    element.SetWord(28, 1);
    const int size = GetCreateSize(request);
    if (size > kLongHeaderBytes) {
        element.SetData(at + kLongHeaderBytes, size - kLongHeaderBytes);
    }
    return element;
}

ClutElement ClutElement::Create(const CreateStruct& request, int flags) {
    return CreateOwned<ClutElement>(request, flags, "Created Clut Element", "shpcreate", 582);
}

void ClutElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindClut;
    request->clutType = GetClutType();
    request->clutCount = GetCount();
    request->clutSwizzled = IsSwizzled() ? 1 : 0;
}

void ClutElement::CloneAt(ClutElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    ClutElement clone = CreateAt(at.Address(), at.Block(), request);
    clone.SetOwnedFlag(0);
    if (clone.GetData() != nullptr && GetData() != nullptr) {
        // The clone's room follows from the request, not from the source's data size, so the copy
        // stops at the smaller of the two.
        MEM_copy(clone.GetData(), GetData(), std::min(GetDataSize(), clone.GetDataSize()));
    }
}

ClutElement ClutElement::Clone(int flags) const {
    return CloneOwned(*this, flags, "cl_clut", "shpclone", 111);
}

int ClutElement::Unswizzle32(void* dst, const void* src, int count) {
    if (dst == nullptr || src == nullptr || count < 1) {
        return 0;
    }
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    // The source holds the upper 16 bits of all entries first and, from the next multiple of 32
    // bytes, the lower 16 bits. For 17 entries, 34 bytes round up to 64. The buffers must not
    // overlap: writing entry 0 would cover the upper half of entry 1 before it is read.
    const int greenBlue = (count * 2 + 31) / 32 * 32;
    for (int i = 0; i < count; ++i) {
        const uint32_t high = JX::Endian::big_get(in + i * 2, 2);
        const uint32_t low = JX::Endian::big_get(in + greenBlue + i * 2, 2);
        JX::Endian::big_put(out + i * 4, high << 16 | low, 4);
    }
    return 0;
}

int ClutElement::Unswizzle16(void*, const void*, int) {
    return 0;
}

int ClutElement::UnswizzleAt(ClutElement dst) const {
    if (!IsSwizzled()) {
        if (GetData() == nullptr || dst.GetData() == nullptr) {
            return 0;
        }
        MEM_copy(dst.GetData(), GetData(), std::min(GetDataSize(), dst.GetDataSize()));
        return 1;
    }
    // A swizzled 16-bit palette has no unswizzler: its layout is not laid
    // down, and handing out storage that was never written would pass
    // garbage off as a palette.
    if (DepthOf(GetClutType()) != 32) {
        return 0;
    }
    const int count = GetCount();
    // Counts the source bytes up to the last lower half: 17 entries need 64 + 34 = 98, against 68
    // written.
    const int64_t needed = (int64_t{count} * 2 + 31) / 32 * 32 + int64_t{count} * 2;
    if (GetData() == nullptr || dst.GetData() == nullptr || needed > GetDataSize() ||
        int64_t{count} * 4 > dst.GetDataSize()) {
        return 0;
    }
    Unswizzle32(dst.GetData(), GetData(), count);
    dst.SetFlag(kFlagSwizzled, false);
    return 1;
}

ClutElement ClutElement::Unswizzle(int flags) const {
    CreateStruct request;
    FillCreateStruct(&request);
    request.clutSwizzled = 0;
    ClutElement linear = Create(request, flags);
    if (!linear) {
        return {};
    }
    if (UnswizzleAt(linear) == 0) {
        // A refused unswizzle gives the new element back, so the caller receives either a filled
        // palette or an empty element.
        Destroy(linear);
        return {};
    }
    return linear;
}

}  // namespace KilnShape
