#include "gx/pixel_shader.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "gx/pixel_engine.h"
#include "gx/texture_sampler.h"
#include "gx/vector_level.h"

namespace gx {

namespace {
std::atomic<bool> referencePath{false};
std::atomic<bool> generalSampledRows{false};
std::atomic<bool> generalRowWeights{false};
std::atomic<bool> generalSampledWrites{false};
std::atomic<bool> sampledSpansByRow{false};
std::atomic<bool> shadedFlatSpans{false};
std::atomic<bool> everyAlphaVerdict{false};
std::atomic<bool> everyLodCoordinate{false};
// GXCompare's always: every relation passes.
constexpr uint8_t kCompareAlways = 7;

// A span's colours where each is written before it is read: an array of
// Rgba (whose members start at zero) would be cleared on every call.
struct SpanColours {
    SpanColours() {}  // NOLINT: the colours are left unset on purpose
    operator Rgba*() { return at; }
    union {
        Rgba at[kSpan];
    };
};

// The same for every covered sample of a gathered span (three a pixel),
// with room for the last group of eight.
struct GatheredColours {
    GatheredColours() {}  // NOLINT: as SpanColours
    operator Rgba*() { return at; }
    union {
        Rgba at[3 * kSpan + 8];
    };
};

// A lane's covered samples that pass the alpha test and, where the late
// depth test runs in the lanes, the depth test (each passing sample's depth
// written when the draw updates depth); a lane with a sample left is
// fogged at its depth.
template <typename SampleDepth>
inline uint32_t PassedSamples(const PixelState& ps, bool alphaPasses, uint32_t covered, bool late,
                              SampleDepth sampleDepth, uint32_t* const* depthRows, int ex,
                              FogWeights& fog, uint32_t depth, Rgba& colour) {
    uint32_t mask = alphaPasses ? covered : 0u;
    if (late && mask != 0) {
        for (int s = 0; s < 3; ++s) {
            if (!(mask & (1u << s))) {
                continue;
            }
            const uint32_t z = sampleDepth(s);
            if (!CompareValues(ps.depthFunction, z, depthRows[s][ex])) {
                mask &= ~(1u << s);
            } else if (ps.depthUpdate) {
                depthRows[s][ex] = z;
            }
        }
    }
    if (mask != 0 && ps.fogType != 0) {
        colour = MixFog(ps, colour, fog(depth));
    }
    return mask;
}
}  // namespace

void UseReferencePixelPath(bool reference) {
    referencePath.store(reference, std::memory_order_relaxed);
}

void UseGeneralSampledRows(bool general) {
    generalSampledRows.store(general, std::memory_order_relaxed);
}

void UseGeneralRowWeights(bool general) {
    generalRowWeights.store(general, std::memory_order_relaxed);
}

void UseGeneralSampledWrites(bool general) {
    generalSampledWrites.store(general, std::memory_order_relaxed);
}

void UseSampledSpansByRow(bool byRow) {
    sampledSpansByRow.store(byRow, std::memory_order_relaxed);
}

void UseShadedFlatSpans(bool shaded) {
    shadedFlatSpans.store(shaded, std::memory_order_relaxed);
}

void UseEveryAlphaVerdict(bool every) {
    everyAlphaVerdict.store(every, std::memory_order_relaxed);
}

void UseEveryLodCoordinate(bool every) {
    everyLodCoordinate.store(every, std::memory_order_relaxed);
}

void PixelShader::Bind(const DrawState& draw) {
    if (draw_ == &draw && serial_ == draw.serial) {
        return;
    }
    draw_ = &draw;
    serial_ = draw.serial;
    tevTable_.program = nullptr;
    reference_ = referencePath.load(std::memory_order_relaxed);
    spanBlend_ = !reference_ && SpanBlend(draw.pixel);
    plainWrite_ = !reference_ && PlainWrite(draw.pixel);
    const PixelState& ps = draw.pixel;
    replaceSpans_ = !reference_ && !ps.blendEnable && !ps.blendSubtract;
    lateDepth_ = ps.depthEnable && !ps.depthBeforeTexturing;
    colourOnly_ = !lateDepth_ && ps.fogType == 0;
    // The write needs the old colour only for components it leaves (an
    // update mask off); RGB565 and RGB8 keep nothing of it.
    fullWrite_ = ps.colourUpdate && ps.alphaUpdate && ps.pixelFormat == 2;
    fullSampleSpans_ = !reference_ && !generalSampledWrites.load(std::memory_order_relaxed) &&
                       (plainWrite_ || fullWrite_);
    // The gathered spans' blend, whole groups of eight with no copies for
    // the last (their arrays have room for it).
    gatheredBlend_ = nullptr;
    if (spanBlend_ && UseAvx2()) {
        gatheredBlend_ = plainWrite_ ? ChooseBlendEightsAvx2(ps.blendSource, ps.blendDestination)
                         : fullWrite_
                             ? ChooseBlendEightsRgb565Avx2(ps.blendSource, ps.blendDestination)
                             : nullptr;
    }
    opaqueBits_ = ps.pixelFormat != 1 ? 0xFF000000u : 0u;
    alphaAlways_ = true;
    for (int alpha = 0; alpha < 256; ++alpha) {
        alphaPasses_[alpha] = AlphaTest(draw.pixel, static_cast<uint8_t>(alpha));
        alphaAlways_ = alphaAlways_ && alphaPasses_[alpha];
    }
    // A draw's lanes start from zero in what it does not interpolate.
    std::memset(rasterised_, 0, sizeof rasterised_);
    std::memset(coords_, 0, sizeof coords_);
    std::memset(coordsRight_, 0, sizeof coordsRight_);
    std::memset(coordsDown_, 0, sizeof coordsDown_);
    // The span path interpolates only the coordinates a stage samples with
    // (those past the last read zero, as those the draw has none for), and
    // their neighbours only where a stage takes a level of detail.
    spanCoords_ = 0;
    lodCoords_ = 0;
    lodMask_ = 0;
    for (int n = 0; n < draw.stages; ++n) {
        const DrawState::StageInput& stage = draw.stage[n];
        if (stage.texEnabled) {
            spanCoords_ = std::max(spanCoords_, std::min(stage.coord + 1, draw.texCoords));
            if (stage.lod) {
                lodCoords_ = std::max(lodCoords_, std::min(stage.coord + 1, draw.texCoords));
                if (stage.coord < draw.texCoords) {
                    lodMask_ |= 1u << stage.coord;
                }
            }
        }
    }
    bool sampled = false;
    for (int n = 0; n < draw.stages; ++n) {
        sampled = sampled || draw.stage[n].texEnabled;
    }
    const bool earlyPasses =
        !ps.depthEnable || (ps.depthBeforeTexturing && ps.depthFunction == kCompareAlways);
    flatSpans_ = !reference_ && !ps.antiAlias && !sampled && colourOnly_ && earlyPasses;
    decodedMaps_ = 0;
    decodedLodMaps_ = 0;
    tiledMaps_ = 0;
    for (int m = 0; m < 8; ++m) {
        if (draw.sampledMaps & (1u << m)) {
            caches_[m].Bind(draw.images[m], draw.epoch);
            if (!reference_ && PrepareDecodedSampler(draw.textures[m], caches_[m], decoded_[m])) {
                uint8_t& set = decoded_[m].lod ? decodedLodMaps_ : decodedMaps_;
                set = static_cast<uint8_t>(set | 1u << m);
            } else if (!reference_ &&
                       PrepareTiledSampler(draw.textures[m], caches_[m], decoded_[m])) {
                uint8_t& set = decoded_[m].lod ? decodedLodMaps_ : tiledMaps_;
                set = static_cast<uint8_t>(set | 1u << m);
            }
        }
    }
}

void PixelShader::ShadeTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                                Efb& efb, int bandShift, int bandCount, int band) {
    TriangleSetup setup;
    const DrawState& d = *draw_;
    if (SetUpTriangle(a, b, c, d.bounds, setup, d.pixel.antiAlias)) {
        ShadeSetUp(setup, efb, bandShift, bandCount, band);
    }
}

