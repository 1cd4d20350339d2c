#pragma once

// The per-pixel pipeline of one thread: texture units (with the thread's
// own decoded-texel caches), TEV, alpha test, depth, fog, blending and the
// colour write.

#include "gx/draw_state.h"
#include "gx/efb.h"
#include "gx/pixel_engine.h"
#include "gx/rasterizer.h"
#include "gx/texture_cache.h"
#include "gx/texture_sampler.h"

namespace gx {

// Shading goes span by span: the pixels of a row that pass the early depth
// test are gathered kSpan at a time and their TEV runs as one (RunTevSpan).
// The pixel-at-a-time path stays as the reference the tests compare the
// spans with; it is chosen for the draws bound after this call.
void UseReferencePixelPath(bool reference);
// Anti-aliased rows run their early depth test sample by sample even where
// it passes everything and writes nothing (the way before that case went
// straight on; for the tests and the benchmark that compare the two).
void UseGeneralSampledRows(bool general);
// Anti-aliased rows keep their pixels' edge functions and make the
// weights from them afterwards even where no sample's depth is read (the
// way before such rows made their weights at once; for the tests and the
// benchmark that compare the two).
void UseGeneralRowWeights(bool general);

// Anti-aliased spans whose three samples are all written blend each
// sample plane's row where it lies; this keeps them going through a copy of
// each plane's old colours and a choice per pixel (the way before; for the
// tests and the benchmarks that compare the two).
void UseGeneralSampledWrites(bool general);

// Anti-aliased rows of fewer than kSpan passing pixels are gathered, the
// rows of one triangle into one span, and each sample plane's pixels of the
// span are blended and written together; this keeps each row its own spans
// (the way before; for the tests and the benchmark that compare the two).
void UseSampledSpansByRow(bool byRow);

// Draws without textures whose TEV reads nothing but constants and flat
// colours (the flat-coloured passes) are shaded once a triangle and their
// colour blended over each row's pixels, where no depth test but the one
// that always passes runs; this keeps them going span by span through
// their weights, the TEV and the alpha test (the way before; for the tests
// and the benchmark that compare the two).
void UseShadedFlatSpans(bool shaded);

// Where every alpha passes the test and no depth test follows it, a span's
// lanes all pass without a verdict looked up for each; this looks each up
// as any draw's (the way before; for the tests and the benchmark that
// compare the two).
void UseEveryAlphaVerdict(bool every);

// With AVX2, the neighbours' coordinates for the level of detail are worked
// out only for the coordinates a stage with a level of detail reads; this
// works out every one below the last such (the way before; for the tests
// and the benchmark that compare the two).
void UseEveryLodCoordinate(bool every);

class PixelShader {
public:
    // Takes the draw whose fragments follow.
    void Bind(const DrawState& draw);
    void Shade(const Fragment& fragment, Efb& efb);

    // Shades the rows of one band (see RasterizeRows) of a triangle.
    void ShadeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                       Efb& efb, int bandShift, int bandCount, int band);
    // The same for a triangle set up already (SetUpTriangle with the bound
    // draw's bounds and format). With `covered`, adds the pixels of those
    // rows the triangle covers (in the anti-aliased format those with a
    // sample inside), as CountCoverage and CountSampledCoverage count a
    // band: the rows' walk finds them anyway. The rows must lie at or
    // below row 0 (where the bands of the two agree).
    void ShadeSetUp(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount, int band,
                    uint64_t* covered = nullptr);

private:
    // The TEV's colour for a fragment; false when the alpha test rejects it.
    bool Colour(const Fragment& fragment, Rgba& colour);
    // The sample stage `n` reads for a fragment (its map has one).
    Rgba SampleStage(int n, const Fragment& fragment);
    // The same for pixel `i` of the span, from the coordinate planes.
    Rgba SampleLane(int n, int i);
    // Stage n's samples for the span's `count` pixels, into texels_[n].
    void SampleSpan(int n, int count);
    // After the TEV and the alpha test: late depth, fog, blend and write
    // (the reference path's).
    void Finish(const Fragment& fragment, Rgba colour, Efb& efb);
    // The span path's blend and write: destination[i] becomes what source[i]
    // leaves over it.
    void BlendAndWrite(const Rgba* source, Rgba* destination, int count);
    void ShadeSpans(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount, int band,
                    uint64_t* covered);
    // Whether the triangle's pixels all take one colour and pass every
    // test but the alpha test (which then passes all or none): a draw
    // with flatSpans_ whose colours are flat and whose depth, when written,
    // is one depth.
    bool FlatTriangle(const TriangleSetup& setup) const;
    // A flat triangle's rows: the depth written where the draw writes it,
    // then `colour` (every slot the triangle's) blended over the row's
    // covered pixels [left, right] when `passes`.
    void ShadeFlatRow(const TriangleSetup& setup, int y, int left, int right, const Rgba* colour,
                      bool passes, Efb& efb);
    // One row's covered pixels [left, right], edge functions `e` at the
    // first: early depth, then the survivors gathered into spans.
    void ShadeRow(const TriangleSetup& setup, int y, int left, int right, int64_t* e,
                  const int64_t* step, Efb& efb);
    // The first `count` fragments of `lanes_`, which passed the early tests:
    // pixels xs[i] of row y.
    void ShadeLanes(const int* xs, int y, int count, Efb& efb);
    // The lanes' attributes from their barycentric weights weights[k][i].
    void InterpolateLanes(const TriangleSetup& setup, const double* const* weights, int count);
    // The lanes' colours from the TEV (the alpha test not yet applied).
    void LaneColours(int count, Rgba* colours);
    // The anti-aliased format in spans: a row's pixels with a sample inside
    // (and, with early depth, one that passed) gathered as the lanes, each
    // with its samples' mask and depths.
    void ShadeSampledSpans(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount,
                           int band, uint64_t* covered);
    // The first `count` lanes of row y in the anti-aliased format, the
    // row's passing pixels start to start + count - 1: alpha test, late
    // depth per sample, fog, then blend and write per sample.
    void ShadeSampledLanes(int y, int start, int count, Efb& efb);
    // Row y's passing pixels [start, start + count) of the row's arrays
    // added to the gathered span (shaded whenever it fills).
    void GatherSampledRow(const TriangleSetup& setup, int y, int start, int count, bool late,
                          Efb& efb);
    // The gathered span's `count` lanes, rows of one triangle: the lanes'
    // colours at once, then alpha test, late depth per sample and fog, and
    // each sample plane's covered pixels blended and written together.
    void ShadeGatheredLanes(const TriangleSetup& setup, int count, Efb& efb);
    // The reference: coverage, depth and colour per sample, pixel by pixel.
    void ShadeSampledTriangle(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount,
                              int band);
    void ShadeSamples(const Fragment& fragment, uint32_t mask, const uint32_t z[3], Efb& efb);

