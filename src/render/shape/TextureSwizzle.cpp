// The console's tiled texel order: a level is cut into tiles of 32 bytes (64
// for 32-bit texels, split into an alpha-red half and a green-blue half),
// tiles in rows, texels of a tile in rows. Whole-level swizzlers move the
// bytes of a linear level into that order and back; bytes of partial tiles
// outside the level are neither read nor written.

#include <algorithm>
#include <cstring>

#include "core/system/mem_util.h"
#include "render/shape/MemObject.h"
#include "render/shape/TextureElement.h"

namespace KilnShape {

namespace {

// Rounds up to whole bytes, so an odd 4-bit width keeps its last nibble: 5 texels are 20 bits,
// which take 3 bytes.
int64_t LinearRowBytes(int w, int bits) {
    return (int64_t{w} * bits + 7) / 8;
}

// The tiled position of byte b of linear row y, for each depth.
int64_t TiledByte4(int64_t b, int y, int w) {
    // A tile is 8 by 8 texels, 4 bytes to a row. For b 5, y 9 and w 16 the level is 2 tiles
    // across, so this is tile 1 + 1 * 2 = 3, and the position is 96 + 4 + 1 = 101.
    return ((b >> 2) + int64_t{y >> 3} * ((w + 7) >> 3)) * 32 + (y & 7) * 4 + (b & 3);
}
int64_t TiledByte8(int64_t b, int y, int w) {
    // A tile is 8 texels by 4 rows, 8 bytes to a row. The width is rounded up to whole tiles, so a
    // partial tile still takes its full 32 bytes.
    return ((b >> 3) + int64_t{y >> 2} * ((w + 7) >> 3)) * 32 + (y & 3) * 8 + (b & 7);
}
int64_t TiledByte16(int64_t b, int y, int w) {
    // A tile row is 8 bytes as for 8-bit texels, but only 4 texels, so the tiles across are
    // counted by fours. For b 10, y 5 and w 10 there are 3 across, giving tile 1 + 3 = 4 and
    // position 128 + 8 + 2 = 138.
    return ((b >> 3) + int64_t{y >> 2} * ((w + 3) >> 2)) * 32 + (y & 3) * 8 + (b & 7);
}
using TiledByteFunction = int64_t (*)(int64_t, int, int);

enum class Direction { kToTiles, kFromTiles };

// The linear side is always packed at `rowBytes` a row and the other side is addressed through
// `tiled`. The buffers must not overlap: writes would destroy bytes still to be read. Null or
// empty input moves nothing and still returns 1.
int MoveLevel(void* dst, const void* src, int w, int h, int bits, TiledByteFunction tiled,
              Direction direction) {
    if (dst == nullptr || src == nullptr || w <= 0 || h <= 0) {
        return 1;
    }
    auto* out = static_cast<unsigned char*>(dst);
    const auto* in = static_cast<const unsigned char*>(src);
    const int64_t rowBytes = LinearRowBytes(w, bits);
    // Bytes that stay together in a tile row: whole runs are moved at once,
    // the bytes of a partial run one by one.
    const int64_t run = bits == 4 ? 4 : 8;
    for (int y = 0; y < h; ++y) {
        const int64_t rowStart = int64_t{y} * rowBytes;
        int64_t b = 0;
        // `b` is a multiple of the run here, so a run never crosses a tile edge and one position
        // covers it. An 8-bit row of 10 moves bytes 0 to 7 together, then 8 and 9 singly; a second
        // full run would reach into the next linear row.
        for (; b + run <= rowBytes; b += run) {
            const int64_t tile = tiled(b, y, w);
            if (direction == Direction::kToTiles) {
                std::memcpy(out + tile, in + rowStart + b, static_cast<size_t>(run));
            } else {
                std::memcpy(out + rowStart + b, in + tile, static_cast<size_t>(run));
            }
        }
        for (; b < rowBytes; ++b) {
            const int64_t tile = tiled(b, y, w);
            if (direction == Direction::kToTiles) {
                out[tile] = in[rowStart + b];
            } else {
                out[rowStart + b] = in[tile];
            }
        }
    }
    return 1;
}

}  // namespace

// A byte offset, whereas GetSwizzledPixelOffset counts in bits. For x 5, y 6 and w 8 it is 2 + 16
// + 3 * 32 = 114, and the other gives 912.
int GC_swizzleGetPixelOffset16(int x, int y, int w) {
    return (x & 3) * 2 + (y & 3) * 8 + ((x >> 2) + (y >> 2) * ((w + 3) >> 2)) * 32;
}

// The result is in bits so that a 4-bit texel can be addressed inside its byte. The height plays
// no part, and an unknown depth gives 0, the same as the first texel.
int64_t TextureElement::GetSwizzledPixelOffset(int x, int y, int w, int /*h*/, int bits) {
    int64_t byte = 0;
    switch (bits) {
        case 4:
            byte = ((x & 7) >> 1) + (y & 7) * 4 +
                   (int64_t{x >> 3} + int64_t{y >> 3} * ((w + 7) >> 3)) * 32;
            // An odd x lies 4 bits further in the same byte: x 3 on row 0 is byte 1, so 8 + 4 =
            // 12.
            return byte * 8 + ((x & 1) ? 4 : 0);
        case 8:
            byte =
                (x & 7) + (y & 3) * 8 + (int64_t{x >> 3} + int64_t{y >> 2} * ((w + 7) >> 3)) * 32;
            return byte * 8;
        case 15:
        case 16:
            byte = (x & 3) * 2 + (y & 3) * 8 +
                   (int64_t{x >> 2} + int64_t{y >> 2} * ((w + 3) >> 2)) * 32;
            return byte * 8;
        // Gives the place of the alpha-red pair only; the green-blue pair of the same texel lies
        // 32 bytes, or 256 bits, beyond it.
        case 32:
            byte = (x & 3) * 2 + (y & 3) * 8 +
                   (int64_t{x >> 2} + int64_t{y >> 2} * ((w + 3) >> 2)) * 64;
            return byte * 8;
        default:
            return 0;
    }
}

// This and the other whole-level functions fix depth and direction, so that all share the
// signature MoveLevels calls through.
int TextureElement::Swizzle4(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 4, TiledByte4, Direction::kToTiles);
}
int TextureElement::Swizzle8(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 8, TiledByte8, Direction::kToTiles);
}
int TextureElement::Swizzle16(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 16, TiledByte16, Direction::kToTiles);
}
namespace {

// 32-bit levels texel by texel: alpha and red to the tile's first half,
// green and blue 32 bytes further.
template <Direction kDirection>
int MoveLevel32(unsigned char* dst, const unsigned char* src, int w, int h) {
    if (dst == nullptr || src == nullptr || w <= 0 || h <= 0) {
        return 1;
    }
    const int64_t tilesAcross = (w + 3) >> 2;
    for (int y = 0; y < h; ++y) {
        const int64_t rowStart = int64_t{y} * w * 4;
        // A tile is 4 by 4 texels in 64 bytes, with 8 bytes to a row in each half. For x 5, y 6
        // and w 8 the row base is 128 + 16 = 144 and the texel starts at 144 + 64 + 2 = 210, with
        // its second pair at 242.
        const int64_t rowBase = int64_t{y >> 2} * tilesAcross * 64 + (y & 3) * 8;
        for (int x = 0; x < w; ++x) {
            const int64_t linear = rowStart + x * 4;
            const int64_t tiled = rowBase + int64_t{x >> 2} * 64 + (x & 3) * 2;
            if constexpr (kDirection == Direction::kToTiles) {
                dst[tiled] = src[linear];
                dst[tiled + 1] = src[linear + 1];
                dst[tiled + 32] = src[linear + 2];
                dst[tiled + 33] = src[linear + 3];
            } else {
                dst[linear] = src[tiled];
                dst[linear + 1] = src[tiled + 1];
                dst[linear + 2] = src[tiled + 32];
                dst[linear + 3] = src[tiled + 33];
            }
        }
    }
    return 1;
}

}  // namespace