void PixelShader::ShadeSetUp(const TriangleSetup& setup, Efb& efb, int bandShift, int bandCount,
                             int band, uint64_t* covered) {
    const DrawState& d = *draw_;
    if (d.pixel.antiAlias) {
        if (reference_) {
            if (covered != nullptr) {
                *covered +=
                    CountSampledCoverage(setup, d.pixel.samples, bandShift, bandCount, band);
            }
            ShadeSampledTriangle(setup, efb, bandShift, bandCount, band);
        } else {
            ShadeSampledSpans(setup, efb, bandShift, bandCount, band, covered);
        }
        return;
    }
    if (reference_) {
        if (covered != nullptr) {
            *covered += CountCoverage(setup, bandShift, bandCount, band);
        }
        RasterizeRows(setup, d.texCoords, d.colours, d.derivatives, bandShift, bandCount, band,
                      [this, &efb](const Fragment& f) { Shade(f, efb); });
        return;
    }
    ShadeSpans(setup, efb, bandShift, bandCount, band, covered);
}

void PixelShader::ShadeSpans(const TriangleSetup& t, Efb& efb, int bandShift, int bandCount,
                             int band, uint64_t* covered) {
    const DrawState& d = *draw_;
    PrepareSpanVertices(t, spanCoords_, d.colours, vertices_);
    uint64_t pixels = 0;
    if (FlatTriangle(t)) {
        // Every pixel's TEV inputs are the same, so its colour is: the
        // span's lanes all get it from the flat colour planes.
        for (int c = 0; c < d.colours; ++c) {
            for (int n = 0; n < 4; ++n) {
                std::memset(rasterised_[c][n], vertices_.flatColour[c][n], kSpan);
            }
        }
        SpanColours colours;
        LaneColours(kSpan, colours);
        const bool passes = alphaPasses_[colours[0].a];
        ForEachRowSpan(t, bandShift, bandCount, band,
                       [&](int y, int left, int right, int64_t*, const int64_t*) {
                           pixels += static_cast<uint64_t>(right - left + 1);
                           ShadeFlatRow(t, y, left, right, colours, passes, efb);
                       });
        if (covered != nullptr) {
            *covered += pixels;
        }
        return;
    }
    ForEachRowSpan(t, bandShift, bandCount, band,
                   [&](int y, int left, int right, int64_t* e, const int64_t* step) {
                       pixels += static_cast<uint64_t>(right - left + 1);
                       ShadeRow(t, y, left, right, e, step, efb);
                   });
    if (covered != nullptr) {
        *covered += pixels;
    }
}

bool PixelShader::FlatTriangle(const TriangleSetup& t) const {
    if (!flatSpans_ || vertices_.needsW || shadedFlatSpans.load(std::memory_order_relaxed)) {
        return false;  // needsW: a colour component varies
    }
    const PixelState& ps = draw_->pixel;
    return !(ps.depthEnable && ps.depthUpdate) || t.flatDepth;
}

void PixelShader::ShadeFlatRow(const TriangleSetup& t, int y, int left, int right,
                               const Rgba* colour, bool passes, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    const int ey = y - ps.scissorOffsetY;
    if (ey < 0 || ey >= Efb::kHeight) {
        return;
    }
    const int offsetX = ps.scissorOffsetX;
    const int first = std::max(left, offsetX) - offsetX;
    const int last = std::min(right, offsetX + Efb::kWidth - 1) - offsetX;
    if (first > last) {
        return;
    }
    if (ey + 1 < Efb::kHeight) {
        // As ShadeRow: the next row's stretch is fetched meanwhile.
        const Rgba* nextColour = efb.colourRow(ey + 1);
        for (int x = first; x <= std::min(last + 15, Efb::kWidth - 1); x += 16) {
            __builtin_prefetch(nextColour + x);
        }
    }
    // The early test that always passes writes every pixel's depth, also
    // where the alpha test rejects the colour.
    if (ps.depthEnable && ps.depthUpdate) {
        uint32_t* depthRow = efb.depthRow(ey);
        std::fill(depthRow + first, depthRow + last + 1, t.depth);
    }
    if (!passes) {
        return;
    }
    Rgba* row = efb.colourRow(ey);
    for (int x = first; x <= last; x += kSpan) {
        BlendAndWrite(colour, row + x, std::min(kSpan, last + 1 - x));
    }
}

