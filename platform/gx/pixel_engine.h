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

inline bool CompareValues(uint8_t function, uint32_t value, uint32_t reference) {
    // The function's bits are the relations it passes: 1 less, 2 equal,
    // 4 greater (never 0, less-or-equal 3, not equal 5, always 7).
    const uint32_t relation = value < reference ? 1u : value == reference ? 2u : 4u;
    return (function & relation) != 0;
}
bool AlphaTest(const PixelState& state, uint8_t alpha);
Rgba Blend(const PixelState& state, Rgba source, Rgba destination);

// Whether the draw blends with factors that are the same for the four
// components (zero, one, source or destination alpha and their inverses):
// then BlendUniform gives Blend's result with one multiply per colour.
inline bool UniformBlend(const PixelState& s) {
    auto uniform = [](uint8_t factor) { return factor <= 1 || factor >= 4; };
    return s.blendEnable && !s.blendSubtract && uniform(s.blendSource) &&
           uniform(s.blendDestination);
}

// Blend for UniformBlend states. The four components sit in 16-bit lanes;
// value × factor stays below 2^16 and the sum of the two terms below 2^9,
// so nothing carries from one lane into the next.
inline Rgba BlendUniform(const PixelState& s, Rgba src, Rgba dst) {
    if (s.pixelFormat != 1) {
        dst.a = 255;  // formats without alpha read it as one
    }
    auto factor = [&](uint8_t code) -> uint64_t {
        uint32_t f = 0;
        switch (code) {
            case 0:
                f = 0;
                break;
            case 1:
                f = 255;
                break;
            case 4:
                f = src.a;
                break;
            case 5:
                f = 255u - src.a;
                break;
            case 6:
                f = dst.a;
                break;
            default:
                f = 255u - dst.a;
                break;
        }
        return f + (f >> 7);
    };
    auto lanes = [](Rgba c) {
        return uint64_t{c.r} | uint64_t{c.g} << 16 | uint64_t{c.b} << 32 | uint64_t{c.a} << 48;
    };
    constexpr uint64_t kBytes = 0x00FF00FF00FF00FFull;
    uint64_t sum = ((lanes(src) * factor(s.blendSource)) >> 8 & kBytes) +
                   ((lanes(dst) * factor(s.blendDestination)) >> 8 & kBytes);
    // A lane at 256 or more (bit 8) saturates to 255.
    uint64_t over = (sum >> 8) & 0x0001000100010001ull;
    sum = (sum | over * 0xFF) & kBytes;
    return Rgba{static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 16),
                static_cast<uint8_t>(sum >> 32), static_cast<uint8_t>(sum >> 48)};
}
// Fog applied to a TEV result for a pixel at screen depth z (0-0xFFFFFF).
Rgba ApplyFog(const PixelState& state, Rgba colour, uint32_t z);
// The colour a write leaves in the frame buffer over `old`, honouring the
// colour/alpha update masks and the pixel format.
// BlendUniform for `count` pixels: destination[i] becomes the blend of
// source[i] over it.
void BlendUniformSpan(const PixelState& state, const Rgba* source, Rgba* destination, int count);
// BlendUniformSpan's loop over `count` pixels (a multiple of eight) eight
// at a time in AVX2 (pixel_engine_avx2.cpp, for processors with AVX2 only),
// chosen by the two factors' codes; `opaque` is or-ed into each
// destination pixel (formats without alpha). Null in builds without it.
using BlendEightsRun = void (*)(const Rgba* source, Rgba* destination, int count, uint32_t opaque);
BlendEightsRun ChooseBlendEightsAvx2(uint8_t source, uint8_t destination);

Rgba WrittenColour(const PixelState& state, Rgba old, Rgba colour);
// WrittenColour for `count` pixels: colour[i] becomes what it leaves over
// old[i].
void WrittenColourSpan(const PixelState& state, const Rgba* old, Rgba* colour, int count);
// Whether a write leaves the colour as it is (RGB8, both update masks on).
inline bool PlainWrite(const PixelState& s) {
    return s.colourUpdate && s.alphaUpdate && s.pixelFormat != 1 && s.pixelFormat != 2;
}
void WriteColour(const PixelState& state, Efb& efb, int x, int y, Rgba colour);

}  // namespace gx
