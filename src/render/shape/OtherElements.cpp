/*
 * Implements four element kinds on one pattern. GetCreateSize gives the bytes a block needs,
 * CreateAt lays the header and data out in memory the caller already holds, and FillCreateStruct
 * turns an element back into a request. CloneAt joins these: it describes the source, creates an
 * element from that description at the target, then copies the data if the kind has any. Clip and
 * hot-spot values sit in header words 16 to 28, while the other two kinds keep their content in
 * the data after the header.
 */
#include "render/shape/OtherElements.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/system/mem_util.h"

namespace KilnShape {

namespace {

void SetType(ShapeElement& element, int typeCode) {
    // Keeps the low 20 bits, clears bits 20 to 23 and puts the type in the top byte: type 0x12
    // turns 0x00F34567 into 0x12034567.
    element.SetWord(0, (element.GetWord(0) & 0xFFFFF) | static_cast<uint32_t>(typeCode) << 24);
}

// The extension block starts with "JXGL" and its size, cut to the block.
void WriteJxglTag(const JxglElement& element) {
    unsigned char* data = element.GetData();
    const int size = element.GetDataSize();
    if (data == nullptr || size <= 0) {
        return;
    }
    // Room enough: four letters, at most ten digits and the NUL make 15 bytes.
    char text[24];
    const int length = std::snprintf(text, sizeof text, "JXGL%d", size);
    // The extra byte is the NUL. A size of 100 writes "JXGL100" and its NUL, 8 bytes; a size of 3
    // leaves room for "JXG" alone, with no NUL.
    std::memcpy(data, text, static_cast<size_t>(std::min(length + 1, size)));
}

void CopyBytes(const ShapeElement& from, const ShapeElement& to) {
    if (from.GetData() != nullptr && to.GetData() != nullptr) {
        // The smaller size bounds the copy, so neither the source is read nor the target written
        // past its data.
        MEM_copy(to.GetData(), from.GetData(), std::min(from.GetDataSize(), to.GetDataSize()));
    }
}

}  // namespace

int ClipElement::GetCreateSize(const CreateStruct&) {
    return kLongHeaderBytes;
}

ClipElement ClipElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                  const CreateStruct& request) {
    ClipElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    SetType(element, kTypeClip);
    element.SetWord(16, static_cast<uint32_t>(request.clipWord0));
    element.SetWord(20, static_cast<uint32_t>(request.clipWord1));
    element.SetWord(24, static_cast<uint32_t>(request.clipWord2));
    element.SetWord(28, static_cast<uint32_t>(request.clipWord3));
    // A clip has no data beyond its header, hence the size of 0.
    element.SetData(at + kLongHeaderBytes, 0);
    return element;
}

void ClipElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindClip;
    request->clipWord0 = static_cast<int32_t>(GetWord(16));
    request->clipWord1 = static_cast<int32_t>(GetWord(20));
    request->clipWord2 = static_cast<int32_t>(GetWord(24));
    request->clipWord3 = static_cast<int32_t>(GetWord(28));
}

void ClipElement::CloneAt(ClipElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    ClipElement clone = CreateAt(at.Address(), at.Block(), request);
    // The clone lies in memory the caller supplied, so it must not claim to own it. CloneOwned
    // sets the flag again afterwards, for the block it allocated itself.
    clone.SetOwnedFlag(0);
}

int HotSpotsElement::GetCreateSize(const CreateStruct& request) {
    // Two 32-bit words from the file: their product always fits in 64 bits,
    // four times it may not, so the bound is taken on the product.
    const int64_t cells = int64_t{request.hotSpotWord2} * request.hotSpotWord3;
    // 0 means the request cannot be met, and CreateOwned then returns an empty element. A product
    // of 0 is valid and needs the header alone; 3 by 5 cells need 60 bytes after it.
    if (cells < 0 || cells > (INT32_MAX - kLongHeaderBytes) / 4) {
        return 0;
    }
    return kLongHeaderBytes + static_cast<int>(cells * 4);
}