int TextureElement::Swizzle32(void* dst, const void* src, int w, int h) {
    return MoveLevel32<Direction::kToTiles>(static_cast<unsigned char*>(dst),
                                            static_cast<const unsigned char*>(src), w, h);
}
int TextureElement::Unswizzle4(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 4, TiledByte4, Direction::kFromTiles);
}
int TextureElement::Unswizzle8(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 8, TiledByte8, Direction::kFromTiles);
}
int TextureElement::Unswizzle16(void* dst, const void* src, int w, int h) {
    return MoveLevel(dst, src, w, h, 16, TiledByte16, Direction::kFromTiles);
}
int TextureElement::Unswizzle32(void* dst, const void* src, int w, int h) {
    return MoveLevel32<Direction::kFromTiles>(static_cast<unsigned char*>(dst),
                                              static_cast<const unsigned char*>(src), w, h);
}

namespace {

using LevelMover = int (*)(void*, const void*, int, int);

// Runs a whole-level mover over every stored level of `from` into `to`;
// false when either element cannot hold its levels or the two differ in
// shape.
bool MoveLevels(const TextureElement& from, const TextureElement& to, LevelMover mover) {
    // The target may store more levels than the source; the extra ones are left untouched.
    if (!from.HoldsLevels() || !to.HoldsLevels() || from.GetWidth() != to.GetWidth() ||
        from.GetHeight() != to.GetHeight() || from.GetDepth() != to.GetDepth() ||
        to.StoredLevels() < from.StoredLevels()) {
        return false;
    }
    // Each level is moved on its own, because the tiles across depend on that level's width. Both
    // starts are looked up, as the two elements need not place their levels alike.
    for (int level = 0; level < from.StoredLevels(); ++level) {
        mover(to.GetData() + to.LevelStart(level), from.GetData() + from.LevelStart(level),
              from.LevelWidth(level), from.LevelHeight(level));
    }
    return true;
}

// Null marks a depth with no tiled form, which the callers turn into a result of 0.
LevelMover SwizzlerOf(int depth) {
    switch (depth) {
        case 4:
            return TextureElement::Swizzle4;
        case 8:
            return TextureElement::Swizzle8;
        case 16:
            return TextureElement::Swizzle16;
        case 32:
            return TextureElement::Swizzle32;
        default:
            return nullptr;
    }
}

LevelMover UnswizzlerOf(int depth) {
    switch (depth) {
        case 4:
            return TextureElement::Unswizzle4;
        case 8:
            return TextureElement::Unswizzle8;
        case 16:
            return TextureElement::Unswizzle16;
        case 32:
            return TextureElement::Unswizzle32;
        default:
            return nullptr;
    }
}

// Copies the bytes without changing their order. The smaller of the two sizes limits it, so
// neither buffer is overrun and any remainder of the target stays as it was.
int CopyData(const ShapeElement& from, const ShapeElement& to) {
    if (from.GetData() == nullptr || to.GetData() == nullptr) {
        return 0;
    }
    MEM_copy(to.GetData(), from.GetData(), std::min(from.GetDataSize(), to.GetDataSize()));
    return 1;
}

}  // namespace

