#pragma once

// The AVX2 sampler's former filter (texture_sampler_avx2.cpp), for
// processors with AVX2 only (UseAvx2): each half of eight points widened to
// 16 bits and lerped by two multiplies, then unpacked into planes. It gives
// the same results as SampleDecodedAvx2 and SampleLevelsAvx2; kept to
// measure and check them against. And the span's reach in AVX2, which
// ReachOfSpan calls.

#include "gx/texture_sampler.h"

namespace gx {

bool SampleDecodedWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                            int count, uint8_t (*out)[kSpan]);
bool SampleLevelsWordsAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                           uint32_t level, int32_t next, const int32_t* weights, bool linear,
                           uint8_t (*out)[kSpan], int first);

// UseFormerSpanSampling's choice: the AVX2 samplers then pick consecutive
// columns' texels out by lane.
bool FormerSpanSampling();
// UseEveryComponentFilter's choice.
bool EveryComponentFiltered();

// The AVX2 samplers load a level eight texels a row across from its whole
// row; this makes them find the window of its columns from the least and
// greatest column as for any level (the way before; for the tests and the
// benchmarks that compare the two).
void UseMeasuredWindows(bool measured);
bool MeasuredWindows();

// DecodeSpanTexels' decode for a span the sampler reads from its level's
// bytes (ReadsEncodedTiles): the tiles of points (s[i], t[i]), i < count.
void DecodeSpanTiles(const DecodedSampler& sampler, const float* s, const float* t, int count);

// ReachOfSpan eight points at a time, the last steps of both axes' bounds
// in one vector: the same ranges. Reads no point past `count`.
SpanReach ReachOfSpanAvx2(const float* s, const float* t, int count, float width, float height,
                          bool linear);

// The level-of-detail choice of a LodSpan's points (with their right and
// down neighbours' coordinates), eight at a time: each point's scale factor
// as the four-point form works it out, then the level, blend weight and
// filter the point-by-point choice gives it. The logarithm is approximated
// (Log2Avx2, within kLog2Margin of the library's log2f) and the choice made
// at both ends of that margin: it only steps up as the logarithm grows, so
// where both ends choose alike the library's logarithm chooses the same.
// Points near a step (and scale factors below the normal floats) are left
// for the point-by-point choice (`exact` clear), with their scale factor.
struct LodChoices {
    alignas(32) float rho[kSpan];
    alignas(32) int32_t level[kSpan];
    alignas(32) int32_t weight[kSpan];
    uint32_t linear = 0;  // a bit per point: bilinear texels
    uint32_t exact = 0;   // a bit per point: level, weight and linear hold
    // Every point up to `count` holds its choice, and they all chose one
    // level alone (no blend) with one filter: `sharedLevel`, bilinear when
    // `sharedLinear`.
    bool uniform = false;
    int32_t sharedLevel = 0;
    bool sharedLinear = false;
};
// For points 0 to count - 1 (count up to kSpan; the rest of their eight
// too, from whatever the planes hold).
void ChooseLevelsAvx2(const TextureMap& map, const LodSpan& span, int count, LodChoices& out);
// A span of a sampler with `lod` set whose points all read level `level`
// alone with one filter (bilinear when `linear`), eight points at a time as
// SampleDecodedAvx2 reads the base level: the same texels as
// SampleLevelsAvx2 gives each eight. False, with nothing written, when the
// level has no decoded texels or is too large for its vector wraps.
bool SampleLevelSpanAvx2(const DecodedSampler& sampler, uint32_t level, bool linear, const float* s,
                         const float* t, int count, uint8_t (*out)[kSpan]);
// The bound ChooseLevelsAvx2 relies on: Log2Avx2 lies within it of log2f
// for every normal positive float.
constexpr float kLog2Margin = 1.0f / 4096.0f;
// The approximate base-2 logarithm of eight normal positive floats.
void Log2Avx2(const float* in, float* out);

}  // namespace gx
