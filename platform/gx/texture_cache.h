#pragma once

// Decoded texels of the textures the draws sample. Texture memory is read
// as the draws go, as the texture unit would, but each 32-byte tile is
// decoded once into RGBA instead of once per texel fetch: a bilinear sample
// reads four texels and a pixel often samples the same map in several
// stages. Decoded tiles are kept from one draw to the next while the image
// (address, size, format, palette) and the memory epoch stay the same; the
// epoch moves whenever memory may have changed (a copy out of the frame
// buffer, a texture invalidation, the CPU running between command runs), so
// memory the CPU or a copy rewrites is always seen.

#include <atomic>
#include <cstdint>
#include <vector>

#include "gx/texture_decoder.h"

namespace gx {

class TextureCache {
public:
    static constexpr uint32_t kMaxLevels = 17;

    // Starts a draw that samples `base` (and its mipmap levels) with memory
    // as it was at `epoch`.
    void Bind(const TextureImage& base, uint64_t epoch);

    struct Level {
        TextureImage image;
        uint32_t rowTexels = 0;  // texels per decoded row (whole tiles)
        uint32_t tileShiftS = 0, tileShiftT = 0;
        uint32_t tilesAcross = 0;
        bool decodable = false;
        std::vector<Rgba> texels;
        std::vector<uint32_t> stamps;  // per tile: the draw it was decoded for
    };

    // The level's image (level 0 is the base); levels beyond the memory the
    // texture lies in have no data, as LevelImage gives them.
    Level& level(uint32_t index) {
        if (index >= kMaxLevels)
            index = kMaxLevels - 1;
        if (levelStamp_[index] != stamp_)
            PrepareLevel(index);
        return levels_[index];
    }

    // The texel at (s, t) of a level, 0 ≤ s < width, 0 ≤ t < height.
    static Rgba Fetch(Level& level, uint32_t s, uint32_t t, uint32_t stamp) {
        if (!level.decodable) {
            return FetchTexel(level.image, s, t);
        }
        uint32_t tile = (t >> level.tileShiftT) * level.tilesAcross + (s >> level.tileShiftS);
        if (level.stamps[tile] != stamp) {
            DecodeTile(level, tile, stamp);
        }
        return level.texels[static_cast<size_t>(t) * level.rowTexels + s];
    }

    uint32_t stamp() const { return stamp_; }

    // Decodes every tile of a level not yet decoded for this draw, when the
    // level has at most `maxTexels`; then its texels can be read directly.
    // Null when the level is larger or cannot be decoded.
    const Level* DecodeWhole(uint32_t index, size_t maxTexels);

    // Whether every tile of a level is decoded for the memory bound now
    // (DecodeWhole ran since the image or the memory last changed).
    bool Whole(uint32_t index) const {
        return wholeStamp_[index < kMaxLevels ? index : kMaxLevels - 1] == stamp_;
    }

    // Adds `count` to the points the spans asked level 0's tiles for since
    // the image or the memory last changed, and gives the sum.
    uint64_t CountSpanPoints(int count) {
        if (spanPointsStamp_ != stamp_) {
            spanPointsStamp_ = stamp_;
            spanPoints_ = 0;
        }
        spanPoints_ += static_cast<uint64_t>(count);
        return spanPoints_;
    }

    // Decodes the tiles holding texels x0-x1, y0-y1 (inclusive, inside the
    // level) of a decodable level not yet decoded for this draw. The tiles
    // of the rectangles asked for last (while they share their tile rows
    // and touch) are known decoded without looking at their stamps: a
    // span's taps and the next spans of its row mostly ask for those again.
    void DecodeRect(uint32_t index, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        Level& l = level(index);
        const uint32_t left = x0 >> l.tileShiftS, right = x1 >> l.tileShiftS;
        const uint32_t top = y0 >> l.tileShiftT, bottom = y1 >> l.tileShiftT;
        const bool boxes = !everyTileCheck_.load(std::memory_order_relaxed);
        if (boxes && box_.valid && box_.level == index && top >= box_.top &&
            bottom <= box_.bottom && left >= box_.left && right <= box_.right) {
            return;
        }
        for (uint32_t down = top; down <= bottom; ++down) {
            const uint32_t row = down * l.tilesAcross;
            for (uint32_t across = left; across <= right; ++across) {
                if (l.stamps[row + across] != stamp_) {
                    DecodeTile(l, row + across, stamp_);
                }
            }
        }
        if (boxes) {
            KeepBox(index, left, top, right, bottom);
        }
    }

    // DecodeRect looks at every tile's stamp each time (the way before; for
    // the tests and the benchmarks that compare the two).
    static void UseEveryTileCheck(bool every) {
        everyTileCheck_.store(every, std::memory_order_relaxed);
    }

private:
    // Tiles left-right, top-bottom (inclusive) of a level, all decoded for
    // the current stamp.
    struct TileBox {
        bool valid = false;
        uint32_t level = 0;
        uint32_t left = 0, top = 0, right = 0, bottom = 0;
    };

    void KeepBox(uint32_t index, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        if (box_.valid && box_.level == index && box_.top == top && box_.bottom == bottom &&
            left <= box_.right + 1 && right + 1 >= box_.left) {
            // The same tile rows, touching or overlapping: one box.
            box_.left = left < box_.left ? left : box_.left;
            box_.right = right > box_.right ? right : box_.right;
            return;
        }
        box_ = TileBox{true, index, left, top, right, bottom};
    }

    void PrepareLevel(uint32_t index);
    static void DecodeTile(Level& level, uint32_t tile, uint32_t stamp);

    TextureImage base_;
    Tlut tlut_;
    uint64_t epoch_ = 0;
    bool bound_ = false;
    uint32_t stamp_ = 0;
    uint32_t levelStamp_[kMaxLevels] = {};
    // Per level: the stamp it was last decoded whole for (0: none).
    uint32_t wholeStamp_[kMaxLevels] = {};
    uint32_t spanPointsStamp_ = 0;
    uint64_t spanPoints_ = 0;
    Level levels_[kMaxLevels];
    TileBox box_;
    static std::atomic<bool> everyTileCheck_;
};

}  // namespace gx
