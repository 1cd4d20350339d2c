// Sampling a map too large to decode whole, as a frame's full-screen pass
// over a copied frame reads it: every pixel of a 640 × 448 RGB565 image,
// bilinear, 32 points a span, the image's memory new every frame (a copy
// rewrote it). The peer is the per-point sampler over the texture cache
// (`SampleTexture` with the cache: a tile check and a texel fetch per
// texel); the other reads the decoded tiles a span reaches four or eight
// points at a time (`DecodeSpanTexels`, `SampleDecoded`). The `ratio`
// counter of the second is its time over the peer's, measured in the same
// run. A second pair decodes every tile of the image: texel by texel
// (`FetchTexel`, the peer) and a tile at a time (`DecodeTileTexels`). A
// third samples on the texel centres against a third of a texel off them.
// Over maps decoded before the passes, the row loads against gathers, and
// the filter against its former form (`BM_FilterWords`). The close-up's
// glitter streaks and a mipmapped map whose spans cross levels against
// the span samplers before (`BM_StreakTaps`, `BM_LevelCrossingSpans`); the
// outfit's level choices eight at a time against one by one (`BM_LodChoice`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"
#include "gx/texture_sampler.h"
#include "gx/texture_sampler_avx2.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 448;
constexpr uint32_t kRgb565 = 0x4;

