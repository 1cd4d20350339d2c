// The karaoke close-up's sampling of its half-size I8 grab (320 × 224, too
// large to decode whole, copied anew each frame), against the ways before
// in the same binary, in the thread's processor time (`ratio`: ours over
// the peer's, every iteration running both):
// - `BM_GreyFilter`: the bilinear filter lerping one component of a grey
//   map's texels for the four (`SampleDecodedAvx2`), against all four
//   (`UseEveryComponentFilter`), over the grab magnified twice (every point
//   weighs four texels) and read one to one half a texel off across (as
//   the streaks' taps between columns: two texels a point);
// - `BM_TileBoxes`: six taps a pixel, each its span's tiles decoded first
//   (`DecodeSpanTexels`) and sampled, the tiles the last spans asked for
//   known decoded without their stamps, against every tile's stamp looked
//   at (`TextureCache::UseEveryTileCheck`);
// - `BM_WholeLevels`: six taps a pixel read one to one over a box of the
//   grab, the grab new every frame, its level decoded whole once the
//   spans asked for a texel's worth of points and their reach no longer
//   worked out, against every span's own tiles decoded
//   (`UseSpanTilesOnly`);
// - `BM_GrabsWhereTheyLie`: the masked blend's full-screen grabs, new every
//   frame (an RGBA8 and an I8 640 × 448 read one to one on texel centres,
//   an RGBA8 320 × 224 magnified twice), their spans read from the grabs'
//   bytes where every eight's texels lie within eight columns of a row and
//   the next, against every span's tiles decoded first
//   (`UseDecodedTiledSpans`);
// - `BM_ShortSpans`: spans of one to four points (a triangle's narrow rows)
//   over a 32 × 32 RGB5A3 map decoded whole, repeated and magnified, sampled
//   as an eight in AVX2 (`SampleDecoded`), against the SSE2 four
//   (`UseFourPointShortSpans`).

#include <benchmark/benchmark.h>
#include <cstdint>
#include <utility>
#include <vector>

#include "bench_clock.h"
#include "gx/texture_cache.h"
#include "gx/texture_decoder.h"
#include "gx/texture_sampler.h"
#include "gx/texture_sampler_avx2.h"
#include "gx/vector_level.h"

