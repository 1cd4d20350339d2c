#pragma once

// Decoded texels of the textures one draw samples. Texture memory is read
// as the draw goes, as the texture unit would, but each 32-byte tile is
// decoded once per draw into RGBA instead of once per texel fetch: a bilinear
// sample reads four texels and a pixel often samples the same map in
// several stages. Nothing is kept from one draw to the next, so memory the
// CPU or a copy rewrites between draws is always seen.

#include <cstdint>
#include <vector>

#include "gx/texture_decoder.h"

namespace gx {

class TextureCache {
public:
    static constexpr uint32_t kMaxLevels = 17;

    // Starts a draw that samples `base` (and its mipmap levels).
    void Bind(const TextureImage& base);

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

private:
    void PrepareLevel(uint32_t index);
    static void DecodeTile(Level& level, uint32_t tile, uint32_t stamp);

    TextureImage base_;
    uint32_t stamp_ = 0;
    uint32_t levelStamp_[kMaxLevels] = {};
    Level levels_[kMaxLevels];
};

}  // namespace gx