std::vector<uint8_t> MakeImage() {
    // Room for the largest tiles (RGBA8) at this size.
    std::vector<uint8_t> bytes(gx::LevelSize(0x6, kWidth, kHeight));
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

gx::TextureImage Image(const std::vector<uint8_t>& bytes) {
    gx::TextureImage image;
    image.data = bytes.data();
    image.size = bytes.size();
    image.format = kRgb565;
    image.width = kWidth;
    image.height = kHeight;
    return image;
}

gx::TextureMap Map() {
    gx::TextureMap map;
    map.width = kWidth;
    map.height = kHeight;
    map.format = kRgb565;
    map.magFilter = 1;
    map.minFilter = 1;
    return map;
}

// One frame's pass: every pixel's centre, a span of 32 at a time.
double Pass(gx::TextureCache& cache, const gx::TextureImage& image, const gx::TextureMap& map,
            uint64_t epoch, bool tiled, float offset = 0.5f) {
    const auto start = std::chrono::steady_clock::now();
    cache.Bind(image, epoch);
    gx::DecodedSampler sampler;
    if (tiled && !gx::PrepareTiledSampler(map, cache, sampler)) {
        return 0.0;
    }
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    uint32_t sum = 0;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x0 = 0; x0 < kWidth; x0 += gx::kSpan) {
            for (int i = 0; i < gx::kSpan; ++i) {
                s[i] = (static_cast<float>(x0 + i) + offset) / kWidth;
                t[i] = (static_cast<float>(y) + offset) / kHeight;
            }
            if (tiled) {
                gx::DecodeSpanTexels(sampler, s, t, gx::kSpan);
                gx::SampleDecoded(sampler, s, t, gx::kSpan, out);
            } else {
                for (int i = 0; i < gx::kSpan; ++i) {
                    const gx::Rgba texel = gx::SampleTexture(map, cache, s[i], t[i], 0.0f);
                    out[0][i] = texel.r;
                    out[1][i] = texel.g;
                    out[2][i] = texel.b;
                    out[3][i] = texel.a;
                }
            }
            sum += out[0][5] + out[3][17];
        }
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LargeMapPass(benchmark::State& state) {
    const bool tiled = state.range(0) != 0;
    const std::vector<uint8_t> bytes = MakeImage();
    const gx::TextureImage image = Image(bytes);
    const gx::TextureMap map = Map();
    gx::TextureCache own, peer;
    uint64_t epoch = 0;
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ++epoch;
        ownTime += Pass(own, image, map, epoch, tiled);
        if (tiled) {
            state.PauseTiming();
            peerTime += Pass(peer, image, map, epoch, false);
            state.ResumeTiming();
        }
    }
    if (tiled && peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LargeMapPass)->ArgName("tiled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The tiled pass with its points a third of a texel off the centres, so
// every point weighs four texels (the peer), and on the centres (here at
// 640 × 448, where some points' texel coordinates round a hair off the
// centre and most do not): eights of points whose weights are all zero
// across or down fetch and blend only the texels they weigh. `ratio` is
// the centred pass's time over the peer's.
void BM_TiledPassCentres(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MakeImage();
    const gx::TextureImage image = Image(bytes);
    const gx::TextureMap map = Map();
    gx::TextureCache own, peer;
    uint64_t epoch = 0;
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ++epoch;
        ownTime += Pass(own, image, map, epoch, true, 0.5f);
        state.PauseTiming();
        peerTime += Pass(peer, image, map, epoch, true, 0.5f + 1.0f / 3.0f);
        state.ResumeTiming();
    }
    if (peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_TiledPassCentres)->Unit(benchmark::kMillisecond);

// Spans over maps decoded before the pass, as a frame's draws read them:
// an 8 × 8 RGB565 map repeated and magnified 16 times, a 320 × 224 RGBA8
// map magnified 8 times, a copy's size of I8 drawn back one to one (on
// the texel centres) and the same a third of a texel off the centres
// (every point weighs four texels). Each pass samples every span of the
// screen, its tiles decoded once before the passes (by the first).
struct SpanCase {
    uint32_t format, width, height;
    uint8_t wrap;
    float texelsPerPixel;
    float offset;  // of the first point from a texel's centre, in texels
};

const SpanCase kSpanCases[] = {{0x4, 8, 8, 1, 1.0f / 16.0f, 0.0f},
                               {0x6, 320, 224, 1, 1.0f / 8.0f, 0.0f},
                               {0x1, kWidth, kHeight, 0, 1.0f, 0.0f},
                               {0x1, kWidth, kHeight, 0, 1.0f, 1.0f / 3.0f}};

using SampleSpan = bool (*)(const gx::DecodedSampler&, const float*, const float*, int,
                            uint8_t (*)[gx::kSpan]);

// `ratio`: the time of `own`'s passes over `peer`'s, timed in the same run.
void SpanPasses(benchmark::State& state, const SpanCase& c, SampleSpan own, SampleSpan peer) {
    const std::vector<uint8_t> bytes = MakeImage();
    gx::TextureImage image = Image(bytes);
    image.format = c.format;
    image.width = c.width;
    image.height = c.height;
    gx::TextureMap map = Map();
    map.format = static_cast<uint8_t>(c.format);
    map.width = static_cast<uint16_t>(c.width);
    map.height = static_cast<uint16_t>(c.height);
    map.wrapS = map.wrapT = c.wrap;
    gx::TextureCache cache;
    cache.Bind(image, 1);
    gx::DecodedSampler sampler;
    if (!gx::PrepareDecodedSampler(map, cache, sampler) &&
        !gx::PrepareTiledSampler(map, cache, sampler)) {
        state.SkipWithError("no decoded sampler");
        return;
    }
    std::vector<float> coords;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            coords.push_back(((static_cast<float>(x) + 0.5f) * c.texelsPerPixel + c.offset) /
                             c.width);
        }
    }
    std::vector<float> rows(kHeight);
    for (uint32_t y = 0; y < kHeight; ++y) {
        rows[y] = ((static_cast<float>(y) + 0.5f) * c.texelsPerPixel + c.offset) / c.height;
    }
    alignas(32) float t[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    auto pass = [&](SampleSpan sample) {
        const auto start = std::chrono::steady_clock::now();
        uint32_t sum = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (float& v : t) {
                v = rows[y];
            }
            for (uint32_t x0 = 0; x0 < kWidth; x0 += gx::kSpan) {
                const float* s = coords.data() + static_cast<size_t>(y) * kWidth + x0;
                if (sampler.tiled) {
                    gx::DecodeSpanTexels(sampler, s, t, gx::kSpan);
                }
                sample(sampler, s, t, gx::kSpan, out);
                sum += out[0][5] + out[3][17];
            }
        }
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pass(own);
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += pass(own);
        state.PauseTiming();
        peerTime += pass(peer);
        state.ResumeTiming();
    }
    if (peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

// Eights of points on one row within sixteen texels load their texels
// along the row (`SampleDecodedAvx2`); the peer gathers every texel
// (`SampleDecodedGatheredAvx2`).
void BM_RowLoads(benchmark::State& state) {
    SpanPasses(state, kSpanCases[state.range(0)], gx::SampleDecodedAvx2,
               gx::SampleDecodedGatheredAvx2);
}
// 0: 8 × 8 magnified 16 times, 1: 320 × 224 magnified 8 times, 2: one to
// one, 3: one to one off the centres.
BENCHMARK(BM_RowLoads)->ArgName("map")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// A level eight texels a row across read through the window of its whole
// row (`SampleDecodedAvx2`), against the window found from the eight's
// least and greatest column (the peer, `UseMeasuredWindows`): the 8 × 8
// RGB565 map magnified 16 times, as the karaoke round reads it (1.58 G
// points).
bool SampleWithWholeRowWindows(const gx::DecodedSampler& sampler, const float* s, const float* t,
                               int count, uint8_t (*out)[gx::kSpan]) {
    gx::UseMeasuredWindows(false);
    return gx::SampleDecodedAvx2(sampler, s, t, count, out);
}

bool SampleWithMeasuredWindows(const gx::DecodedSampler& sampler, const float* s, const float* t,
                               int count, uint8_t (*out)[gx::kSpan]) {
    gx::UseMeasuredWindows(true);
    const bool sampled = gx::SampleDecodedAvx2(sampler, s, t, count, out);
    gx::UseMeasuredWindows(false);
    return sampled;
}

void BM_WholeRowWindows(benchmark::State& state) {
    SpanPasses(state, kSpanCases[0], SampleWithWholeRowWindows, SampleWithMeasuredWindows);
}
BENCHMARK(BM_WholeRowWindows)->Unit(benchmark::kMillisecond);

// The filter in words of a texel's own lane, a lerp by one rounding
// multiply, and the planes by one shuffle (`SampleDecodedAvx2`), against
// the former filter: each half of the points widened, two multiplies a
// lerp, the planes unpacked (`SampleDecodedWordsAvx2`, the peer).
void BM_FilterWords(benchmark::State& state) {
    SpanPasses(state, kSpanCases[state.range(0)], gx::SampleDecodedAvx2,
               gx::SampleDecodedWordsAvx2);
}
BENCHMARK(BM_FilterWords)->ArgName("map")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// Every iteration times `run(false)` (its seconds) and, paused, the way
// before `run(true)`; `ratio` is the first over the second.
template <typename Run>
void RatioAgainstFormer(benchmark::State& state, Run&& run) {
    double ownTime = 0.0, peerTime = 0.0;
    for (auto _ : state) {
        ownTime += run(false);
        state.PauseTiming();
        peerTime += run(true);
        state.ResumeTiming();
    }
    gx::UseFormerSpanSampling(false);
    if (peerTime > 0.0) {
        state.counters["ratio"] = ownTime / peerTime;
    }
}

// The close-up's glitter streaks: a half-size I8 grab (320 × 224, too
// large to decode whole, copied anew each frame) read one to one on texel
// centres by six taps a pixel, each a texel further along a diagonal, over
// a 160 × 112 corner, 32 points a span and the tiles each tap's span
// reaches decoded first (`DecodeSpanTexels`, `SampleDecoded`), four
// streaks a frame. The peer is the way before (`UseFormerSpanSampling`:
// the reach one axis at a time, its last steps point by point).
void BM_StreakTaps(benchmark::State& state) {
    constexpr uint32_t kGrabWidth = 320, kGrabHeight = 224;
    constexpr int kTaps = 6;
    const std::vector<uint8_t> bytes = MakeImage();
    gx::TextureImage image = Image(bytes);
    image.format = 0x1;
    image.width = kGrabWidth;
    image.height = kGrabHeight;
    gx::TextureMap map = Map();
    map.format = 0x1;
    map.width = kGrabWidth;
    map.height = kGrabHeight;
    gx::TextureCache cache;
    uint64_t epoch = 0;
    alignas(32) float s[kTaps][gx::kSpan], t[kTaps][gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    auto frame = [&](bool former) {
        gx::UseFormerSpanSampling(former);
        const auto start = std::chrono::steady_clock::now();
        cache.Bind(image, ++epoch);
        gx::DecodedSampler sampler;
        if (!gx::PrepareTiledSampler(map, cache, sampler)) {
            return 0.0;
        }
        uint32_t sum = 0;
        for (const int dx : {-1, 1}) {
            for (const int dy : {-1, 1}) {
                for (uint32_t y = 0; y < kGrabHeight / 2; ++y) {
                    for (uint32_t x0 = 0; x0 < kGrabWidth / 2; x0 += gx::kSpan) {
                        for (int k = 0; k < kTaps; ++k) {
                            for (int i = 0; i < gx::kSpan; ++i) {
                                s[k][i] = (static_cast<float>(x0 + i) + 0.5f +
                                           static_cast<float>((k + 1) * dx)) /
                                          kGrabWidth;
                                t[k][i] = (static_cast<float>(y) + 0.5f +
                                           static_cast<float>((k + 1) * dy)) /
                                          kGrabHeight;
                            }
                        }
                        for (int k = 0; k < kTaps; ++k) {
                            gx::DecodeSpanTexels(sampler, s[k], t[k], gx::kSpan);
                            gx::SampleDecoded(sampler, s[k], t[k], gx::kSpan, out);
                            sum += out[0][3] + out[2][29];
                        }
                    }
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    RatioAgainstFormer(state, frame);
    state.SetItemsProcessed(state.iterations() * 4 * kTaps * (kGrabWidth / 2) * (kGrabHeight / 2));
}
BENCHMARK(BM_StreakTaps)->Unit(benchmark::kMillisecond);

// The close-up's outfit: a mipmapped 32 × 32 map decoded whole (linear
// texels, the nearest level, a bias of -0.8), `edgeLod` as given.
struct OutfitMap {
    static constexpr uint16_t kSide = 32;
    std::vector<uint8_t> bytes = MakeImage();
    gx::TextureMap map;
    gx::TextureCache cache;
    gx::DecodedSampler sampler;

    explicit OutfitMap(bool edgeLod) {
        gx::TextureImage image = Image(bytes);
        image.format = 0x6;
        image.width = image.height = kSide;
        map = Map();
        map.format = 0x6;
        map.width = map.height = kSide;
        map.wrapS = map.wrapT = 0;
        map.minFilter = 3;
        map.mipmapped = true;
        map.lodBias = -0.8f;
        map.maxLod = 5.0f;
        map.edgeLod = edgeLod;
        cache.Bind(image, 1);
    }
    // False (the benchmark skipped) where the map gives no sampler with
    // levels.
    bool Prepare(benchmark::State& state) {
        if (!gx::PrepareDecodedSampler(map, cache, sampler) || !sampler.lod) {
            state.SkipWithError("no decoded sampler with levels");
            return false;
        }
        return true;
    }
};

// A mipmapped 32 × 32 map decoded whole (linear texels, the nearest level,
// a negative bias), as the close-up's outfit wears it: 640 × 448 points
// whose footprint grows along each span from a third of a texel to a few,
// so some of a span's eights read two levels. The peer is the way before
// (`UseFormerSpanSampling`: the rest of a span after such an eight went
// four points at a time).
void BM_LevelCrossingSpans(benchmark::State& state) {
    constexpr uint16_t kSide = OutfitMap::kSide;
    OutfitMap outfit(false);
    if (!outfit.Prepare(state)) {
        return;
    }
    const gx::DecodedSampler& sampler = outfit.sampler;
    alignas(32) float coords[6][gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    auto pass = [&](bool former) {
        gx::UseFormerSpanSampling(former);
        const auto start = std::chrono::steady_clock::now();
        uint32_t sum = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x0 = 0; x0 < kWidth; x0 += gx::kSpan) {
                const float t0 = static_cast<float>(y) / kHeight;
                for (int i = 0; i < gx::kSpan; ++i) {
                    // Texels a pixel: from 1/3 at the span's start to 1/3
                    // + 0.1 a point, the span starting further along each
                    // row.
                    const float footprint =
                        (1.0f / 3.0f + 0.1f * static_cast<float>((x0 / gx::kSpan + i) % 40)) /
                        kSide;
                    coords[0][i] = static_cast<float>(x0 + i) / kWidth;
                    coords[1][i] = t0;
                    coords[2][i] = coords[0][i] + footprint;
                    coords[3][i] = t0;
                    coords[4][i] = coords[0][i];
                    coords[5][i] = t0 + footprint;
                }
                const gx::LodSpan span{coords[0], coords[1], coords[2],
                                       coords[3], coords[4], coords[5]};
                gx::SampleDecodedLodSpan(sampler, span, gx::kSpan, out);
                sum += out[0][3] + out[2][29];
            }
        }
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    RatioAgainstFormer(state, pass);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LevelCrossingSpans)->Unit(benchmark::kMillisecond);

// The close-up's outfit as the round samples it: a mipmapped 32 × 32 map
// decoded whole (linear texels, the nearest level, a bias of -0.8) over
// 640 × 448 points a third of a texel to `footprint` tenths of a texel
// apart (mostly magnified, as in the round; 30: up to three texels, some
// points a level or two down). The peer chooses each point's level from
// its logarithm one by one (`UseScalarLodChoice`), the way before; the
// planes are compared first.
void BM_LodChoice(benchmark::State& state) {
    constexpr uint16_t kSide = OutfitMap::kSide;
    const float widest = static_cast<float>(state.range(0)) / 10.0f;
    OutfitMap outfit(true);
    if (!outfit.Prepare(state)) {
        return;
    }
    const gx::DecodedSampler& sampler = outfit.sampler;
    alignas(32) float coords[6][gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    // Each column's footprint, in a pattern that repeats every 97 columns.
    std::vector<float> footprints(kWidth);
    for (uint32_t x = 0; x < kWidth; ++x) {
        const float along = static_cast<float>(x % 97) / 96.0f;
        footprints[x] = (1.0f / 3.0f + (widest - 1.0f / 3.0f) * along) / kSide;
    }
    uint64_t check = 0;
    // `hash`: the planes summed into `check` (outside the timed passes).
    auto pass = [&](bool scalar, bool hash = false) {
        gx::UseScalarLodChoice(scalar);
        const auto start = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x0 = 0; x0 < kWidth; x0 += gx::kSpan) {
                const float t0 = static_cast<float>(y) / kHeight;
                for (int i = 0; i < gx::kSpan; ++i) {
                    const float footprint = footprints[(x0 + i + 7 * y) % kWidth];
                    coords[0][i] = static_cast<float>(x0 + i) / kWidth;
                    coords[1][i] = t0;
                    coords[2][i] = coords[0][i] + footprint;
                    coords[3][i] = t0 + footprint * 0.25f;
                    coords[4][i] = coords[0][i];
                    coords[5][i] = t0 + footprint;
                }
                const gx::LodSpan span{coords[0], coords[1], coords[2],
                                       coords[3], coords[4], coords[5]};
                gx::SampleDecodedLodSpan(sampler, span, gx::kSpan, out);
                for (int i = 0; hash && i < gx::kSpan; ++i) {
                    sum = sum * 31 + out[0][i] + (out[1][i] << 8) + (out[2][i] << 16) +
                          (static_cast<uint64_t>(out[3][i]) << 24);
                }
                sum += out[0][3] + out[2][29];
            }
        }
        check = sum;
        benchmark::DoNotOptimize(sum);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    pass(true, true);
    const uint64_t before = check;
    pass(false, true);
    if (check != before) {
        gx::UseScalarLodChoice(false);
        state.SkipWithError("the choices eight at a time gave other texels");
        return;
    }
    RatioAgainstFormer(state, [&](bool scalar) { return pass(scalar); });
    gx::UseScalarLodChoice(false);
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_LodChoice)->ArgName("footprint")->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond);

// Eights of points on consecutive columns of a row loaded as they lie
// (`SampleDecodedAvx2`), against their texels picked out by lane (the
// peer, `UseFormerSpanSampling`), over the span cases above.
bool SampleWithColumnsInOrder(const gx::DecodedSampler& sampler, const float* s, const float* t,
                              int count, uint8_t (*out)[gx::kSpan]) {
    gx::UseFormerSpanSampling(false);
    return gx::SampleDecodedAvx2(sampler, s, t, count, out);
}
bool SampleWithPickedColumns(const gx::DecodedSampler& sampler, const float* s, const float* t,
                             int count, uint8_t (*out)[gx::kSpan]) {
    gx::UseFormerSpanSampling(true);
    return gx::SampleDecodedAvx2(sampler, s, t, count, out);
}
void BM_ColumnsInOrder(benchmark::State& state) {
    SpanPasses(state, kSpanCases[state.range(0)], SampleWithColumnsInOrder,
               SampleWithPickedColumns);
    gx::UseFormerSpanSampling(false);
}
BENCHMARK(BM_ColumnsInOrder)->ArgName("map")->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_DecodeTiles(benchmark::State& state) {
    const bool whole = state.range(1) != 0;
    std::vector<uint8_t> bytes = MakeImage();
    gx::TextureImage image = Image(bytes);
    image.format = static_cast<uint32_t>(state.range(0));
    const gx::TileShape shape = gx::TileShapeOf(image.format);
    const uint32_t across = kWidth / shape.width, down = kHeight / shape.height;
    std::vector<gx::Rgba> texels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        for (uint32_t tile = 0; tile < across * down; ++tile) {
            const uint32_t s0 = tile % across * shape.width, t0 = tile / across * shape.height;
            gx::Rgba* out = texels.data() + static_cast<size_t>(t0) * kWidth + s0;
            if (whole) {
                gx::DecodeTileTexels(image, tile, out, kWidth);
                continue;
            }
            for (uint32_t y = 0; y < shape.height; ++y) {
                for (uint32_t x = 0; x < shape.width; ++x) {
                    out[y * kWidth + x] = gx::FetchTexel(image, s0 + x, t0 + y);
                }
            }
        }
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
// Formats: RGB565, RGBA8, I8, CMPR; 0 texel by texel, 1 a tile at a time.
BENCHMARK(BM_DecodeTiles)
    ->ArgNames({"format", "tile"})
    ->ArgsProduct({{0x4, 0x6, 0x1, 0xE}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