namespace {

constexpr uint32_t kGrabWidth = 320, kGrabHeight = 224;
constexpr uint32_t kScreenWidth = 640, kScreenHeight = 448;
constexpr uint32_t kI8 = 0x1;

using gxbench::ThreadSeconds;

// Runs `run(false)` (ours) and `run(true)` (the peer) every iteration; the
// benchmark's own time is ours, `ratio` ours over the peer's.
template <typename Run>
void RatioAgainstPeer(benchmark::State& state, Run&& run) {
    run(false);
    double ours = 0.0, theirs = 0.0;
    for (auto _ : state) {
        const double start = ThreadSeconds();
        run(false);
        const double middle = ThreadSeconds();
        state.PauseTiming();
        run(true);
        theirs += ThreadSeconds() - middle;
        state.ResumeTiming();
        ours += middle - start;
    }
    if (theirs > 0.0) {
        state.counters["ratio"] = ours / theirs;
    }
}

// Decodes and samples each of `kTaps` spans of points; a sum of some of
// the texels read, for the optimiser to keep.
template <int kTaps>
uint32_t SampleTapSpans(const gx::DecodedSampler& sampler, const float (&s)[kTaps][gx::kSpan],
                        const float (&t)[kTaps][gx::kSpan], uint8_t (&out)[4][gx::kSpan]) {
    uint32_t sum = 0;
    for (int k = 0; k < kTaps; ++k) {
        gx::DecodeSpanTexels(sampler, s[k], t[k], gx::kSpan);
        gx::SampleDecoded(sampler, s[k], t[k], gx::kSpan, out);
        sum += out[0][3] + out[2][29];
    }
    return sum;
}

struct Grab {
    std::vector<uint8_t> bytes;
    gx::TextureImage image;
    gx::TextureMap map;
};

// A grab of random bytes (the generator started at `seed`), filtered
// bilinearly: by default the karaoke close-up's I8 320 × 224.
Grab MakeGrab(uint32_t format = kI8, uint32_t width = kGrabWidth, uint32_t height = kGrabHeight,
              uint32_t seed = 12345) {
    Grab g;
    g.bytes.resize(gx::LevelSize(format, width, height));
    uint32_t state = seed;
    for (uint8_t& b : g.bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    g.image.data = g.bytes.data();
    g.image.size = g.bytes.size();
    g.image.format = format;
    g.image.width = width;
    g.image.height = height;
    g.map.width = static_cast<uint16_t>(width);
    g.map.height = static_cast<uint16_t>(height);
    g.map.format = static_cast<uint8_t>(format);
    g.map.magFilter = 1;
    g.map.minFilter = 1;
    return g;
}

// 0: the grab over the screen (magnified twice); 1: one to one over its
// own size, half a texel off across.
void BM_GreyFilter(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bool magnified = state.range(0) == 0;
    const Grab grab = MakeGrab();
    gx::TextureCache cache;
    cache.Bind(grab.image, 1);
    gx::DecodedSampler sampler;
    if (!gx::PrepareTiledSampler(grab.map, cache, sampler)) {
        state.SkipWithError("no tiled sampler");
        return;
    }
    const uint32_t width = magnified ? kScreenWidth : kGrabWidth;
    const uint32_t height = magnified ? kScreenHeight : kGrabHeight;
    const float scale = magnified ? 0.5f : 1.0f;
    const float across = magnified ? 0.0f : 0.5f;
    std::vector<float> s(width), t(height);
    for (uint32_t x = 0; x < width; ++x) {
        s[x] = ((static_cast<float>(x) + 0.5f) * scale + across) / kGrabWidth;
    }
    for (uint32_t y = 0; y < height; ++y) {
        t[y] = (static_cast<float>(y) + 0.5f) * scale / kGrabHeight;
    }
    alignas(32) float row[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    // Every tile decoded once, before the passes.
    for (uint32_t y = 0; y < height; ++y) {
        for (float& v : row) {
            v = t[y];
        }
        for (uint32_t x0 = 0; x0 < width; x0 += gx::kSpan) {
            gx::DecodeSpanTexels(sampler, s.data() + x0, row, gx::kSpan);
        }
    }
    RatioAgainstPeer(state, [&](bool peer) {
        gx::UseEveryComponentFilter(peer);
        uint32_t sum = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (float& v : row) {
                v = t[y];
            }
            for (uint32_t x0 = 0; x0 < width; x0 += gx::kSpan) {
                gx::SampleDecodedAvx2(sampler, s.data() + x0, row, gx::kSpan, out);
                sum += out[0][5] + out[3][17];
            }
        }
        benchmark::DoNotOptimize(sum);
    });
    gx::UseEveryComponentFilter(false);
    state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_GreyFilter)->ArgName("magnified")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Passes of the streaks' six taps a pixel over a grab whose memory is new
// every pass (bound at a new epoch, so its tiles are decoded again as the
// spans reach them): `tap(k, x, y)` gives tap k's (s, t) at pixel (x, y).
struct StreakPasses {
    static constexpr int kTaps = 6;
    const Grab grab = MakeGrab();
    gx::TextureCache cache;
    uint64_t epoch = 0;
    alignas(32) float s[kTaps][gx::kSpan];
    alignas(32) float t[kTaps][gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];

    template <typename Tap>
    void Pass(uint32_t width, uint32_t height, Tap&& tap) {
        cache.Bind(grab.image, ++epoch);
        gx::DecodedSampler sampler;
        if (!gx::PrepareTiledSampler(grab.map, cache, sampler)) {
            return;
        }
        uint32_t sum = 0;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x0 = 0; x0 < width; x0 += gx::kSpan) {
                for (int k = 0; k < kTaps; ++k) {
                    for (int i = 0; i < gx::kSpan; ++i) {
                        const auto [ps, pt] = tap(k, x0 + static_cast<uint32_t>(i), y);
                        s[k][i] = ps;
                        t[k][i] = pt;
                    }
                }
                sum += SampleTapSpans(sampler, s, t, out);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
};

// The streaks: six taps a pixel over the screen, each a texel further along
// a diagonal of the grab magnified twice, the grab's memory new every
// frame (its tiles decoded as the spans reach them).
void BM_TileBoxes(benchmark::State& state) {
    StreakPasses streaks;
    RatioAgainstPeer(state, [&](bool peer) {
        gx::TextureCache::UseEveryTileCheck(peer);
        streaks.Pass(kScreenWidth, kScreenHeight, [](int k, uint32_t x, uint32_t y) {
            const auto along = static_cast<float>(k + 1);
            return std::pair{((static_cast<float>(x) + 0.5f) * 0.5f + along) / kGrabWidth,
                             ((static_cast<float>(y) + 0.5f) * 0.5f + along) / kGrabHeight};
        });
    });
    gx::TextureCache::UseEveryTileCheck(false);
    state.SetItemsProcessed(state.iterations() * StreakPasses::kTaps * kScreenWidth *
                            kScreenHeight);
}
BENCHMARK(BM_TileBoxes)->Unit(benchmark::kMillisecond);

// The streaks as the close-up draws them: a box of the grab read one to one
// by six taps a pixel, each a texel further along a diagonal, every tap's
// span decoded and sampled; range(0) the box's width and height in texels.
void BM_WholeLevels(benchmark::State& state) {
    const auto box = static_cast<uint32_t>(state.range(0));
    StreakPasses streaks;
    RatioAgainstPeer(state, [&](bool peer) {
        gx::UseSpanTilesOnly(peer);
        streaks.Pass(box, box, [](int k, uint32_t x, uint32_t y) {
            const auto along = static_cast<float>(k + 1);
            return std::pair{(static_cast<float>(x) + along) / kGrabWidth,
                             (static_cast<float>(y) + along) / kGrabHeight};
        });
    });
    gx::UseSpanTilesOnly(false);
    state.SetItemsProcessed(state.iterations() * StreakPasses::kTaps * box * box);
}
BENCHMARK(BM_WholeLevels)
    ->ArgName("box")
    ->Arg(96)
    ->Arg(160)
    ->Arg(224)
    ->Unit(benchmark::kMillisecond);

// range(0): 0 the RGBA8 640 × 448 grab, 1 the I8 640 × 448, 2 the RGBA8
// 320 × 224 magnified twice; the rows of one raster thread of two (bands
// of eight rows) in spans of kSpan, the grab's memory new every pass.
void BM_GrabsWhereTheyLie(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const uint32_t format = which == 1 ? kI8 : 0x6;
    const uint32_t width = which == 2 ? kGrabWidth : kScreenWidth;
    const uint32_t height = which == 2 ? kGrabHeight : kScreenHeight;
    const float scale = which == 2 ? 0.5f : 1.0f;
    const Grab grab = MakeGrab(format, width, height, 777);
    alignas(32) float s[gx::kSpan], t[gx::kSpan];
    alignas(32) uint8_t out[4][gx::kSpan];
    gx::TextureCache cache;
    uint64_t epoch = 0;
    RatioAgainstPeer(state, [&](bool peer) {
        gx::UseDecodedTiledSpans(peer);
        cache.Bind(grab.image, ++epoch);
        gx::DecodedSampler sampler;
        if (!gx::PrepareTiledSampler(grab.map, cache, sampler)) {
            return;
        }
        uint32_t sum = 0;
        for (uint32_t y = 0; y < kScreenHeight; y += (y & 7) == 7 ? 9 : 1) {
            for (float& v : t) {
                v = (static_cast<float>(y) + 0.5f) * scale / static_cast<float>(height);
            }
            for (uint32_t x0 = 0; x0 < kScreenWidth; x0 += gx::kSpan) {
                for (int i = 0; i < gx::kSpan; ++i) {
                    s[i] = (static_cast<float>(x0 + static_cast<uint32_t>(i)) + 0.5f) * scale /
                           static_cast<float>(width);
                }
                gx::DecodeSpanTexels(sampler, s, t, gx::kSpan);
                gx::SampleDecoded(sampler, s, t, gx::kSpan, out);
                sum += out[0][3] + out[3][29];
            }
        }
        benchmark::DoNotOptimize(sum);
    });
    gx::UseDecodedTiledSpans(false);
    state.SetItemsProcessed(state.iterations() * kScreenWidth * kScreenHeight / 2);
}
BENCHMARK(BM_GrabsWhereTheyLie)
    ->ArgName("grab")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond);

void BM_ShortSpans(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    constexpr uint32_t kSize = 32, kRgb5a3 = 0x5;
    constexpr int kSpans = 20000;
    std::vector<uint8_t> bytes(gx::LevelSize(kRgb5a3, kSize, kSize));
    uint32_t seed = 99;
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    gx::TextureImage image;
    image.data = bytes.data();
    image.size = bytes.size();
    image.format = kRgb5a3;
    image.width = image.height = kSize;
    gx::TextureMap map;
    map.width = map.height = kSize;
    map.format = kRgb5a3;
    map.wrapS = map.wrapT = 1;
    map.magFilter = map.minFilter = 1;
    gx::TextureCache cache;
    cache.Bind(image, 1);
    gx::DecodedSampler sampler;
    if (!gx::PrepareDecodedSampler(map, cache, sampler)) {
        state.SkipWithError("no decoded sampler");
        return;
    }
    // Each span's first point anywhere, the next ones a twelfth of a texel on.
    std::vector<float> s(kSpans * gx::kSpan), t(kSpans * gx::kSpan);
    std::vector<int> counts(kSpans);
    for (int k = 0; k < kSpans; ++k) {
        seed = seed * 1664525u + 1013904223u;
        const float x = static_cast<float>(seed >> 8 & 0xFFFF) / 2048.0f;
        const float y = static_cast<float>(seed >> 20) / 128.0f;
        counts[static_cast<size_t>(k)] = 1 + static_cast<int>(seed & 3);
        for (int i = 0; i < gx::kSpan; ++i) {
            s[static_cast<size_t>(k * gx::kSpan + i)] = (x + static_cast<float>(i) / 12.0f) / kSize;
            t[static_cast<size_t>(k * gx::kSpan + i)] = y / kSize;
        }
    }
    alignas(32) uint8_t out[4][gx::kSpan];
    RatioAgainstPeer(state, [&](bool peer) {
        gx::UseFourPointShortSpans(peer);
        uint32_t sum = 0;
        for (int k = 0; k < kSpans; ++k) {
            const size_t first = static_cast<size_t>(k * gx::kSpan);
            gx::SampleDecoded(sampler, s.data() + first, t.data() + first,
                              counts[static_cast<size_t>(k)], out);
            sum += out[0][0] + out[3][0];
        }
        benchmark::DoNotOptimize(sum);
    });
    gx::UseFourPointShortSpans(false);
    state.SetItemsProcessed(state.iterations() * kSpans);
}
BENCHMARK(BM_ShortSpans)->Unit(benchmark::kMillisecond);

}  // namespace