HotSpotsElement HotSpotsElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                          const CreateStruct& request) {
    HotSpotsElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    SetType(element, kTypeHotSpots);
    element.SetWord(16, static_cast<uint32_t>(request.hotSpotWord0));
    element.SetWord(20, static_cast<uint32_t>(request.hotSpotWord1));
    element.SetWord(24, static_cast<uint32_t>(request.hotSpotWord2));
    element.SetWord(28, static_cast<uint32_t>(request.hotSpotWord3));
    const int size = GetCreateSize(request);
    // When GetCreateSize refuses the request with 0, the subtraction would go negative; the data
    // size becomes 0 instead.
    element.SetData(at + kLongHeaderBytes, std::max(0, size - kLongHeaderBytes));
    return element;
}

void HotSpotsElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindHotSpots;
    request->hotSpotWord0 = static_cast<int32_t>(GetWord(16));
    request->hotSpotWord1 = static_cast<int32_t>(GetWord(20));
    request->hotSpotWord2 = static_cast<int32_t>(GetWord(24));
    request->hotSpotWord3 = static_cast<int32_t>(GetWord(28));
}

void HotSpotsElement::CloneAt(HotSpotsElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    HotSpotsElement clone = CreateAt(at.Address(), at.Block(), request);
    clone.SetOwnedFlag(0);
    clone.SetWord(16, GetWord(16));
    clone.SetWord(20, GetWord(20));
    // CreateAt wrote only the header fields and the data size, so the cells themselves come across
    // here.
    CopyBytes(*this, clone);
}

int JxglElement::GetCreateSize(const CreateStruct& request) {
    return kHeaderBytes + std::max(0, request.jxglSize);
}

JxglElement JxglElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                  const CreateStruct& request) {
    JxglElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    SetType(element, kTypeJxgl);
    // A negative size counts as 0 here as in GetCreateSize, so the data stays within the size
    // reported there.
    element.SetData(at + kHeaderBytes, std::max(0, request.jxglSize));
    WriteJxglTag(element);
    return element;
}

void JxglElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindJxgl;
    request->jxglSize = GetDataSize();
}

void JxglElement::CloneAt(JxglElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    JxglElement clone = CreateAt(at.Address(), at.Block(), request);
    clone.SetOwnedFlag(0);
    CopyBytes(*this, clone);
    // The copy has just replaced the tag CreateAt wrote with the source's bytes, so it is written
    // again with the clone's own size. With 4 bytes or fewer no digit would fit, and the copied
    // bytes stand.
    if (clone.GetDataSize() > 4) {
        WriteJxglTag(clone);
    }
}

int CommentElement::GetCreateSize(const CreateStruct& request) {
    // The request's length leaves out the NUL, which the last 1 adds: a length of 5 takes 6 data
    // bytes.
    return kHeaderBytes + std::max(0, request.commentLength) + 1;
}

CommentElement CommentElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                        const CreateStruct& request) {
    CommentElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    SetType(element, kTypeComment);
    element.SetData(at + kHeaderBytes, std::max(0, request.commentLength) + 1);
    return element;
}

int CommentElement::GetTextLength() const {
    const unsigned char* data = GetData();
    if (data == nullptr) {
        return 0;
    }
    // The search is bounded by the data size because the text may have no NUL.
    const void* nul = std::memchr(data, 0, static_cast<size_t>(std::max(0, GetDataSize())));
    return nul != nullptr ? static_cast<int>(static_cast<const unsigned char*>(nul) - data)
                          : GetDataSize();
}

void CommentElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindComment;
    // Bytes after the NUL are not counted, so a clone drops them: "abc" in 6 data bytes gives
    // length 3 and a clone with 4 data bytes.
    request->commentLength = GetTextLength();
}

void CommentElement::CloneAt(CommentElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    CommentElement clone = CreateAt(at.Address(), at.Block(), request);
    clone.SetOwnedFlag(0);
    CopyBytes(*this, clone);
    // A text from a file may lack its NUL inside the data; the copy has one.
    if (clone.GetData() != nullptr && clone.GetDataSize() > 0) {
        // CreateAt made room for this byte: 6 bytes of text without a NUL give a clone of 7, and
        // index 6 is set here. Where the text had its NUL, this byte already holds it.
        clone.GetData()[clone.GetDataSize() - 1] = 0;
    }
}

}  // namespace KilnShape
