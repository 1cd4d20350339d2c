#pragma once

// The pixel engine's pure operations: comparisons, alpha test, blending, fog
// and the write of a pixel into the embedded frame buffer.

#include <cstdint>

#include "gx/efb.h"
#include "gx/gpu_state.h"

namespace gx {

// The part of the state the pixel engine reads, taken once per draw so that
// a draw can be shaded after later register writes changed the state.
struct PixelState {
    bool depthEnable = true;
    uint8_t depthFunction = 3;
    bool depthUpdate = true;
    bool depthBeforeTexturing = true;
    bool blendEnable = false;
    bool blendSubtract = false;
    uint8_t blendSource = 1, blendDestination = 0;
    bool colourUpdate = true;
    bool alphaUpdate = true;
    uint8_t pixelFormat = 0;
    uint8_t alphaComp[2] = {7, 7};
    uint8_t alphaRef[2] = {0, 0};
    uint8_t alphaOp = 0;
    uint8_t fogType = 0;
    float fogA = 0.0f, fogB = 0.0f, fogC = 0.0f;
    Rgba fogColour;
    int32_t scissorOffsetX = 0, scissorOffsetY = 0;
    // Multisampling (the anti-aliased format): three samples per pixel at
    // positions in twelfths of a pixel, by the pixel's place in its 2 × 2
    // quad (x & 1) + 2 (y & 1).
    bool antiAlias = false;
    uint8_t samples[4][3][2] = {};
};

PixelState PixelStateOf(const GpuState& state);

bool CompareValues(uint8_t function, uint32_t value, uint32_t reference);
bool AlphaTest(const PixelState& state, uint8_t alpha);
Rgba Blend(const PixelState& state, Rgba source, Rgba destination);
// Fog applied to a TEV result for a pixel at screen depth z (0-0xFFFFFF).
Rgba ApplyFog(const PixelState& state, Rgba colour, uint32_t z);
// The colour a write leaves in the frame buffer over `old`, honouring the
// colour/alpha update masks and the pixel format.
Rgba WrittenColour(const PixelState& state, Rgba old, Rgba colour);
void WriteColour(const PixelState& state, Efb& efb, int x, int y, Rgba colour);

}  // namespace gx