void PixelShader::ShadeRow(const TriangleSetup& t, int y, int left, int right, int64_t* e,
                           const int64_t* step, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    const bool early = ps.depthEnable && ps.depthBeforeTexturing;
    const ScreenVertex& v0 = *t.v[0];
    const ScreenVertex& v1 = *t.v[1];
    const ScreenVertex& v2 = *t.v[2];
    const int ey = y - ps.scissorOffsetY;
    if (ey < 0 || ey >= Efb::kHeight) {
        return;
    }
    // The pixels inside the frame buffer's columns; the edge functions move
    // to the first of them.
    const int first = std::max(left, ps.scissorOffsetX);
    const int last = std::min(right, ps.scissorOffsetX + Efb::kWidth - 1);
    if (first > last) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        e[i] += step[i] * (first - left);
    }
    uint32_t* depthRow = efb.depthRow(ey);
    const int offsetX = ps.scissorOffsetX;
    if (ey + 1 < Efb::kHeight) {
        // The next row's stretch of the depth and colour planes, about
        // where this row's pixels lie, is fetched while this row is shaded
        // (a triangle's rows start a plane's line apart, where the
        // processor's own prefetch does not look).
        const uint32_t* nextDepth = efb.depthRow(ey + 1);
        const Rgba* nextColour = efb.colourRow(ey + 1);
        const int to = std::min(last - offsetX + 15, Efb::kWidth - 1);
        for (int x = first - offsetX; x <= to; x += 16) {
            __builtin_prefetch(nextDepth + x);
            __builtin_prefetch(nextColour + x);
        }
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2()) {
        // The whole row's depth test first (shading writes no depth here, so
        // the order does not matter), then its survivors in spans. Without
        // an early test every pixel passes (the function that always does,
        // writing nothing): the row's weights four at a time all the same.
        constexpr uint8_t kAlways = 7;
        const int passed =
            EarlyDepthRowAvx2(t, e, step, first, last, early ? ps.depthFunction : kAlways,
                              early && ps.depthUpdate, depthRow, offsetX, rowXs_, rowWeights_);
        // The spans interpolate from the row's weights where they lie (the
        // entries past `passed` hold earlier, finite weights).
        static_assert(kMaxRowPixels % kSpan == 0, "a span's groups stay inside the row");
        for (int start = 0; start < passed; start += kSpan) {
            const int count = std::min(kSpan, passed - start);
            const double* weights[3] = {rowWeights_[0] + start, rowWeights_[1] + start,
                                        rowWeights_[2] + start};
            InterpolateLanes(t, weights, count);
            ShadeLanes(rowXs_ + start, y, count, efb);
        }
        if (passed >= 0) {
            return;
        }
    }
#endif
    const double* gathered[3] = {weights_[0], weights_[1], weights_[2]};
    int lanes = 0;
    for (int x = first; x <= last; ++x) {
        double b[3] = {static_cast<double>(e[0]) * t.invArea, static_cast<double>(e[1]) * t.invArea,
                       static_cast<double>(e[2]) * t.invArea};
        for (int i = 0; i < 3; ++i) {
            e[i] += step[i];
        }
        if (early) {
            // Depth alone first: a hidden pixel costs no interpolation.
            const uint32_t depth =
                t.flatDepth ? t.depth : StoredDepth(b[0] * v0.z + b[1] * v1.z + b[2] * v2.z);
            if (!CompareValues(ps.depthFunction, depth, depthRow[x - offsetX])) {
                continue;
            }
            // Early depth writes even for pixels the alpha test rejects later.
            if (ps.depthUpdate) {
                depthRow[x - offsetX] = depth;
            }
        }
        xs_[lanes] = x;
        for (int i = 0; i < 3; ++i) {
            weights_[i][lanes] = b[i];
        }
        if (++lanes == kSpan) {
            InterpolateLanes(t, gathered, lanes);
            ShadeLanes(xs_, y, lanes, efb);
            lanes = 0;
        }
    }
    if (lanes > 0) {
        InterpolateLanes(t, gathered, lanes);
        ShadeLanes(xs_, y, lanes, efb);
    }
}

void PixelShader::InterpolateLanes(const TriangleSetup& t, const double* const* weights,
                                   int count) {
    const DrawState& d = *draw_;
    InterpolateSpan(t, vertices_, weights, count, spanCoords_, d.colours, nullptr,
                    SpanPlanes{rasterised_, coords_, false, colourOnly_ ? nullptr : depths_});
    if (lodCoords_ == 0) {
        return;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2() && !everyLodCoordinate.load(std::memory_order_relaxed)) {
        // Only the coordinates whose stages take a level of detail (the
        // karaoke round's mipmapped draw reads the third of three).
        InterpolateCoordsSpanAvx2(vertices_, weights, t.stepX, count, lodCoords_, lodMask_,
                                  coordsRight_);
        InterpolateCoordsSpanAvx2(vertices_, weights, t.stepY, count, lodCoords_, lodMask_,
                                  coordsDown_);
        return;
    }
#endif
    InterpolateCoordsSpan(t, vertices_, weights, t.stepX, count, lodCoords_, coordsRight_);
    InterpolateCoordsSpan(t, vertices_, weights, t.stepY, count, lodCoords_, coordsDown_);
}

