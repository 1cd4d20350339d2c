#pragma once

// Everything the per-pixel pipeline reads for one draw, taken from the
// state when the draw starts. A draw's pixels may be shaded after later
// commands changed the state (by the raster threads), so nothing here
// points into the live state: palettes are copied, and texture images point
// into memory that stays as it is until the next synchronisation point.

#include <cstdint>

#include "gx/gpu_state.h"
#include "gx/pixel_engine.h"
#include "gx/rasterizer.h"
#include "gx/tev.h"
#include "gx/texture_decoder.h"

namespace gx {

struct DrawState {
    struct StageInput {
        bool texEnabled = false;
        bool lod = false;        // the map needs a level of detail
        int8_t sameSample = -1;  // an earlier stage with the same map and coordinates
        uint8_t map = 0;         // 0-7
        uint8_t coord = 0;       // 0-7
        int8_t channel = -1;     // colour channel read (0, 1), or -1 for none
    };

    uint64_t serial = 0;  // distinguishes draws (the object is reused)
    uint64_t epoch = 0;   // the memory epoch texture caches are valid for
    PixelState pixel;
    TevProgram tev;
    int stages = 1;
    StageInput stage[16];
    uint8_t sampledMaps = 0;  // bit per texture map a stage samples
    uint8_t shortImages = 0;  // bit per sampled map whose image is short of its memory
    TextureMap textures[8];
    TextureImage images[8];  // palettes point into `tluts`
    Tlut tluts[8];
    RasterBounds bounds;
    // What the TEV program was compiled from (the rest of its sources are
    // kept above): a later draw whose sources are all the same goes on with
    // this one, the threads keeping what they made of it.
    TevStageConfig tevStages[16];
    int16_t tevRegister[4][4] = {};
    Rgba konst[4];
    int texCoords = 0;  // coordinates to interpolate
    int colours = 0;    // colour channels to interpolate
    bool derivatives = false;
};

}  // namespace gx