// Only this element's flag decides between copying and moving. The flag of `dst` is neither read
// nor set here; InPlaceSwizzle sets it itself afterwards.
int TextureElement::SwizzleAt(TextureElement dst) const {
    if (IsSwizzled()) {
        return CopyData(*this, dst);
    }
    // DXT types are refused whatever their depth, since they store compressed blocks and not
    // single texels.
    const LevelMover mover = TexelTypeHelper::IsDxt(GetType()) ? nullptr : SwizzlerOf(GetDepth());
    if (mover == nullptr) {
        return 0;
    }
    return MoveLevels(*this, dst, mover) ? 1 : 0;
}

int TextureElement::UnswizzleAt(TextureElement dst) const {
    if (!IsSwizzled()) {
        return CopyData(*this, dst);
    }
    const LevelMover mover = UnswizzlerOf(GetDepth());
    if (mover == nullptr) {
        return 0;
    }
    return MoveLevels(*this, dst, mover) ? 1 : 0;
}

// Gives a new element and leaves this one unchanged. The result is empty when it cannot be created
// or the texels cannot be moved, and in the second case the new element is destroyed first.
TextureElement TextureElement::Unswizzle(int flags) const {
    CreateStruct request;
    FillCreateStruct(&request);
    request.swizzled = 0;
    TextureElement linear = Create(request, flags);
    if (!linear) {
        return {};
    }
    if (IsSwizzled() && UnswizzleAt(linear) == 0) {
        Destroy(linear);
        return {};
    }
    if (!IsSwizzled()) {
        CopyData(*this, linear);
    }
    return linear;
}

int TextureElement::InPlaceSwizzle() {
    // The texels are moved out of a copy, because tiling over the same memory would overwrite
    // bytes not yet read.
    const TextureElement copy = Clone(kTemporaryFlags);
    if (!copy) {
        return 0;
    }
    const int result = copy.SwizzleAt(*this);
    // A depth without a tiled form stays linear and keeps its flag clear.
    if (result == 1) {
        SetSwizzledFlag(1);
    }
    // The copy is released on success and failure alike.
    Destroy(copy);
    return result;
}

}  // namespace KilnShape