void PixelShader::SampleSpan(int n, int count) {
    const DrawState::StageInput& stage = draw_->stage[n];
    const int c = stage.coord;
    if (tiledMaps_ & (1u << stage.map)) {
        DecodeSpanTexels(decoded_[stage.map], coords_[c][0], coords_[c][1], count);
        SampleDecoded(decoded_[stage.map], coords_[c][0], coords_[c][1], count, texels_[n]);
    } else if (decodedMaps_ & (1u << stage.map)) {
        SampleDecoded(decoded_[stage.map], coords_[c][0], coords_[c][1], count, texels_[n]);
    } else if (decodedLodMaps_ & (1u << stage.map)) {
        LodSpan span{coords_[c][0], coords_[c][1]};
        if (stage.lod) {
            span.sRight = coordsRight_[c][0];
            span.tRight = coordsRight_[c][1];
            span.sDown = coordsDown_[c][0];
            span.tDown = coordsDown_[c][1];
        }
        SampleDecodedLodSpan(decoded_[stage.map], span, count, texels_[n]);
    } else {
        for (int i = 0; i < count; ++i) {
            const Rgba texel = SampleLane(n, i);
            texels_[n][0][i] = texel.r;
            texels_[n][1][i] = texel.g;
            texels_[n][2][i] = texel.b;
            texels_[n][3][i] = texel.a;
        }
    }
}

void PixelShader::LaneColours(int count, Rgba* colours) {
    const DrawState& d = *draw_;
    // Kept from span to span (its 32 entries cost more to clear than the
    // stages' few to set): every stage's two entries are set here.
    TevSpanInputs& inputs = tevInputs_;
    for (int n = 0; n < d.stages; ++n) {
        const DrawState::StageInput& stage = d.stage[n];
        inputs.texture[n] = nullptr;
        inputs.rasterised[n] = nullptr;
        if (stage.texEnabled && stage.sameSample >= 0) {
            inputs.texture[n] = inputs.texture[stage.sameSample];
        } else if (stage.texEnabled) {
            SampleSpan(n, count);
            inputs.texture[n] = texels_[n];
        }
        if (stage.channel >= 0) {
            inputs.rasterised[n] = rasterised_[stage.channel];
        }
    }
    RunTevSpan(d.tev, inputs, count, colours, tevTable_);
}

void PixelShader::ShadeLanes(const int* xs, int y, int count, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    SpanColours colours;
    LaneColours(count, colours);
    // A span's pixels are all of one row (ShadeRow's), left to right.
    const int ey = y - ps.scissorOffsetY;
    Rgba* row = efb.colourRow(ey);
    // The pixels that pass the alpha test and then the late depth test
    // (which writes the depths of those it passes): each pixel's tests
    // read and write only its own place, so the span's order is kept.
    uint8_t passes[kSpan];
    int passing = 0;
    if (!lateDepth_ && alphaAlways_ && !everyAlphaVerdict.load(std::memory_order_relaxed)) {
        // No test to pass (the alpha test off, or one every alpha passes):
        // every lane does, with no verdict to look up.
        std::memset(passes, 1, sizeof passes);
        passing = count;
    } else if (!lateDepth_) {
        for (int i = 0; i < count; ++i) {
            passes[i] = alphaPasses_[colours[i].a] ? 1 : 0;
            passing += passes[i];
        }
    } else {
        uint32_t* depthRow = efb.depthRow(ey);
        for (int i = 0; i < count; ++i) {
            uint8_t pass = alphaPasses_[colours[i].a] ? 1 : 0;
            if (pass != 0) {
                uint32_t& stored = depthRow[xs[i] - ps.scissorOffsetX];
                const uint32_t z = depths_[i];
                if (!CompareValues(ps.depthFunction, z, stored)) {
                    pass = 0;
                } else if (ps.depthUpdate) {
                    stored = z;
                }
            }
            passes[i] = pass;
            passing += pass;
        }
    }
    if (ps.fogType != 0) {
        // The fog's weight depends on the depth alone and changes seldom
        // along a span: it is worked out only where it may change.
        FogWeights fog(ps);
        for (int i = 0; i < count; ++i) {
            if (passes[i] != 0) {
                colours[i] = MixFog(ps, colours[i], fog(depths_[i]));
            }
        }
    }
    if (passing == count && xs[count - 1] - xs[0] == count - 1) {
        // The usual span: side by side and all passing, so the blend
        // reads and writes the row where it lies.
        BlendAndWrite(colours, row + (xs[0] - ps.scissorOffsetX), count);
        return;
    }
    Rgba* targets[kSpan];
    SpanColours source, blended;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (passes[i] != 0) {
            Rgba* target = row + (xs[i] - ps.scissorOffsetX);
            targets[n] = target;
            source[n] = colours[i];
            blended[n] = *target;
            ++n;
        }
    }
    BlendAndWrite(source, blended, n);
    for (int i = 0; i < n; ++i) {
        *targets[i] = blended[i];
    }
}

void PixelShader::BlendAndWrite(const Rgba* source, Rgba* destination, int count) {
    const PixelState& ps = draw_->pixel;
    if (replaceSpans_ && plainWrite_) {
        std::copy(source, source + count, destination);
        return;
    }
    SpanColours old;
    if (!plainWrite_) {
        std::copy(destination, destination + count, old.at);
    }
    if (replaceSpans_) {
        std::copy(source, source + count, destination);
    } else if (spanBlend_) {
        BlendSpan(ps, source, destination, count);
    } else {
        for (int i = 0; i < count; ++i) {
            destination[i] = Blend(ps, source[i], destination[i]);
        }
    }
    if (!plainWrite_) {
        WrittenColourSpan(ps, old, destination, count);
    }
}

