#include "gx/texture_cache.h"

#include <algorithm>

#include "gx/texture_sampler.h"

namespace gx {

namespace {

uint32_t Log2(uint32_t power) {
    uint32_t shift = 0;
    while ((1u << shift) < power) {
        ++shift;
    }
    return shift;
}

}  // namespace

std::atomic<bool> TextureCache::everyTileCheck_{false};

void TextureCache::Bind(const TextureImage& base, uint64_t epoch) {
    bool same = bound_ && epoch == epoch_ && base.data == base_.data && base.size == base_.size &&
                base.format == base_.format && base.width == base_.width &&
                base.height == base_.height && (base.tlut == nullptr) == (base_.tlut == nullptr);
    if (same && base.tlut != nullptr) {
        same = base.tlut->format == tlut_.format && base.tlut->entries == tlut_.entries &&
               base.tlut->data == tlut_.data;
    }
    base_ = base;
    if (base.tlut != nullptr) {
        // Decoding reads the palette through the cache's own copy, which
        // outlives the draw state the image came from.
        tlut_ = *base.tlut;
        base_.tlut = &tlut_;
    }
    bound_ = true;
    epoch_ = epoch;
    if (same) {
        // Level images keep pointing at the same memory; only the palette
        // pointer is new, and the levels read the cache's copy.
        return;
    }
    box_.valid = false;  // its tiles were decoded for the stamp before
    if (++stamp_ == 0) {
        // After 2^32 draws the stamps start again from a clean slate.
        for (uint32_t i = 0; i < kMaxLevels; ++i) {
            std::fill(levels_[i].stamps.begin(), levels_[i].stamps.end(), 0u);
            levelStamp_[i] = 0;
            wholeStamp_[i] = 0;
        }
        spanPointsStamp_ = 0;
        stamp_ = 1;
    }
}

void TextureCache::PrepareLevel(uint32_t index) {
    Level& level = levels_[index];
    level.image = LevelImage(base_, index);
    TileShape tile = TileShapeOf(level.image.format);
    level.decodable = tile.bytes != 0 && level.image.data != nullptr && level.image.width > 0 &&
                      level.image.height > 0;
    if (level.decodable) {
        level.tileShiftS = Log2(tile.width);
        level.tileShiftT = Log2(tile.height);
        level.tilesAcross = (level.image.width + tile.width - 1) / tile.width;
        uint32_t tilesDown = (level.image.height + tile.height - 1) / tile.height;
        level.rowTexels = level.tilesAcross * tile.width;
        size_t texels = static_cast<size_t>(level.rowTexels) * tilesDown * tile.height;
        size_t tiles = static_cast<size_t>(level.tilesAcross) * tilesDown;
        if (level.texels.size() < texels) {
            level.texels.resize(texels);
        }
        if (level.stamps.size() < tiles) {
            level.stamps.resize(tiles, 0u);
        }
        // Stamps of an earlier, differently shaped texture may be current
        // only if decoded in this draw, which they were not.
    }
    levelStamp_[index] = stamp_;
}

const TextureCache::Level* TextureCache::DecodeWhole(uint32_t index, size_t maxTexels) {
    Level& l = level(index);
    if (!l.decodable || static_cast<size_t>(l.image.width) * l.image.height > maxTexels) {
        return nullptr;
    }
    uint32_t tilesDown = ((l.image.height - 1) >> l.tileShiftT) + 1;
    uint32_t tiles = l.tilesAcross * tilesDown;
    for (uint32_t tile = 0; tile < tiles; ++tile) {
        if (l.stamps[tile] != stamp_) {
            DecodeTile(l, tile, stamp_);
        }
    }
    wholeStamp_[index < kMaxLevels ? index : kMaxLevels - 1] = stamp_;
    return &l;
}

void TextureCache::DecodeTile(Level& level, uint32_t tile, uint32_t stamp) {
    const uint32_t s0 = (tile % level.tilesAcross) << level.tileShiftS;
    const uint32_t t0 = (tile / level.tilesAcross) << level.tileShiftT;
    DecodeTileTexels(level.image, tile,
                     level.texels.data() + static_cast<size_t>(t0) * level.rowTexels + s0,
                     level.rowTexels);
    level.stamps[tile] = stamp;
}

}  // namespace gx
