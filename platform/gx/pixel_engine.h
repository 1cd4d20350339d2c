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

// Fog applied to a TEV result for a pixel at screen depth z (0-0xFFFFFF).
Rgba ApplyFog(const PixelState& state, Rgba colour, uint32_t z);
// ApplyFog in two steps: the fog's weight over 256 at depth z (a function
// of z and the fog settings alone), and the colour mixed with it.
uint32_t FogAmount(const PixelState& state, uint32_t z);
// The same, and where the weight is monotone in depth: `side` is the sign of
// the divide's denominator (2 without a divide), 0 where the weight stands
// alone (the denominator zero, or the curve gave no finite number).
uint32_t FogAmount(const PixelState& state, uint32_t z, int& side);
inline Rgba MixFog(const PixelState& s, Rgba colour, uint32_t amount) {
    auto mix = [&](uint8_t c, uint8_t f) {
        return static_cast<uint8_t>((c * (256 - amount) + f * amount) >> 8);
    };
    return Rgba{mix(colour.r, s.fogColour.r), mix(colour.g, s.fogColour.g),
                mix(colour.b, s.fogColour.b), colour.a};
}

// FogAmount over the depths of a span, worked out only where it may change.
// Each step of the weight (depth to screen, the perspective divide, the
// distance, the fog curve, the clamp to 256ths) is monotone in depth while
// the divide keeps the sign of its denominator and the curve gives a
// number, so two such depths of one weight give that weight to every depth
// between them. The depths seen with each weight are kept as ranges by the
// thread (for the last few fog settings, from span to span and draw to
// draw): a depth inside the span's last range costs two comparisons, one
// inside another known range a search of the ranges, and only the others
// work the weight out (and widen a range).
class FogWeights {
public:
    explicit FogWeights(const PixelState& state) : state_(state) {}
    uint32_t operator()(uint32_t z) {
        if (z >= low_ && z <= high_) {
            return amount_;
        }
        return Extend(z);
    }

    struct Ranges;

private:
    uint32_t Extend(uint32_t z);

    const PixelState& state_;
    // The thread's ranges of this fog, once looked up, and their generation
    // then (they are looked up again if their place went to another fog).
    Ranges* ranges_ = nullptr;
    uint64_t generation_ = 0;
    uint32_t low_ = 1;  // empty
    uint32_t high_ = 0;
    uint32_t amount_ = 0;
};

// The colour a write leaves in the frame buffer over `old`, honouring the
// colour/alpha update masks and the pixel format.
// Whether BlendSpan takes the draw's blend: blending on and adding, with
// any factors (the colour factors too, component by component).
inline bool SpanBlend(const PixelState& s) {
    return s.blendEnable && !s.blendSubtract;
}
// Blend for `count` pixels of a SpanBlend state: destination[i] becomes
// the blend of source[i] over it.
void BlendSpan(const PixelState& state, const Rgba* source, Rgba* destination, int count);
// BlendSpan's loop over `count` pixels (a multiple of eight) eight at a
// time in AVX2 (pixel_engine_avx2.cpp, for processors with AVX2 only),
// chosen by the two factors' codes; `opaque` is or-ed into each
// destination pixel (formats without alpha). Null in builds without it.
using BlendEightsRun = void (*)(const Rgba* source, Rgba* destination, int count, uint32_t opaque);
BlendEightsRun ChooseBlendEightsAvx2(uint8_t source, uint8_t destination);
// The same with the blended pixels kept to RGB565's bits as
// WrittenColourSpan keeps them for a write of every component.
BlendEightsRun ChooseBlendEightsRgb565Avx2(uint8_t source, uint8_t destination);
// BlendSpan, then WrittenColourSpan for RGB565 with every component
// written (the anti-aliased format's usual write), in one pass where AVX2
// is used: the same pixels.
void BlendSpanRgb565(const PixelState& state, const Rgba* source, Rgba* destination, int count);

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