void PixelShader::ShadeSampledSpans(const TriangleSetup& t, Efb& efb, int bandShift, int bandCount,
                                    int band, uint64_t* pixels) {
    const DrawState& d = *draw_;
    const PixelState& ps = d.pixel;
    PrepareSpanVertices(t, spanCoords_, d.colours, vertices_);
    const SampledRows rows(t, ps.samples);
    // Short rows are gathered into spans of several rows (the pixels of a
    // triangle are each its own: their order does not matter).
    const bool gather = !sampledSpansByRow.load(std::memory_order_relaxed);
    const bool late = ps.depthEnable && !ps.depthBeforeTexturing;
    // A test after texturing that writes no depth (particles behind an
    // alpha test) gives each sample what it would give before shading: it
    // runs there, so hidden pixels are not shaded, and a sample is written
    // where both it and the alpha test pass, as before.
    const bool lateFirst = gather && late && !ps.depthUpdate;
    const bool early = (ps.depthEnable && ps.depthBeforeTexturing) || lateFirst;
    lateTest_ = late && !lateFirst;
    // An early test that passes every sample and writes nothing (the
    // full-screen passes' state) changes no mask: the row's pixels go on
    // as they are, without their samples' depths.
    const bool passEvery = early && ps.depthFunction == kCompareAlways && !ps.depthUpdate &&
                           !generalSampledRows.load(std::memory_order_relaxed);
    const bool test = early && !passEvery;
    // No sample's depth is read: the rows' pixels come with their weights
    // at once, without their edge functions kept for the depths.
    const bool weightsAtOnce =
        (!ps.depthEnable || passEvery) && !generalRowWeights.load(std::memory_order_relaxed);
    gathered_ = 0;
    gatheredRowCount_ = 0;
    uint64_t rowPixels = 0;  // the rows' pixels with a sample inside
    // Band by band: the rows of the other threads' bands are passed over
    // at once, and the rows of this thread's follow one another.
    const int bandHeight = 1 << bandShift;
    int y = t.y0;
    while (y <= t.y1) {
        const int bandEnd =
            bandCount > 1 ? std::min(t.y1, ((y >> bandShift) + 1) * bandHeight - 1) : t.y1;
        if (bandCount > 1 && ((y >> bandShift) % bandCount) != band) {
            y = bandEnd + 1;
            continue;
        }
        for (; y <= bandEnd; ++y) {
            const int ey = y - ps.scissorOffsetY;
            if (ey < 0 || ey >= Efb::kHeight) {
                continue;
            }
            // The row's pixels with a sample inside, then their samples'
            // depths, then the early depth test, the passing pixels kept in
            // order at the front of the row's arrays.
            int covered = 0;
            if (weightsAtOnce) {
                covered = rows.RowWeights(y, ps.scissorOffsetX, ps.scissorOffsetX + Efb::kWidth - 1,
                                          t.invArea, rowXs_, rowMasks_, rowWeights_);
            } else {
                rows.Row(y, ps.scissorOffsetX, ps.scissorOffsetX + Efb::kWidth - 1,
                         [&](int x, uint32_t mask, const int64_t* centre) {
                             rowXs_[covered] = x;
                             rowMasks_[covered] = static_cast<uint8_t>(mask);
                             for (int i = 0; i < 3; ++i) {
                                 rowCentres_[i][covered] = centre[i];
                             }
                             ++covered;
                         });
            }
            rowPixels += static_cast<uint64_t>(covered);
            if (covered == 0) {
                continue;
            }
            // The sample planes lie far apart: the next row's stretch of each,
            // about where this row's pixels lie, is fetched while this row is
            // shaded.
            if (ey + 1 < Efb::kHeight) {
                const int from = rowXs_[0] - ps.scissorOffsetX;
                const int to = rowXs_[covered - 1] - ps.scissorOffsetX;
                // Rows weighed at once read no depth: only their colours.
                const bool depths =
                    !weightsAtOnce || generalSampledWrites.load(std::memory_order_relaxed);
                for (int s = 0; s < 3; ++s) {
                    const uint32_t* depth =
                        s == 0 ? efb.depthRow(ey + 1) : efb.sampleDepthRow(s, ey + 1);
                    const Rgba* colour =
                        s == 0 ? efb.colourRow(ey + 1) : efb.sampleColourRow(s, ey + 1);
                    for (int x = from; x <= to + 15; x += 16) {
                        if (depths) {
                            __builtin_prefetch(depth + std::min(x, Efb::kWidth - 1));
                        }
                        __builtin_prefetch(colour + std::min(x, Efb::kWidth - 1));
                    }
                }
            }
            if (ps.depthEnable && !passEvery) {
                if (t.flatDepth) {
                    for (uint32_t(&plane)[kMaxRowPixels] : rowDepths_) {
                        std::fill(plane, plane + covered, t.depth);
                    }
                } else {
                    SampleDepths(t, rows.Offsets(y), rowCentres_, rowXs_, covered, rowDepths_);
                }
            }
            uint32_t* depthRows[3] = {efb.depthRow(ey), efb.sampleDepthRow(1, ey),
                                      efb.sampleDepthRow(2, ey)};
            int passed = 0;
            if (weightsAtOnce) {
                passed = covered;
            } else if (!test) {
                // Every pixel passes where it lies: attributes at its centre.
                for (int i = 0; i < 3; ++i) {
                    for (int k = 0; k < covered; ++k) {
                        rowWeights_[i][k] = static_cast<double>(rowCentres_[i][k]) * t.invArea;
                    }
                }
                passed = covered;
            } else {
                for (int k = 0; k < covered; ++k) {
                    uint32_t mask = rowMasks_[k];
                    const int x = rowXs_[k];
                    // A sample that fails keeps its colour.
                    const int ex = x - ps.scissorOffsetX;
                    for (int s = 0; s < 3; ++s) {
                        if (!(mask & (1u << s))) {
                            continue;
                        }
                        if (!CompareValues(ps.depthFunction, rowDepths_[s][k], depthRows[s][ex])) {
                            mask &= ~(1u << s);
                        } else if (ps.depthUpdate) {
                            depthRows[s][ex] = rowDepths_[s][k];
                        }
                    }
                    if (mask == 0) {
                        continue;
                    }
                    rowXs_[passed] = x;
                    rowMasks_[passed] = static_cast<uint8_t>(mask);
                    for (int s = 0; s < 3; ++s) {
                        rowDepths_[s][passed] = rowDepths_[s][k];
                    }
                    // Attributes at the pixel's centre.
                    for (int i = 0; i < 3; ++i) {
                        rowWeights_[i][passed] = static_cast<double>(rowCentres_[i][k]) * t.invArea;
                    }
                    ++passed;
                }
            }
            if (gather && passed < kSpan) {
                GatherSampledRow(t, y, 0, passed, lateTest_, efb);
                continue;
            }
            // The spans interpolate from the row's weights where they lie (the
            // entries past `passed` hold earlier, finite weights).
            for (int start = 0; start < passed; start += kSpan) {
                const int count = std::min(kSpan, passed - start);
                const double* weights[3] = {rowWeights_[0] + start, rowWeights_[1] + start,
                                            rowWeights_[2] + start};
                InterpolateLanes(t, weights, count);
                ShadeSampledLanes(y, start, count, efb);
            }
        }
    }
    if (gathered_ > 0) {
        ShadeGatheredLanes(t, gathered_, efb);
    }
    if (pixels != nullptr) {
        *pixels += rowPixels;
    }
}