    const DrawState* draw_ = nullptr;
    uint64_t serial_ = 0;
    TextureCache caches_[8];
    bool reference_ = false;
    // The draw's blend and write, chosen once: a blend BlendSpan takes (any
    // factors, adding), and a write that leaves the colour as it is.
    bool spanBlend_ = false;
    bool plainWrite_ = false;
    bool replaceSpans_ = false;  // blending off: the colour replaces what it covers
    bool lateDepth_ = false;     // the depth test after the TEV and the alpha test
    // Whether the span's pixels need nothing but their colours after the
    // TEV: no late depth test and no fog (both read each pixel's depth).
    bool colourOnly_ = false;
    // No stage samples a map, colourOnly_, and the early depth test is off
    // or always passes: a triangle whose colours are flat is one colour.
    bool flatSpans_ = false;
    // The anti-aliased spans' depth test after the alpha test, sample by
    // sample (ShadeSampledSpans runs one that writes nothing before).
    bool lateTest_ = false;
    // Anti-aliased spans whose samples are all covered blend and write each
    // plane's row in place (the write reads nothing of the old colours).
    bool fullSampleSpans_ = false;
    // RGB565 with every component written: the write keeps the blended
    // colour's bits and reads nothing of the old one.
    bool fullWrite_ = false;
    // The gathered spans' blend and write where AVX2 has one (null
    // otherwise), and the bits or-ed into the old colours (BlendSpan's).
    BlendEightsRun gatheredBlend_ = nullptr;
    uint32_t opaqueBits_ = 0;
    bool alphaPasses_[256] = {};  // the alpha test's verdict by alpha
    bool alphaAlways_ = false;    // and whether every alpha passes
    // The coordinates the span path interpolates: those below the last a
    // stage samples with, and those below the last one with a level of
    // detail for the neighbours.
    int spanCoords_ = 0;
    int lodCoords_ = 0;
    unsigned lodMask_ = 0;  // bit g: a stage with a level of detail reads coordinate g
    // Maps whose decoded levels the span path reads directly: at level of
    // detail 0 a span at a time, with a level of detail pixel by pixel.
    uint8_t decodedMaps_ = 0;
    uint8_t decodedLodMaps_ = 0;
    // Maps too large to decode whole, sampled at level of detail 0: a span
    // decodes the tiles its points reach, then reads them as decodedMaps_.
    uint8_t tiledMaps_ = 0;
    DecodedSampler decoded_[8];
    // The span being gathered, and its inputs to the TEV by stage and
    // component; pixels past a span's end keep earlier, valid values.
    uint32_t depths_[kSpan] = {};    // the lanes' depths, unless colourOnly_
    double weights_[3][kSpan] = {};  // barycentric weights of the lanes
    int xs_[kSpan] = {};             // and their columns
    // A row's pixels that passed the early depth test (EarlyDepthRowAvx2).
    int rowXs_[kMaxRowPixels] = {};
    double rowWeights_[3][kMaxRowPixels] = {};
    SpanVertices vertices_;  // the triangle's, for InterpolateSpan
    uint8_t texels_[16][4][kSpan] = {};
    uint8_t rasterised_[2][4][kSpan] = {};
    TevSpanInputs tevInputs_;  // LaneColours'
    TevSpanTable tevTable_;    // and its TEV's table, its constant rows kept for the draw
    float coords_[8][2][kSpan] = {};
    // The coordinates one pixel right and one down, for the level of detail.
    float coordsRight_[8][2][kSpan] = {};
    float coordsDown_[8][2][kSpan] = {};
    // The anti-aliased format's row: its pixels' covered samples (bit s for
    // sample s), their centres' edge functions and their samples' depths
    // (last, so the aliased path's members keep their places).
    uint8_t rowMasks_[kMaxRowPixels] = {};
    int64_t rowCentres_[3][kMaxRowPixels] = {};
    uint32_t rowDepths_[3][kMaxRowPixels] = {};
    // The gathered span (GatherSampledRow): its lanes' columns, masks,
    // weights and samples' depths (with room for a group of eight past
    // kSpan), and the rows they come from, each a stretch of lanes.
    struct GatheredRow {
        int y = 0;
        int start = 0;
        int count = 0;
    };
    int gatheredXs_[kSpan + 8] = {};
    uint8_t gatheredMasks_[kSpan + 8] = {};
    double gatheredWeights_[3][kSpan + 8] = {};
    uint32_t gatheredDepths_[3][kSpan + 8] = {};
    GatheredRow gatheredRows_[kSpan] = {};
    int gathered_ = 0;
    int gatheredRowCount_ = 0;
};

}  // namespace gx
