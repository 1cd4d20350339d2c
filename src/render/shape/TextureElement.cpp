/*
 * Lays out, builds, copies and addresses texture elements: a header of packed words, then the
 * bytes of the mip levels. LevelBytes is the shared size rule: GetCreateSize adds it up to reserve
 * storage and LevelStart adds it up again to find a level, so both must round alike. CreateAt
 * writes a header from a request and FillCreateStruct reads one back, and cloning runs the two in
 * turn. Texel access turns coordinates into a bit offset, checks it against the data size and then
 * moves bytes, high byte first; the colour methods build on that.
 */
#include "render/shape/TextureElement.h"

#include <algorithm>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/system/mem_util.h"
#include "render/shape/ClutElement.h"
#include "render/shape/ElementKinds.h"
#include "render/shape/MemObject.h"

namespace KilnShape {

namespace {

constexpr int kMaxSide = 0xFFFF;

int64_t RoundUp(int64_t value, int64_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Bytes of `width` texels of `bits` each, whole bytes.
int64_t RowBytesOf(int64_t width, int bits) {
    return ((width * bits + 7) & ~int64_t{7}) / 8;
}

struct Tile {
    int width;
    int height;
    int bytes;
};

// Tiles of the depths that have a tiled form; {0, 0, 0} for others.
Tile TileOf(int depth) {
    // A 32-bit tile is twice the size of the others because its texels are split over two 32-byte
    // halves; ReadPixel and WritePixel rely on that distance.
    switch (depth) {
        case 4:
            return {8, 8, 32};
        case 8:
            return {8, 4, 32};
        case 16:
            return {4, 4, 32};
        case 32:
            return {4, 4, 64};
        default:
            return {0, 0, 0};
    }
}

bool HasTiles(TexelType type) {
    return TexelTypeHelper::IsSwizzleable(type) && !TexelTypeHelper::IsDxt(type) &&
           !TexelTypeHelper::IsGst(type);
}

int Halve(int side) {
    return side > 1 ? side / 2 : side;
}

}  // namespace

// Sums in 64 bits, because 65535 x 65535 texels of 32 bits pass the range of an int. A side of 0
// or less gives 0.
int64_t TextureElement::LevelBytes(TexelType type, int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    int64_t w = width;
    int64_t h = height;
    if (TexelTypeHelper::IsDxt(type)) {
        w = RoundUp(w, 8);
        h = RoundUp(h, 8);
    } else if (TexelTypeHelper::IsGst(type)) {
        w = RoundUp(w, 32);
        h = RoundUp(h, 16);
    } else if (HasTiles(type)) {
        // Whole tiles are counted whether or not the element is tiled: 9 x 9 texels of 8 bits need
        // 2 x 3 tiles of 32 bytes, 192 in all, against 81 for bare rows.
        const Tile tile = TileOf(DepthOf(type));
        return ((w + tile.width - 1) / tile.width) * ((h + tile.height - 1) / tile.height) *
               tile.bytes;
    }
    return RowBytesOf(w, DepthOf(type)) * h;
}

// Returns 0 when the request cannot be met: a side outside 1 to 65535, or a total past INT32_MAX.
// A request without data skips these checks and gets the header size.
int TextureElement::GetCreateSize(const CreateStruct& request) {
    if (request.textureNoData) {
        return kLongHeaderBytes;
    }
    if (request.width <= 0 || request.height <= 0 || request.width > kMaxSide ||
        request.height > kMaxSide) {
        return 0;
    }
    int w = request.width;
    int h = request.height;
    int64_t total = 0;
    const int levels = std::clamp(request.mipCount, 0, 15) + 1;
    for (int level = 0; level < levels; ++level) {
        if (level > 0) {
            // Offsets count from the start of the data, and the padding goes in front of a level,
            // so the last one carries none. With 8-bit tiles, an 8 x 8 level takes 64 bytes and
            // its 4 x 4 level adds 32 more at offset 64.
            total = RoundUp(total, 32);
        }
        total += LevelBytes(request.texelType, w, h);
        // Further levels would repeat 1 x 1, so storage ends here whatever the mip count;
        // StoredLevels stops at the same level.
        if (w == 1 && h == 1) {
            break;
        }
        w = Halve(w);
        h = Halve(h);
    }
    total += kLongHeaderBytes;
    return total > INT32_MAX ? 0 : static_cast<int>(total);
}

TextureElement TextureElement::CreateAt(unsigned char* at, const BlockExtent& block,
                                        const CreateStruct& request) {
    TextureElement element(ShapeElement(at, block));
    element.CreateBaseAt(request);
    // Word 0 holds the type in bits 24-31 and the mip count in bits 20-23; the low 20 bits are
    // kept as CreateBaseAt left them.
    uint32_t word = element.GetWord(0) & 0xFFFFF;
    word |= static_cast<uint32_t>(request.texelType & 255) << 24;
    word |= static_cast<uint32_t>(std::clamp(request.mipCount, 0, 15)) << 20;
    element.SetWord(0, word);
    element.SetWord(16, static_cast<uint32_t>(request.extraWord0));
    element.SetWord(20, static_cast<uint32_t>(request.extraWord1));
    element.SetWord(24, static_cast<uint32_t>(request.width) & 0xFFFF);
    element.SetWord(28, static_cast<uint32_t>(request.height) & 0xFFFF);
    element.SetFlag(kFlagMipmont, request.mipmont == 1);
    const int depth = DepthOf(request.texelType);
    // A request to tile a depth without a tiled form, such as 24, is dropped without an error.
    // Flags are set for exactly 1; other non-zero values count as off.
    const bool tiled = depth == 4 || depth == 8 || depth == 16 || depth == 32;
    element.SetFlag(kFlagSwizzled, tiled && request.swizzled == 1);
    element.SetFlag(kFlagUser0 + 0, request.userFlag0 == 1);
    element.SetFlag(kFlagUser0 + 1, request.userFlag1 == 1);
    element.SetFlag(kFlagUser0 + 2, request.userFlag2 == 1);
    element.SetFlag(kFlagUser0 + 3, request.userFlag3 == 1);
    element.SetFlag(kFlagUser0 + 4, request.userFlag4 == 1);
    element.SetFlag(kFlagUser5, request.userFlag5 == 1);
    element.SetFlag(kFlagUser6, request.userFlag6 == 1);
    const int size = GetCreateSize(request);
    // False for a header-only request and for a refused size of 0, so no data is attached then.
    if (size > kLongHeaderBytes) {
        element.SetData(at + kLongHeaderBytes, size - kLongHeaderBytes);
    }
    return element;
}

TextureElement TextureElement::Create(const CreateStruct& request, int flags) {
    return CreateOwned<TextureElement>(request, flags, "cr_tex", "shpcreate", 539);
}

void TextureElement::FillCreateStruct(CreateStruct* request) const {
    FillBaseCreateStruct(request);
    request->elementMask |= kKindTexture;
    request->texelType = GetType();
    request->width = GetWidth();
    request->height = GetHeight();
    request->extraWord0 = static_cast<int32_t>(GetWord(16));
    request->extraWord1 = static_cast<int32_t>(GetWord(20));
    request->mipCount = GetMipCount();
    request->swizzled = IsSwizzled() ? 1 : 0;
    request->mipmont = HasFlag(kFlagMipmont) ? 1 : 0;
    request->userFlag0 = HasFlag(kFlagUser0 + 0) ? 1 : 0;
    request->userFlag1 = HasFlag(kFlagUser0 + 1) ? 1 : 0;
    request->userFlag2 = HasFlag(kFlagUser0 + 2) ? 1 : 0;
    request->userFlag3 = HasFlag(kFlagUser0 + 3) ? 1 : 0;
    request->userFlag4 = HasFlag(kFlagUser0 + 4) ? 1 : 0;
    request->userFlag5 = HasFlag(kFlagUser5) ? 1 : 0;
    request->userFlag6 = HasFlag(kFlagUser6) ? 1 : 0;
}

// The caller provides the room at `at`. The copy's size follows from this element's fields,
// through CreateAt, and not from its data size.
void TextureElement::CloneAt(TextureElement at) const {
    CreateStruct request;
    FillCreateStruct(&request);
    TextureElement clone = CreateAt(at.Address(), at.Block(), request);
    clone.SetOwnedFlag(0);
    unsigned char* to = clone.GetData();
    const unsigned char* from = GetData();
    if (to != nullptr && from != nullptr) {
        // A source from a file may claim fewer or more bytes than its fields
        // call for: copy only what both hold.
        MEM_copy(to, from, std::min(GetDataSize(), clone.GetDataSize()));
    }
}

TextureElement TextureElement::Clone(int flags) const {
    return CloneOwned(*this, flags, "c_tex", "shpclone", 60);
}

int TextureElement::LevelWidth(int level) const {
    // Levels past 15 do not fit the 4-bit mip count and give 0. Width 20 gives 2 at level 3 and 1
    // at level 5. A width of 0 also comes out as 1, so StoredLevels tests the sides itself.
    return level >= 0 && level < 16 ? std::max(1, GetWidth() >> level) : 0;
}

int TextureElement::LevelHeight(int level) const {
    return level >= 0 && level < 16 ? std::max(1, GetHeight() >> level) : 0;
}

int64_t TextureElement::LevelStart(int level) const {
    int64_t start = 0;
    // Rounds after each level where GetCreateSize rounds before the next one, which gives the same
    // starts.
    for (int l = 0; l < level && l < 16; ++l) {
        start += LevelBytes(GetType(), LevelWidth(l), LevelHeight(l));
        start = RoundUp(start, 32);
    }
    return start;
}

int TextureElement::StoredLevels() const {
    if (GetWidth() == 0 || GetHeight() == 0) {
        return 0;
    }
    for (int level = 0; level < GetMipCount(); ++level) {
        if (LevelWidth(level) == 1 && LevelHeight(level) == 1) {
            return level + 1;
        }
    }
    return GetMipCount() + 1;
}

bool TextureElement::HoldsLevels() const {
    // A texture with a zero side has no levels, so `last` is -1 and the answer is false.
    const int last = StoredLevels() - 1;
    if (last < 0 || GetData() == nullptr) {
        return false;
    }
    const int64_t end =
        LevelStart(last) + LevelBytes(GetType(), LevelWidth(last), LevelHeight(last));
    return end <= GetDataSize();
}

int TextureElement::GetRowBytes(int level) const {
    if (level < 0 || level >= 16) {
        return 0;
    }
    return static_cast<int>(RowBytesOf(GetWidth() >> level, GetDepth()));
}

int64_t TextureElement::GetPixelOffset(int x, int y, int level) const {
    // Works in bits, since a 4-bit texel can start in the middle of a byte. The coordinates are
    // not checked here.
    const int64_t levelBits = LevelStart(level) * 8;
    const int w = LevelWidth(level);
    const int h = LevelHeight(level);
    if (TexelTypeHelper::IsDxt(GetType())) {
        // DXT1 data is addressed by 4 x 4 blocks of 64 bits, in rows.
        const int64_t blocksAcross = RoundUp(w, 8) / 4;
        return int64_t{y / 4} * blocksAcross * 64 + int64_t{x / 4} * 64 + levelBits;
    }
    const int bits = GetDepth();
    if (IsSwizzled()) {
        return GetSwizzledPixelOffset(x, y, w, h, bits) + levelBits;
    }
    // In a 4-bit row 5 texels wide, which takes 3 bytes, texel (3, 2) is at 2 x 24 + 12 = 60 bits:
    // byte 7, and since 60 & 4 is set, its low nibble.
    return int64_t{y} * RowBytesOf(w, bits) * 8 + int64_t{x} * bits + levelBits;
}

unsigned char* TextureElement::GetPixelAdr(int x, int y, int level) const {
    unsigned char* data = GetData();
    if (data == nullptr) {
        return nullptr;
    }
    const int64_t byte = GetPixelOffset(x, y, level) / 8;
    if (byte < 0 || byte > GetDataSize()) {
        return nullptr;
    }
    return data + byte;
}

unsigned int TextureElement::ReadPixel(int x, int y, int level) const {
    if (level < 0 || level > GetMipCount() || x < 0 || y < 0 || x >= LevelWidth(level) ||
        y >= LevelHeight(level)) {
        return 0;
    }
    const unsigned char* data = GetData();
    if (data == nullptr) {
        return 0;
    }
    const int64_t offset = GetPixelOffset(x, y, level);
    const int64_t byte = offset / 8;
    const int depth = GetDepth();
    const bool splitTile = depth == 32 && IsSwizzled();
    // The split 32-bit texel ends 34 bytes on: two bytes here and two at +32. Depth 4 divides to 0
    // and is raised to the 1 byte it touches.
    const int64_t needed = splitTile ? 34 : std::max(1, depth / 8);
    // The texel must lie inside the element's data, whatever its fields say.
    if (byte < 0 || needed > GetDataSize() - byte) {
        return 0;
    }
    const unsigned char* p = data + byte;
    switch (depth) {
        case 4:
            return (offset & 4) == 0 ? p[0] >> 4 : p[0] & 15u;
        case 8:
            return p[0];
        case 16:
            return JX::Endian::big_get(p, 2);
        case 24:
            return JX::Endian::big_get(p, 3);
        case 32:
            if (splitTile) {
                return JX::Endian::big_get(p, 2) << 16 | JX::Endian::big_get(p + 32, 2);
            }
            return JX::Endian::big_get(p, 4);
        default:
            return 0;
    }
}

int TextureElement::WritePixel(int x, int y, int level, unsigned int value) {
    const int depth = GetDepth();
    // Tested before the coordinates, so a result of 0 depends on the depth alone, and the
    // `default` below can only mean 32 bits.
    if (depth != 4 && depth != 8 && depth != 16 && depth != 24 && depth != 32) {
        return 0;
    }
    if (level < 0 || level > GetMipCount() || x < 0 || y < 0 || x >= LevelWidth(level) ||
        y >= LevelHeight(level)) {
        return 1;
    }
    unsigned char* data = GetData();
    if (data == nullptr) {
        return 1;
    }
    const int64_t offset = GetPixelOffset(x, y, level);
    const int64_t byte = offset / 8;
    const bool splitTile = depth == 32 && IsSwizzled();
    const int64_t needed = splitTile ? 34 : std::max(1, depth / 8);
    if (byte < 0 || needed > GetDataSize() - byte) {
        return 1;
    }
    unsigned char* p = data + byte;
    // The value is masked to the texel's width, so a stray high bit cannot
    // reach the neighbouring nibble or texel.
    switch (depth) {
        case 4:
            p[0] = (offset & 4) == 0 ? static_cast<unsigned char>((p[0] & 0x0F) | (value & 15) << 4)
                                     : static_cast<unsigned char>((p[0] & 0xF0) | (value & 15));
            break;
        case 8:
            p[0] = static_cast<unsigned char>(value);
            break;
        case 16:
            JX::Endian::big_put(p, value & 0xFFFF, 2);
            break;
        case 24:
            JX::Endian::big_put(p, value & 0xFFFFFF, 3);
            break;
        default:
            // Tiled 8888 keeps alpha and red in one half of the tile and
            // green and blue 32 bytes on.
            if (splitTile) {
                JX::Endian::big_put(p, value >> 16, 2);
                JX::Endian::big_put(p + 32, value & 0xFFFF, 2);
            } else {
                JX::Endian::big_put(p, value, 4);
            }
            break;
    }
    return 1;
}

ARGB TextureElement::ReadARGBPixel(int x, int y, int level, const ClutElement* clut) const {
    const unsigned int v = ReadPixel(x, y, level);
    ARGB colour;
    if (TexelTypeHelper::IsIndexed(GetType()) && clut != nullptr && *clut) {
        const TextureElement palette(*clut);
        // The texel is the column to read in the palette's row 0. Passing a null palette on keeps
        // the recursion to one step, and an index past the palette's width reads as a texel of 0.
        return palette.ReadARGBPixel(static_cast<int>(v & 0xFFFF), 0, 0, nullptr);
    }
    colour.FromTexel(v, GetType(), nullptr, 0);
    return colour;
}

unsigned int TextureElement::GetTexel(const ARGB& colour, const ClutElement* clut) const {
    if (clut != nullptr && *clut && clut->GetData() != nullptr) {
        const int depth = DepthOf(clut->GetClutType());
        // A palette that claims 256 entries of 16 bits over 256 data bytes is used up to entry
        // count 128. The floor of 1 on the depth avoids a division by zero.
        const int count = std::min(clut->GetCount(), clut->GetDataSize() * 8 / std::max(depth, 1));
        return colour.GetTexel(GetType(), clut->GetData(), count, clut->GetClutType());
    }
    return colour.GetTexel(GetType(), nullptr, 0, 0);
}

int TextureElement::Clear() {
    if (unsigned char* data = GetData()) {
        // The header keeps its type, sides and flags. An element without data still answers 1.
        MEM_fill(data, 0, GetDataSize());
    }
    return 1;
}

}  // namespace KilnShape