void PixelShader::GatherSampledRow(const TriangleSetup& t, int y, int start, int count, bool late,
                                   Efb& efb) {
    // Copied in whole groups of eight: the gathered arrays have room past
    // kSpan for the last, and the row's entries past `count` hold earlier,
    // finite weights (the slots past a span's end must).
    constexpr int kGroup = 8;
    const auto copy = [](auto* to, const auto* from, int n) {
        for (int k = 0; k < n; k += kGroup) {
            std::memcpy(to + k, from + k, sizeof(*to) * kGroup);
        }
    };
    while (count > 0) {
        const int at = gathered_;
        const int take = std::min(count, kSpan - at);
        copy(gatheredXs_ + at, rowXs_ + start, take);
        copy(gatheredMasks_ + at, rowMasks_ + start, take);
        for (int i = 0; i < 3; ++i) {
            copy(gatheredWeights_[i] + at, rowWeights_[i] + start, take);
        }
        if (late) {
            for (int s = 0; s < 3; ++s) {
                copy(gatheredDepths_[s] + at, rowDepths_[s] + start, take);
            }
        }
        gatheredRows_[gatheredRowCount_++] = GatheredRow{y, at, take};
        gathered_ += take;
        start += take;
        count -= take;
        if (gathered_ == kSpan) {
            ShadeGatheredLanes(t, kSpan, efb);
            gathered_ = 0;
            gatheredRowCount_ = 0;
        }
    }
}

void PixelShader::ShadeGatheredLanes(const TriangleSetup& t, int count, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    // The lanes' weights past `count` are earlier, finite ones.
    const double* weights[3] = {gatheredWeights_[0], gatheredWeights_[1], gatheredWeights_[2]};
    InterpolateLanes(t, weights, count);
    SpanColours colours;
    LaneColours(count, colours);
    const bool late = lateTest_;
    const int offsetX = ps.scissorOffsetX;
    uint8_t masks[kSpan];
    if (!late && ps.fogType == 0 && alphaAlways_) {
        // Nothing to test or fog: each lane writes the samples it covers.
        std::memcpy(masks, gatheredMasks_, static_cast<size_t>(count));
    } else {
        FogWeights fog(ps);  // as ShadeLanes: the weight where it may change
        for (int r = 0; r < gatheredRowCount_; ++r) {
            const GatheredRow& row = gatheredRows_[r];
            const int ey = row.y - ps.scissorOffsetY;
            uint32_t* depthRows[3] = {efb.depthRow(ey), efb.sampleDepthRow(1, ey),
                                      efb.sampleDepthRow(2, ey)};
            for (int i = row.start; i < row.start + row.count; ++i) {
                masks[i] = static_cast<uint8_t>(PassedSamples(
                    ps, alphaPasses_[colours[i].a], gatheredMasks_[i], late,
                    [&](int s) { return gatheredDepths_[s][i]; }, depthRows,
                    gatheredXs_[i] - offsetX, fog, depths_[i], colours[i]));
            }
        }
    }
    // Every covered sample of the span, in whichever plane and row: where
    // it lies and the colour it takes. Each is one place of the frame
    // buffer, read and written once.
    Rgba* targets[3 * kSpan];
    GatheredColours source;
    int n = 0;
    for (int r = 0; r < gatheredRowCount_; ++r) {
        const GatheredRow& row = gatheredRows_[r];
        const int ey = row.y - ps.scissorOffsetY;
        Rgba* planes[3] = {efb.colourRow(ey), efb.sampleColourRow(1, ey),
                           efb.sampleColourRow(2, ey)};
        for (int i = row.start; i < row.start + row.count; ++i) {
            const uint32_t mask = masks[i];
            const int ex = gatheredXs_[i] - offsetX;
            for (int s = 0; s < 3; ++s) {
                targets[n] = planes[s] + ex;
                source[n] = colours[i];
                n += static_cast<int>((mask >> s) & 1u);
            }
        }
    }
    if (replaceSpans_ && plainWrite_) {
        for (int k = 0; k < n; ++k) {
            *targets[k] = source[k];
        }
        return;
    }
    GatheredColours written;
    for (int k = 0; k < n; ++k) {
        written[k] = *targets[k];
    }
    if (gatheredBlend_ != nullptr) {
        gatheredBlend_(source, written, (n + 7) & ~7, opaqueBits_);
    } else if (spanBlend_ && plainWrite_) {
        BlendSpan(ps, source, written, n);
    } else if (spanBlend_ && fullWrite_) {
        BlendSpanRgb565(ps, source, written, n);
    } else {
        GatheredColours old;
        std::copy(written.at, written.at + n, old.at);
        if (replaceSpans_) {
            std::copy(source.at, source.at + n, written.at);
        } else if (spanBlend_) {
            BlendSpan(ps, source, written, n);
        } else {
            for (int k = 0; k < n; ++k) {
                written[k] = Blend(ps, source[k], old[k]);
            }
        }
        if (!plainWrite_) {
            WrittenColourSpan(ps, old, written, n);
        }
    }
    for (int k = 0; k < n; ++k) {
        *targets[k] = written[k];
    }
}

