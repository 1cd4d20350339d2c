/*
 * Reads, writes, links and frees shape elements kept as big-endian words inside a bounded block.
 * Next and data offsets count from the element's own first byte, so they are turned into 64-bit
 * positions from the block start and range-checked before a pointer is formed. Reading takes a bad
 * offset as the end of the chain or as no data; writing refuses and reports it, leaving the header
 * as it was. When an element is built, CreateBaseAt comes before the type code, SetNext and
 * SetData, because it zeroes all four header words.
 */
#include "render/shape/ShapeElement.h"

#include <cstdio>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/ElementKinds.h"
#include "render/shape/MemObject.h"

namespace KilnShape {

namespace {

// A position relative to the block start, computed without forming a pointer
// outside the block.
int64_t BlockOffset(const unsigned char* at, const BlockExtent& block) {
    return static_cast<int64_t>(at - block.begin);
}

int64_t BlockSize(const BlockExtent& block) {
    return static_cast<int64_t>(block.end - block.begin);
}

bool RangeInside(int64_t start, int64_t length, const BlockExtent& block) {
    // Comparing length with size - start, once start is known to be at most size, avoids a sum
    // that could overflow. In a 64-byte block, start 48 with length 16 passes and length 17 fails.
    const int64_t size = BlockSize(block);
    return start >= 0 && length >= 0 && start <= size && length <= size - start;
}

void ReportRefusedLink(const char* what) {
    std::fprintf(stderr, "shape: refused to store a %s outside the shape's block\n", what);
}

}  // namespace

BlockExtent AllocShapeBlock(const char* name, int size, int flags, const char* file, int line) {
    if (size <= 0) {
        return {};
    }
    auto* block =
        static_cast<unsigned char*>(MemObject::sAlloc(name, size, 32, 32, flags, file, line));
    if (block == nullptr) {
        return {};
    }
    return {block, block + size, true};
}

CreateStruct::CreateStruct(int width, int height, int depth, int mipCount)
    : elementMask(kKindTexture),
      texelType(TexelTypeHelper::DepthToTextureType(depth)),
      width(width),
      height(height),
      mipCount(mipCount) {
    // DepthToTextureType gives 24 for 4 bits and 25 for 8, so those depths also request a palette,
    // of 1 << 4 = 16 or 1 << 8 = 256 entries.
    if (texelType == 24 || texelType == 25 || TexelTypeHelper::IsGst(texelType)) {
        elementMask |= kKindClut;
        clutType = 51;
        clutCount = depth >= 32 ? 0 : 1 << depth;
    }
}

// The order of the tests matters, because the depth table also covers codes that mean something
// else here: 122 (clip) and 129 (no size) would pass as textures without the switch, and palette
// codes 48-51 without the IsClutType test.
int ElementKindOf(int typeCode) {
    switch (typeCode) {
        case kTypeJxgl:
            return kKindJxgl;
        case kTypeComment:
            return kKindComment;
        case kTypeClip:
            return kKindClip;
        case kTypeHotSpots:
            return kKindHotSpots;
        case kTypeNoSize:
            return kKindNoSize;
        default:
            break;
    }
    if (TexelTypeHelper::IsClutType(typeCode)) {
        return kKindClut;
    }
    return DepthOf(typeCode) != 0 ? kKindTexture : kKindUnknown;
}

int HeaderBytesOf(int kind) {
    switch (kind) {
        case kKindTexture:
        case kKindClut:
        case kKindClip:
        case kKindHotSpots:
            return kLongHeaderBytes;
        default:
            // Unknown kinds count as 16 bytes, so IsSound can accept them and a walk can pass over
            // them.
            return kHeaderBytes;
    }
}

uint32_t ShapeElement::GetWord(int offset) const {
    return JX::Endian::big_get(mAt + offset, 4);
}

void ShapeElement::SetWord(int offset, uint32_t value) {
    JX::Endian::big_put(mAt + offset, value, 4);
}

void ShapeElement::SetFlag(int bit, bool on) {
    // The whole word is rewritten so that the type, mip count and other flags survive; bits from
    // 20 up are not flags.
    const uint32_t mask = uint32_t{1} << bit;
    const uint32_t word = GetWord(0);
    SetWord(0, on ? (word | mask) : (word & ~mask));
}

bool ShapeElement::IsSound(const unsigned char* at, const BlockExtent& block) {
    const int64_t start = BlockOffset(at, block);
    if (!RangeInside(start, kHeaderBytes, block)) {
        return false;
    }
    const uint32_t word0 = JX::Endian::big_get(at, 4);
    const int kind = ElementKindOf(static_cast<int>(word0 >> 24));
    // The type byte may be read only after the 16-byte check; a kind with a 32-byte header then
    // needs this longer one.
    if (!RangeInside(start, HeaderBytesOf(kind), block)) {
        return false;
    }
    const auto dataOffset = static_cast<int32_t>(JX::Endian::big_get(at + 8, 4));
    const auto dataSize = static_cast<int32_t>(JX::Endian::big_get(at + 12, 4));
    if (dataSize < 0) {
        return false;
    }
    if (dataOffset == 0) {
        return true;
    }
    // The offset is signed, so data may lie before its element. An element at 32 with offset 32
    // and size 192 just fits a 256-byte block: 64 + 192 = 256.
    return RangeInside(start + dataOffset, dataSize, block);
}

ShapeElement ShapeElement::GetNext() const {
    if (mAt == nullptr) {
        return {};
    }
    const auto offset = static_cast<int32_t>(GetWord(4));
    // Only a forward link is followed, so no walk can loop.
    if (offset <= 0) {
        return {};
    }
    const int64_t start = BlockOffset(mAt, mBlock) + offset;
    // This check comes before IsSound because the pointer passed to it must already lie inside the
    // block.
    if (!RangeInside(start, kHeaderBytes, mBlock)) {
        return {};
    }
    unsigned char* next = mBlock.begin + start;
    if (!IsSound(next, mBlock)) {
        return {};
    }
    return ShapeElement(next, mBlock);
}

bool ShapeElement::SetNext(const ShapeElement& next) {
    if (!next) {
        SetWord(4, 0);
        return true;
    }
    const int64_t distance = next.mAt - mAt;
    // A refusal keeps the old link. Links should run towards higher addresses, since GetNext takes
    // a distance of 0 or less as the end.
    if (distance < INT32_MIN || distance > INT32_MAX ||
        !RangeInside(BlockOffset(next.mAt, mBlock), kHeaderBytes, mBlock)) {
        ReportRefusedLink("next element");
        return false;
    }
    SetWord(4, static_cast<uint32_t>(static_cast<int32_t>(distance)));
    return true;
}

unsigned char* ShapeElement::GetData() const {
    const auto offset = static_cast<int32_t>(GetWord(8));
    if (offset == 0) {
        return nullptr;
    }
    const int64_t start = BlockOffset(mAt, mBlock) + offset;
    if (!RangeInside(start, GetDataSize(), mBlock)) {
        return nullptr;
    }
    return mBlock.begin + start;
}

bool ShapeElement::SetData(unsigned char* data, int size) {
    if (data == nullptr) {
        SetWord(8, 0);
        SetWord(12, 0);
        return true;
    }
    const int64_t distance = data - mAt;
    // The data must already lie in this element's block; a negative size is refused by
    // RangeInside.
    if (distance < INT32_MIN || distance > INT32_MAX ||
        !RangeInside(BlockOffset(data, mBlock), size, mBlock)) {
        ReportRefusedLink("data block");
        return false;
    }
    SetWord(8, static_cast<uint32_t>(static_cast<int32_t>(distance)));
    SetWord(12, static_cast<uint32_t>(size));
    return true;
}

int ShapeElement::GetElementType() const {
    return ElementKindOf(GetTypeCode());
}

int ShapeElement::GetSize() const {
    // The header sizes must agree with HeaderBytesOf: 100 data bytes make 132 for a clip and 116
    // for a comment.
    switch (GetElementType()) {
        case kKindTexture:
        case kKindClut:
        case kKindClip:
        case kKindHotSpots:
            return kLongHeaderBytes + GetDataSize();
        case kKindComment:
        case kKindJxgl:
            return kHeaderBytes + GetDataSize();
        default:
            return 0;
    }
}

void ShapeElement::FillBaseCreateStruct(CreateStruct* request) const {
    request->owned = HasFlag(kFlagOwned) ? 1 : 0;
    request->dataOwned = HasFlag(kFlagDataOwned) ? 1 : 0;
    request->compressed = HasFlag(kFlagCompressed) ? 1 : 0;
}

void ShapeElement::FillCreateStruct(CreateStruct* request) const {
    if (const ElementKindOps* ops = OpsOfKind(GetElementType())) {
        ops->fill(*this, request);
    }
}

void ShapeElement::CreateBaseAt(const CreateStruct& request) {
    // Fresh memory holds anything; a cleared word keeps created shapes the
    // same from run to run.
    SetWord(0, 0);
    SetFlag(kFlagCreated, true);
    SetFlag(kFlagOwned, request.owned != 0);
    SetFlag(kFlagDataOwned, request.dataOwned == 1);
    SetFlag(kFlagCompressed, request.compressed == 1);
    SetWord(4, 0);
    SetWord(8, 0);
    SetWord(12, 0);
}

int ShapeElement::Destroy(ShapeElement element) {
    if (!element || !IsSound(element.mAt, element.mBlock)) {
        return 1;
    }
    // Handles are gathered before anything is freed, since GetNext reads headers inside the block.
    std::vector<ShapeElement> chain;
    for (ShapeElement e = element; e; e = e.GetNext()) {
        chain.push_back(e);
    }
    // Data always lies inside the element's own block here, so the data-owned
    // bit frees nothing by itself: freeing it would free the inside of a
    // block. Likewise an owned element is freed only when it is the block
    // this library allocated.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // The first element comes last in this reverse walk: freeing it releases the block holding
        // the later headers, which HasFlag must have read by then.
        if (it->HasFlag(kFlagOwned) && it->mBlock.allocated && it->mAt == it->mBlock.begin) {
            MemObject::sFree(it->mAt);
        }
    }
    return 1;
}

}  // namespace KilnShape
