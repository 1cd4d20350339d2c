#pragma once

// The texture unit: level-of-detail choice, wrap modes and the nearest and
// bilinear filters, with linear or nearest blending between mipmap levels.

#include "gx/gpu_state.h"
#include "gx/gx_memory.h"
#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"

namespace gx {

// Screen-space derivatives of normalised texture coordinates.
struct TexDerivatives {
    float dsdx = 0.0f, dtdx = 0.0f, dsdy = 0.0f, dtdy = 0.0f;
};

// The level of detail before clamping (log2 of texels per pixel) plus bias.
float ComputeLod(const TextureMap& map, const TexDerivatives& d);
bool NeedsLod(const TextureMap& map);

// Samples the map at normalised (s, t) with a level of detail from ComputeLod.
Rgba SampleTexture(const TextureMap& map, const TextureImage& base, float s, float t, float lod);
// The same through the draw's decoded texels (the cache bound to the map's
// image): the very same result.
Rgba SampleTexture(const TextureMap& map, TextureCache& cache, float s, float t, float lod);

// A map whose levels are decoded whole, so the filters read the decoded
// texels directly. A map sampled at level of detail 0 (no mipmaps, the same
// filter for minification and magnification) needs only its base level
// and takes SampleDecoded; one that needs a level of detail has every
// level its memory holds decoded and takes SampleDecodedLodSpan.
struct DecodedSampler {
    const TextureMap* map = nullptr;
    const Rgba* texels = nullptr;  // the base level
    uint32_t rowTexels = 0;
    int32_t width = 0, height = 0;
    bool lod = false;
    // Every texel's four components are equal (the intensity formats and
    // the one-component copy formats): the filter lerps one for the four.
    bool grey = false;
    // Levels too large to decode whole: a span decodes the tiles its points
    // reach before reading them (PrepareTiledSampler).
    bool tiled = false;
    TextureCache* cache = nullptr;
    // A tiled base level of a one-byte format or RGBA8 held whole by its
    // memory, filtered bilinearly: a span's eights whose texels lie within
    // eight columns of one row (and the row below) inside the level read
    // them from its bytes where they lie, undecoded (`encodedKind` 1: a
    // byte a texel, 2: RGBA8; 0: none). Set by PrepareTiledSampler.
    const uint8_t* encoded = nullptr;
    uint32_t encodedTilesAcross = 0;
    uint8_t encodedKind = 0;
    // Per level (lod only): its decoded texels, or null for a level with no
    // memory, which reads as the cache reads it.
    const Rgba* levelTexels[TextureCache::kMaxLevels] = {};
    uint32_t levelRow[TextureCache::kMaxLevels] = {};
    int32_t levelWidth[TextureCache::kMaxLevels] = {};
    int32_t levelHeight[TextureCache::kMaxLevels] = {};
};
// False when the map's levels are too large to decode whole or cannot be
// decoded: SampleTexture then.
bool PrepareDecodedSampler(const TextureMap& map, TextureCache& cache, DecodedSampler& out);
// A map whose levels are too large to decode whole: the sampler reads the
// levels' decoded texels as a sampler of levels decoded whole does, once
// the tiles a span's points reach are decoded. At level of detail 0 the
// caller decodes them (DecodeSpanTexels) before SampleDecoded; with a
// level of detail (`lod` set) SampleDecodedLodSpan decodes them itself.
// False when the base level cannot be decoded.
bool PrepareTiledSampler(const TextureMap& map, TextureCache& cache, DecodedSampler& out);
// Decodes the tiles of a tiled sampler's base level that the filter reads
// for points (s[i], t[i]), i < count (points past `count` are not looked
// at: what they read is left over from earlier spans).
void DecodeSpanTexels(const DecodedSampler& sampler, const float* s, const float* t, int count);
// DecodeSpanTexels decodes a level whole once a draw's spans (those since
// its image or memory last changed) have asked for as many points as it has
// texels, and then leaves the spans' reach alone; this makes every span
// decode the tiles its points reach (the way before; for the tests and the
// benchmarks that compare the two).
void UseSpanTilesOnly(bool only);
// DecodeSpanTexels bounds the texels the filter reads exactly, by its own
// arithmetic; this makes it bound them by the points' texel coordinates
// with two texels' margin each way (the way before; for the tests and the
// benchmarks that compare the two).
void UseWideSpanFootprints(bool wide);
// A tiled sampler's spans whose eights read within eight columns of one
// row (and the row below) take their texels from the level's bytes
// (DecodedSampler::encoded): DecodeSpanTexels leaves them to SampleDecoded,
// which decodes the tiles of the rest of a span from its first eight that
// reads further. This makes every tiled span decode its tiles first (the
// way before; for the tests and the benchmarks that compare the two).
void UseDecodedTiledSpans(bool decoded);
// Whether DecodeSpanTexels leaves the sampler's spans to SampleDecoded.
bool ReadsEncodedTiles(const DecodedSampler& sampler);
// The texels the filter reads along each axis for a span's points (s[i],
// t[i]), i < count (count ≥ 1), on a level `width` × `height` texels,
// before wrapping: from the first texel of the least point to the last
// of the greatest (the next one where its bilinear weight is not zero).
// `known` is false when a point's texel coordinate overflows (the filter
// reads it as 0, out of the points' order): the ranges are not known then.
struct SpanReach {
    int32_t lowS = 0, highS = 0, lowT = 0, highT = 0;
    bool known = true;
};
SpanReach ReachOfSpan(const float* s, const float* t, int count, float width, float height,
                      bool linear);
// The span samplers as they were before: ReachOfSpan one axis at a time
// with the last steps point by point, a mipmapped span's points left to
// the four-point sampler from its first eight whose points do not share
// their levels, and the AVX2 samplers picking out consecutive columns'
// texels by lane (for the tests and the benchmarks that compare the two).
void UseFormerSpanSampling(bool former);
// The AVX2 sampler filters one component of a grey map's texels for the
// four; this makes it filter all four (the way before).
void UseEveryComponentFilter(bool every);
// SampleDecoded takes the AVX2 sampler for spans of any length; this makes
// spans of up to four points take the SSE2 four (the way before).
void UseFourPointShortSpans(bool four);
// Whether a format's decoded texels have four equal components.
bool GreyFormat(uint32_t format);
// SampleTexture's result at level of detail 0 for each of `count` points,
// into planes by component: out[component][point]. The points come in
// planes of kSpan: those past `count` up to a multiple of eight may be
// sampled too (from whatever they hold).
void SampleDecoded(const DecodedSampler& sampler, const float* s, const float* t, int count,
                   uint8_t (*out)[kSpan]);
// SampleDecoded eight points at a time in AVX2 (texture_sampler_avx2.cpp),
// for processors with AVX2 only (UseAvx2): the same results. False, with
// nothing written, for a level too large for its vector wraps (over 2,048
// texels across or down).
bool SampleDecodedAvx2(const DecodedSampler& sampler, const float* s, const float* t, int count,
                       uint8_t (*out)[kSpan]);
// SampleDecodedAvx2 with every texel gathered, none loaded along a row: the
// same results, kept to measure and check the row loads against.
bool SampleDecodedGatheredAvx2(const DecodedSampler& sampler, const float* s, const float* t,
                               int count, uint8_t (*out)[kSpan]);
// Eight points (s[i], t[i]) that share their level of detail's levels, in
// AVX2 (texture_sampler_avx2.cpp, processors with AVX2 only): filtered
// (bilinear when `linear`, else nearest) on `level` and, unless `next` is
// negative, on `next` too, blended by weights[i] out of 256 (0: the first
// level's sample); into out[component][first + i]. False, with nothing
// written, when a level has no decoded texels or is too large for the vector
// form; the same results as the four-point version otherwise.
bool SampleLevelsAvx2(const DecodedSampler& sampler, const float* s, const float* t, uint32_t level,
                      int32_t next, const int32_t* weights, bool linear, uint8_t (*out)[kSpan],
                      int first);
// SampleTexture's result for a sampler with `lod` set, for each of `count`
// points (s[i], t[i]), with the level of detail from the coordinates one
// pixel right and one down (ComputeLod), or 0 when sRight is null; into
// planes by component as SampleDecoded (extra points included).
struct LodSpan {
    const float *s = nullptr, *t = nullptr;
    const float *sRight = nullptr, *tRight = nullptr, *sDown = nullptr, *tDown = nullptr;
};
void SampleDecodedLodSpan(const DecodedSampler& sampler, const LodSpan& span, int count,
                          uint8_t (*out)[kSpan]);

// SampleDecodedLodSpan chooses its points' levels eight at a time in AVX2
// (ChooseLevelsAvx2); this makes it work out each point's logarithm and
// choice one by one (the way before; for the tests and the benchmarks that
// compare the two).
void UseScalarLodChoice(bool scalar);

// The image of mipmap level `level` (0 = the base) of the bound texture.
TextureImage LevelImage(const TextureImage& base, uint32_t level);

}  // namespace gx