void PixelShader::ShadeSampledLanes(int y, int start, int count, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    SpanColours colours;
    LaneColours(count, colours);
    const int ey = y - ps.scissorOffsetY;
    const bool late = lateTest_;
    const int* xs = rowXs_ + start;
    uint32_t* depthRows[3] = {efb.depthRow(ey), efb.sampleDepthRow(1, ey),
                              efb.sampleDepthRow(2, ey)};
    Rgba* colourRows[3] = {efb.colourRow(ey), efb.sampleColourRow(1, ey),
                           efb.sampleColourRow(2, ey)};
    uint8_t masks[kSpan];
    // Side by side (the usual span): each plane's pixels are read and
    // written where they lie, the uncovered ones written back as they were.
    const bool sideBySide = xs[count - 1] - xs[0] == count - 1;
    FogWeights fog(ps);  // as ShadeLanes: the weight where it may change
    // Nothing to test or fog (the full-screen passes): each lane writes
    // the samples it covers, and its colour is not read here.
    const bool coverOnly = !late && ps.fogType == 0 && alphaAlways_ &&
                           !generalSampledWrites.load(std::memory_order_relaxed);
    if (coverOnly) {
        std::memcpy(masks, rowMasks_ + start, static_cast<size_t>(count));
    }
    for (int i = 0; i < count && !coverOnly; ++i) {
        masks[i] = static_cast<uint8_t>(PassedSamples(
            ps, alphaPasses_[colours[i].a], rowMasks_[start + i], late,
            [&](int s) { return rowDepths_[s][start + i]; }, depthRows, xs[i] - ps.scissorOffsetX,
            fog, depths_[i], colours[i]));
    }
    // Every lane side by side with all three samples written (inside a
    // full-screen pass, away from its edges): each plane's row is blended
    // and written where it lies, with no copy of what it held, when the
    // write needs nothing of the old colour but the blend's input (every
    // component updated; RGB565's bits kept from the blended colour).
    if (sideBySide && fullSampleSpans_ && (spanBlend_ || replaceSpans_)) {
        uint8_t all = 7;
        for (int i = 0; i < count; ++i) {
            all &= masks[i];
        }
        if (all == 7) {
            for (int s = 0; s < 3; ++s) {
                Rgba* row = colourRows[s] + (xs[0] - ps.scissorOffsetX);
                if (replaceSpans_) {
                    std::memcpy(static_cast<void*>(row), colours.at, sizeof(Rgba) * count);
                    if (!plainWrite_) {
                        WrittenColourSpan(ps, row, row, count);
                    }
                } else if (plainWrite_) {
                    BlendSpan(ps, colours, row, count);
                } else {
                    BlendSpanRgb565(ps, colours, row, count);
                }
            }
            return;
        }
    }
    // Each sample plane: its covered pixels' colours blended over what they
    // cover and written.
    for (int s = 0; s < 3; ++s) {
        Rgba* targets[kSpan];
        SpanColours source, old, written;
        int n = count;
        Rgba* row = colourRows[s] + (xs[0] - ps.scissorOffsetX);
        if (sideBySide) {
            std::copy(row, row + count, old.at);
        } else {
            n = 0;
            for (int i = 0; i < count; ++i) {
                if (masks[i] & (1u << s)) {
                    targets[n] = colourRows[s] + (xs[i] - ps.scissorOffsetX);
                    source[n] = colours[i];
                    old[n] = *targets[n];
                    ++n;
                }
            }
        }
        const Rgba* from = sideBySide ? colours : source;
        if (replaceSpans_) {
            std::copy(from, from + n, written.at);
        } else if (spanBlend_) {
            std::copy(old.at, old.at + n, written.at);
            BlendSpan(ps, from, written, n);
        } else {
            for (int k = 0; k < n; ++k) {
                written[k] = Blend(ps, from[k], old[k]);
            }
        }
        if (!plainWrite_) {
            WrittenColourSpan(ps, old, written, n);
        }
        if (sideBySide) {
            for (int i = 0; i < count; ++i) {
                row[i] = (masks[i] >> s) & 1u ? written[i] : old[i];
            }
        } else {
            for (int k = 0; k < n; ++k) {
                *targets[k] = written[k];
            }
        }
    }
}

void PixelShader::ShadeSampledTriangle(const TriangleSetup& t, Efb& efb, int bandShift,
                                       int bandCount, int band) {
    const DrawState& d = *draw_;
    const ScreenVertex* v[3] = {t.v[0], t.v[1], t.v[2]};
    Fragment f;
    for (int y = t.y0; y <= t.y1; ++y) {
        if (bandCount > 1 && ((y >> bandShift) % bandCount) != band) {
            continue;
        }
        f.y = y;
        for (int x = t.x0; x <= t.x1; ++x) {
            int64_t e[3][3];
            const uint32_t mask =
                SampleCoverage(t, x, y, d.pixel.samples[(x & 1) + 2 * (y & 1)], e);
            if (mask == 0) {
                continue;
            }
            // Attributes at the pixel's centre, depth at each sample.
            const int64_t cx = int64_t{x} * 16 + 8, cy = int64_t{y} * 16 + 8;
            double b[3];
            for (int i = 0; i < 3; ++i) {
                b[i] = static_cast<double>(t.edges[i].at(cx, cy)) * t.invArea;
            }
            f.x = x;
            Interpolate(t, b, d.texCoords, d.colours, true, f, f.texCoord);
            if (d.derivatives) {
                double right[3] = {b[0] + t.stepX[0], b[1] + t.stepX[1], b[2] + t.stepX[2]};
                double down[3] = {b[0] + t.stepY[0], b[1] + t.stepY[1], b[2] + t.stepY[2]};
                Interpolate(t, right, d.texCoords, d.colours, false, f, f.texCoordRight);
                Interpolate(t, down, d.texCoords, d.colours, false, f, f.texCoordDown);
            }
            uint32_t z[3];
            for (int s = 0; s < 3; ++s) {
                double depth = 0.0;
                for (int i = 0; i < 3; ++i) {
                    depth += static_cast<double>(e[s][i]) * t.invArea / 3.0 * v[i]->z;
                }
                z[s] = t.flatDepth ? t.depth : StoredDepth(depth);
            }
            ShadeSamples(f, mask, z, efb);
        }
    }
}

