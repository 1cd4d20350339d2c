#pragma once

// One element of a shape: a 16-byte big-endian header (type, mip count and
// flags; next element; data offset; data size) in a block of memory, linked
// to the next element by an offset from its own first byte. Elements are
// handles over those bytes: the header is read and written through byte-order
// accessors, never by laying a struct over it.
//
// Every handle knows the block its chain lies in. A walk never leaves it: a
// next offset that does not move forward, or an element or its data that
// does not lie wholly inside the block, ends the chain. Blocks this library
// allocates are walked the same way, so a damaged chain from a file and one
// built here are handled alike.

#include <cstdint>

#include "render/shape/CreateStruct.h"

namespace KilnShape {

// The memory a chain lies in.
struct BlockExtent {
    unsigned char* begin = nullptr;
    unsigned char* end = nullptr;
    // True when this library allocated the block, its first byte being the
    // allocation.
    bool allocated = false;
};

// A new block of `size` bytes from the library's allocator (32-byte
// aligned); an empty extent for a size of 0 or less or when memory is out.
BlockExtent AllocShapeBlock(const char* name, int size, int flags, const char* file, int line);

enum ElementFlagBit : int {
    kFlagCreated = 0,
    kFlagCompressed = 1,
    kFlagOwned = 2,
    kFlagDataOwned = 3,
    kFlagUser0 = 8,
    kFlagUser5 = 13,
    kFlagSwizzled = 14,
    kFlagUser6 = 15,
    kFlagMipmont = 16,
};

enum ElementTypeCode : int {
    kTypeJxgl = 105,
    kTypeComment = 111,
    kTypeClip = 122,
    kTypeHotSpots = 124,
    kTypeNoSize = 129,
};

constexpr int kHeaderBytes = 16;
constexpr int kLongHeaderBytes = 32;

class ShapeElement {
public:
    ShapeElement() = default;
    ShapeElement(unsigned char* at, const BlockExtent& block) : mAt(at), mBlock(block) {}

    explicit operator bool() const { return mAt != nullptr; }
    unsigned char* Address() const { return mAt; }
    const BlockExtent& Block() const { return mBlock; }

    uint32_t GetWord(int offset) const;
    void SetWord(int offset, uint32_t value);

    int GetTypeCode() const { return static_cast<int>(GetWord(0) >> 24); }
    int GetMipCount() const { return static_cast<int>(GetWord(0) >> 20 & 15); }
    uint32_t GetFlags() const { return GetWord(0) & 0xFFFFF; }
    bool HasFlag(int bit) const { return (GetWord(0) >> bit & 1) != 0; }
    void SetFlag(int bit, bool on);

    // The next element, or null at the end of the chain or where the chain
    // leaves its block.
    ShapeElement GetNext() const;
    // Stores next - this (0 for none); refuses, with a debug report, a next
    // element outside the block or a distance that does not fit 32 bits.
    bool SetNext(const ShapeElement& next);
    unsigned char* GetData() const;
    // The bytes of data the element holds: none when its data offset is 0,
    // whatever its size word says (an element from a file may claim a size
    // for data it does not have, and clones are sized from this).
    int GetDataSize() const { return GetWord(8) != 0 ? static_cast<int>(GetWord(12)) : 0; }
    // Stores p - this and the size (0 and 0 for null); the same refusals.
    bool SetData(unsigned char* data, int size);

    int GetElementType() const;
    int GetSize() const;
    void SetOwnedFlag(int owned) { SetFlag(kFlagOwned, owned == 1); }

    // The base part of describing an element: owned, data owned, compressed.
    void FillBaseCreateStruct(CreateStruct* request) const;
    // The element's kind added to the mask and its fields copied in.
    void FillCreateStruct(CreateStruct* request) const;
    // The flag bits every element takes from a request.
    void CreateBaseAt(const CreateStruct& request);

    // Frees the chain from its end. Only a block this library allocated is
    // freed, through its first element; elements inside a file image or a
    // shape block stay where they are. Returns 1.
    static int Destroy(ShapeElement element);

    // True when an element of its kind lies wholly inside the block, data
    // included.
    static bool IsSound(const unsigned char* at, const BlockExtent& block);

protected:
    unsigned char* mAt = nullptr;
    BlockExtent mBlock;
};

// The kind of a type code.
int ElementKindOf(int typeCode);
// The header bytes of a kind (32 for texture, palette, clip and hot spots).
int HeaderBytesOf(int kind);

}  // namespace KilnShape