void PixelShader::ShadeSamples(const Fragment& f, uint32_t mask, const uint32_t z[3], Efb& efb) {
    const PixelState& ps = draw_->pixel;
    int ex = f.x - ps.scissorOffsetX;
    int ey = f.y - ps.scissorOffsetY;
    if (!Efb::Inside(ex, ey)) {
        return;
    }
    // Depth per sample: a sample that fails keeps its colour.
    auto depthTest = [&]() {
        for (int s = 0; s < 3; ++s) {
            if (!(mask & (1u << s))) {
                continue;
            }
            if (!CompareValues(ps.depthFunction, z[s], efb.sampleDepth(s, ex, ey))) {
                mask &= ~(1u << s);
            } else if (ps.depthUpdate) {
                efb.setSampleDepth(s, ex, ey, z[s]);
            }
        }
        return mask != 0;
    };
    bool early = ps.depthEnable && ps.depthBeforeTexturing;
    if (early && !depthTest()) {
        return;
    }
    Rgba colour;
    if (!Colour(f, colour)) {
        return;
    }
    if (ps.depthEnable && !early && !depthTest()) {
        return;
    }
    colour = ApplyFog(ps, colour, f.z);
    for (int s = 0; s < 3; ++s) {
        if (mask & (1u << s)) {
            Rgba old = efb.sampleColour(s, ex, ey);
            efb.setSampleColour(s, ex, ey, WrittenColour(ps, old, Blend(ps, colour, old)));
        }
    }
}

void PixelShader::Shade(const Fragment& f, Efb& efb) {
    const DrawState& d = *draw_;
    const PixelState& ps = d.pixel;
    int ex = f.x - ps.scissorOffsetX;
    int ey = f.y - ps.scissorOffsetY;
    if (!Efb::Inside(ex, ey)) {
        return;
    }
    bool early = ps.depthEnable && ps.depthBeforeTexturing;
    if (early) {
        if (!CompareValues(ps.depthFunction, f.z, efb.depth(ex, ey))) {
            return;
        }
        // Early depth writes even for pixels the alpha test rejects later.
        if (ps.depthUpdate) {
            efb.setDepth(ex, ey, f.z);
        }
    }

    Rgba colour;
    if (Colour(f, colour)) {
        Finish(f, colour, efb);
    }
}

void PixelShader::Finish(const Fragment& f, Rgba colour, Efb& efb) {
    const PixelState& ps = draw_->pixel;
    const int ex = f.x - ps.scissorOffsetX;
    const int ey = f.y - ps.scissorOffsetY;
    if (ps.depthEnable && !ps.depthBeforeTexturing) {
        if (!CompareValues(ps.depthFunction, f.z, efb.depth(ex, ey))) {
            return;
        }
        if (ps.depthUpdate) {
            efb.setDepth(ex, ey, f.z);
        }
    }
    if (ps.fogType != 0) {
        colour = ApplyFog(ps, colour, f.z);
    }
    const Rgba old = efb.colour(ex, ey);
    efb.setColour(ex, ey, WrittenColour(ps, old, Blend(ps, colour, old)));
}

Rgba PixelShader::SampleLane(int n, int i) {
    const DrawState& d = *draw_;
    const DrawState::StageInput& stage = d.stage[n];
    const int coord = stage.coord;
    const float s = coords_[coord][0][i], t = coords_[coord][1][i];
    float lod = 0.0f;
    const TextureMap& texture = d.textures[stage.map];
    if (stage.lod) {
        TexDerivatives dv{coordsRight_[coord][0][i] - s, coordsRight_[coord][1][i] - t,
                          coordsDown_[coord][0][i] - s, coordsDown_[coord][1][i] - t};
        lod = ComputeLod(texture, dv);
    }
    return SampleTexture(texture, caches_[stage.map], s, t, lod);
}

Rgba PixelShader::SampleStage(int n, const Fragment& f) {
    const DrawState& d = *draw_;
    const DrawState::StageInput& stage = d.stage[n];
    int map = stage.map;
    int coord = stage.coord;
    float s = f.texCoord[coord][0], t = f.texCoord[coord][1];
    float lod = 0.0f;
    const TextureMap& texture = d.textures[map];
    if (stage.lod) {
        TexDerivatives dv{f.texCoordRight[coord][0] - s, f.texCoordRight[coord][1] - t,
                          f.texCoordDown[coord][0] - s, f.texCoordDown[coord][1] - t};
        lod = ComputeLod(texture, dv);
    }
    return SampleTexture(texture, caches_[map], s, t, lod);
}

bool PixelShader::Colour(const Fragment& f, Rgba& colour) {
    const DrawState& d = *draw_;
    TevInputs inputs;
    for (int n = 0; n < d.stages; ++n) {
        const DrawState::StageInput& stage = d.stage[n];
        if (stage.texEnabled && stage.sameSample >= 0) {
            inputs.texture[n] = inputs.texture[stage.sameSample];
        } else if (stage.texEnabled) {
            inputs.texture[n] = SampleStage(n, f);
        }
        if (stage.channel >= 0) {
            int c = stage.channel;
            inputs.rasterised[n] =
                Rgba{f.colour[c][0], f.colour[c][1], f.colour[c][2], f.colour[c][3]};
        }
    }
    colour = RunTevProgram(d.tev, inputs);
    return AlphaTest(d.pixel, colour.a);
}

}  // namespace gx
