// The per-frame display copy: 640 × 480 from the embedded frame buffer into
// a YUV 4:2:2 external frame buffer, then the clear, against a plain loop
// doing the same conversion and clear over the same amount of memory. The
// `ratio` counter is the copy's time over the loop's (goal: at most 1.2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <vector>

#include "gx/efb_copy.h"
#include "gx/gx_context.h"
#include "gx/raster_workers.h"
#include "gx/span_switches.h"
#include "gx/texture_decoder.h"
#include "gx/vector_level.h"
#include "rvl/gx.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Pixel {
    uint8_t r, g, b, a;
};

uint8_t Clamp8(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The plain loop: every pixel pair converted with the integer BT.601
// formulas and written, then colour and depth cleared.
void PlainCopy(std::vector<Pixel>& colour, std::vector<uint32_t>& depth, uint8_t* xfb) {
    for (int y = 0; y < kHeight; ++y) {
        const Pixel* row = colour.data() + static_cast<size_t>(y) * kWidth;
        uint8_t* out = xfb + static_cast<size_t>(y) * kWidth * 2;
        for (int x = 0; x < kWidth; x += 2) {
            const Pixel& p = row[x];
            const Pixel& q = row[x + 1];
            int y0 = ((66 * p.r + 129 * p.g + 25 * p.b + 128) >> 8) + 16;
            int y1 = ((66 * q.r + 129 * q.g + 25 * q.b + 128) >> 8) + 16;
            int u0 = Clamp8(((-38 * p.r - 74 * p.g + 112 * p.b + 128) >> 8) + 128);
            int u1 = Clamp8(((-38 * q.r - 74 * q.g + 112 * q.b + 128) >> 8) + 128);
            int v0 = Clamp8(((112 * p.r - 94 * p.g - 18 * p.b + 128) >> 8) + 128);
            int v1 = Clamp8(((112 * q.r - 94 * q.g - 18 * q.b + 128) >> 8) + 128);
            out[2 * x] = Clamp8(y0);
            out[2 * x + 1] = static_cast<uint8_t>((u0 + u1 + 1) / 2);
            out[2 * x + 2] = Clamp8(y1);
            out[2 * x + 3] = static_cast<uint8_t>((v0 + v1 + 1) / 2);
        }
    }
    std::fill(colour.begin(), colour.end(), Pixel{0, 0, 0, 255});
    std::fill(depth.begin(), depth.end(), 0xFFFFFFu);
}

void BM_DisplayCopyAgainstPlainLoop(benchmark::State& state) {
    bool filter = state.range(0) != 0;
    gx::ResetContext();
    std::vector<uint8_t> fifo(1u << 20);
    GXInit(fifo.data(), static_cast<uint32_t>(fifo.size()));
    GXSetDispCopySrc(0, 0, kWidth, kHeight);
    GXSetDispCopyDst(kWidth, kHeight);
    if (filter) {
        static const uint8_t kFilter[7] = {8, 8, 10, 12, 10, 8, 8};
        static uint8_t pattern[12][2] = {};
        GXSetCopyFilter(FALSE, pattern, TRUE, kFilter);
    }
    std::vector<uint8_t> xfb(kWidth * kHeight * 2);
    std::vector<uint8_t> plainXfb(kWidth * kHeight * 2);
    std::vector<Pixel> colour(kWidth * 528, Pixel{10, 20, 30, 255});
    std::vector<uint32_t> depth(kWidth * 528, 0);
    using Clock = std::chrono::steady_clock;
    Clock::duration copyTime{}, plainTime{};
    for (auto _ : state) {
        auto start = Clock::now();
        GXCopyDisp(xfb.data(), TRUE);
        GXFlush();
        auto middle = Clock::now();
        PlainCopy(colour, depth, plainXfb.data());
        auto end = Clock::now();
        benchmark::DoNotOptimize(xfb.data());
        benchmark::DoNotOptimize(plainXfb.data());
        benchmark::ClobberMemory();
        copyTime += middle - start;
        plainTime += end - middle;
    }
    double copy = std::chrono::duration<double, std::milli>(copyTime).count();
    double plain = std::chrono::duration<double, std::milli>(plainTime).count();
    auto n = static_cast<double>(state.iterations());
    state.counters["copy_ms"] = copy / n;
    state.counters["plain_ms"] = plain / n;
    state.counters["ratio"] = plain > 0.0 ? copy / plain : 0.0;
    gx::ResetContext();
}
BENCHMARK(BM_DisplayCopyAgainstPlainLoop)
    ->ArgName("filter")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The game's per-frame texture copies (a whole 640 × 448 frame into RGBA8
// and I8, halved into RGBA8, a 320 × 224 corner into R8) and the clear of
// a 640 × 448 source with and without the anti-aliased sample planes, a
// line at a time against the general loops (`UseGeneralCopyLoops`, the
// path before the line loops) on one thread; `resolve` makes the source
// anti-aliased, each pixel the mean of its three samples (the bloom's
// copies as the game draws). `ratio` is the line loops'
// time over the general loops'; the two must write the same bytes.
struct CopyBench {
    gx::Efb efb;
    gx::GpuState state;
    gx::AddressMap memory;
    std::vector<uint8_t> texture;

    CopyBench(uint32_t format, bool halve, uint16_t width, uint16_t height, bool samples) {
        for (int y = 0; y < gx::Efb::kHeight; ++y) {
            for (int x = 0; x < gx::Efb::kWidth; ++x) {
                efb.setColour(x, y,
                              gx::Rgba{static_cast<uint8_t>(x * 7 + y), static_cast<uint8_t>(y * 3),
                                       static_cast<uint8_t>(x ^ y), static_cast<uint8_t>(x + y)});
            }
        }
        if (samples) {
            efb.EnsureSamples();
        }
        const uint32_t step = halve ? 2 : 1;
        texture.assign(gx::LevelSize(format, width / step, height / step) + 64, 0);
        memory.AddRegion(texture.data(), texture.size(), 0x100000);
        state.copy.sourceWidth = width;
        state.copy.sourceHeight = height;
        state.copy.destinationWidth = static_cast<uint16_t>(width / step);
        state.copy.destination = memory.Encode24(texture.data(), texture.size());
    }

    double Time(const gx::CopyCommand& command, bool general) {
        gx::UseGeneralCopyLoops(general);
        const auto start = std::chrono::steady_clock::now();
        gx::ExecuteCopy(state, efb, memory, command);
        const auto end = std::chrono::steady_clock::now();
        gx::UseGeneralCopyLoops(false);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(end - start).count();
    }
};

void ReportRatio(benchmark::State& state, double own, double peer) {
    const auto n = static_cast<double>(state.iterations());
    state.counters["lines_ms"] = own / n;
    state.counters["general_ms"] = peer / n;
    state.counters["ratio"] = peer > 0.0 ? own / peer : 0.0;
}

void BM_TextureCopyAgainstGeneralLoop(benchmark::State& state) {
    const auto format = static_cast<uint32_t>(state.range(0));
    const bool halve = state.range(1) != 0;
    const bool resolve = state.range(2) != 0;
    const bool corner = format == 0x28;
    gx::SetRasterThreads(1);
    CopyBench bench(format, halve, corner ? 320 : 640, corner ? 224 : 448, resolve);
    if (resolve) {
        bench.state.pixelFormat = GX_PF_RGB565_Z16;
        bench.state.antiAlias = true;
    }
    gx::CopyCommand command;
    command.display = false;
    command.format = static_cast<uint8_t>(format);
    command.halve = halve;
    double own = 0.0, peer = 0.0;
    for (auto _ : state) {
        own += bench.Time(command, false);
        const std::vector<uint8_t> lines = bench.texture;
        peer += bench.Time(command, true);
        if (lines != bench.texture) {
            state.SkipWithError("the line loop wrote other bytes than the general one");
            break;
        }
    }
    ReportRatio(state, own, peer);
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_TextureCopyAgainstGeneralLoop)
    ->ArgNames({"format", "halve", "resolve"})
    ->Args({0x6, 0, 0})
    ->Args({0x6, 1, 0})
    ->Args({0x1, 0, 0})
    ->Args({0x28, 0, 0})
    ->Args({0x6, 0, 1})
    ->Args({0x6, 1, 1})
    ->Args({0x1, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_ClearAgainstGeneralLoop(benchmark::State& state) {
    const bool samples = state.range(0) != 0;
    gx::SetRasterThreads(1);
    CopyBench bench(0x6, false, 640, 448, samples);
    // A destination that resolves to nothing: only the clear runs.
    bench.state.copy.destination = 0;
    bench.state.copy.clearColour = gx::Rgba{1, 2, 3, 4};
    gx::CopyCommand command;
    command.display = false;
    command.clear = true;
    double own = 0.0, peer = 0.0;
    for (auto _ : state) {
        own += bench.Time(command, false);
        peer += bench.Time(command, true);
    }
    ReportRatio(state, own, peer);
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_ClearAgainstGeneralLoop)
    ->ArgName("samples")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// The same clears with 32-byte stores (AVX2) against the SSE2 loop's
// sixteen (`UseSse2Clears`, the way before), one thread, the bytes
// compared first; `ratio` is the former's time over the latter's.
void BM_ClearAgainstSse2(benchmark::State& state) {
    if (!gx::UseAvx2()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bool samples = state.range(0) != 0;
    const int width = static_cast<int>(state.range(1));
    gx::SetRasterThreads(1);
    CopyBench bench(0x6, false, static_cast<uint16_t>(width), 448, samples);
    bench.state.copy.sourceLeft = static_cast<uint16_t>(gx::Efb::kWidth - width);
    bench.state.copy.destination = 0;  // the clear alone
    gx::CopyCommand command;
    command.display = false;
    command.clear = true;
    auto clearWith = [&](bool sse2, gx::Rgba colour) {
        bench.state.copy.clearColour = colour;
        bench.state.copy.clearDepth = colour.r * 0x10101u;
        gx::UseSse2Clears(sse2);
        const auto start = std::chrono::steady_clock::now();
        gx::ExecuteCopy(bench.state, bench.efb, bench.memory, command);
        const auto end = std::chrono::steady_clock::now();
        gx::UseSse2Clears(false);
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(end - start).count();
    };
    auto planes = [&] {
        std::vector<uint32_t> out;
        for (int sample = 0; sample < (samples ? gx::Efb::kSamples : 1); ++sample) {
            for (int y = 0; y < gx::Efb::kHeight; ++y) {
                for (int x = 0; x < gx::Efb::kWidth; ++x) {
                    out.push_back(std::bit_cast<uint32_t>(bench.efb.sampleColour(sample, x, y)));
                    out.push_back(bench.efb.sampleDepth(sample, x, y));
                }
            }
        }
        return out;
    };
    clearWith(false, gx::Rgba{1, 2, 3, 4});
    const std::vector<uint32_t> ours = planes();
    clearWith(true, gx::Rgba{9, 9, 9, 9});
    clearWith(true, gx::Rgba{1, 2, 3, 4});
    if (planes() != ours) {
        state.SkipWithError("the two ways leave different bytes");
        gx::SetRasterThreads(0);
        return;
    }
    double own = 0.0, peer = 0.0;
    uint8_t n = 0;
    for (auto _ : state) {
        ++n;
        own += clearWith(false, gx::Rgba{n, 2, 3, 4});
        peer += clearWith(true, gx::Rgba{n, 3, 4, 5});
    }
    const auto count = static_cast<double>(state.iterations());
    state.counters["avx2_ms"] = own / count;
    state.counters["sse2_ms"] = peer / count;
    state.counters["ratio"] = peer > 0.0 ? own / peer : 0.0;
    gx::SetRasterThreads(0);
}
// Whole lines (one run a plane) and a rectangle 301 pixels wide (a run a
// line), with and without the sample planes.
BENCHMARK(BM_ClearAgainstSse2)
    ->ArgNames({"samples", "width"})
    ->Args({0, 640})
    ->Args({1, 640})
    ->Args({0, 301})
    ->Unit(benchmark::kMillisecond);

// The anti-aliased display copy of one of the game's passes: a 640 × 264
// source in three sample planes of random colours, resolved with the seven
// taps over samples and converted, on one thread, with the AVX2 line loops
// (the resolve eight columns at a time, the conversion sixteen pixels)
// against the SSE2 ones (four and eight, the path before them). `ratio` is
// the former's time over the latter's; the two must write the same bytes.
// Without AVX2 both run the SSE2 loops.
void BM_AntiAliasedDisplayCopyAgainstSse2(benchmark::State& state) {
    constexpr uint16_t kPassWidth = 640, kPassHeight = 264;
    gx::SetRasterThreads(1);
    gx::Efb efb;
    efb.EnsureSamples();
    uint32_t seed = 2468;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<uint8_t>(seed >> 24);
    };
    for (int sample = 0; sample < gx::Efb::kSamples; ++sample) {
        for (int y = 0; y < kPassHeight; ++y) {
            for (int x = 0; x < kPassWidth; ++x) {
                efb.setSampleColour(sample, x, y, gx::Rgba{next(), next(), next(), 255});
            }
        }
    }
    const GXRenderModeObj& mode = GXNtsc480IntAa;
    gx::GpuState gpu;
    gpu.antiAlias = true;
    std::copy(&mode.sample_pattern[0][0], &mode.sample_pattern[0][0] + 24,
              &gpu.copy.samplePattern[0][0]);
    std::copy(mode.vfilter, mode.vfilter + 7, gpu.copy.verticalFilter);
    gpu.copy.sourceWidth = kPassWidth;
    gpu.copy.sourceHeight = kPassHeight;
    gpu.copy.destinationWidth = kPassWidth;
    gpu.copy.destinationHeight = kPassHeight;
    std::vector<uint8_t> own(size_t{kPassWidth} * kPassHeight * 2), peer(own.size());
    gx::AddressMap memory;
    memory.AddRegion(own.data(), own.size(), 0x100000);
    memory.AddRegion(peer.data(), peer.size(), 0x200000);
    const uint32_t ownAddress = memory.Encode24(own.data(), own.size());
    const uint32_t peerAddress = memory.Encode24(peer.data(), peer.size());
    gx::CopyCommand command;
    command.verticalFilter = true;
    using Clock = std::chrono::steady_clock;
    const auto time = [&](uint32_t destination, bool baseline) {
        gpu.copy.destination = destination;
        gx::UseBaselineVectors(baseline);
        const auto start = Clock::now();
        gx::ExecuteCopy(gpu, efb, memory, command);
        const auto end = Clock::now();
        gx::UseBaselineVectors(false);
        benchmark::DoNotOptimize(own.data());
        benchmark::DoNotOptimize(peer.data());
        benchmark::ClobberMemory();
        return std::chrono::duration<double, std::milli>(end - start).count();
    };
    double ownMs = 0.0, peerMs = 0.0;
    for (auto _ : state) {
        ownMs += time(ownAddress, false);
        peerMs += time(peerAddress, true);
        if (own != peer) {
            state.SkipWithError("the AVX2 line loops wrote other bytes than the SSE2 ones");
            break;
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["avx2_ms"] = ownMs / n;
    state.counters["sse2_ms"] = peerMs / n;
    state.counters["ratio"] = peerMs > 0.0 ? ownMs / peerMs : 0.0;
    gx::SetRasterThreads(0);
}
BENCHMARK(BM_AntiAliasedDisplayCopyAgainstSse2)->Unit(benchmark::kMillisecond);

// The per-texel tile loops the decoder had before its SSE2 tiles (each
// format's loop with its tile shape and texel known): the peer of
// BM_DecodeTileAgainstTexelLoop.
template <uint32_t kWidth, uint32_t kHeight, class Texel>
void PutTile(gx::Rgba* out, size_t stride, Texel texel) {
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            out[y * stride + x] = texel(y * kWidth + x);
        }
    }
}

void DecodeTexelByTexel(const uint8_t* b, uint32_t format, gx::Rgba* out, size_t stride) {
    const auto be16 = [b](uint32_t at) { return static_cast<uint16_t>(b[at] << 8 | b[at + 1]); };
    switch (format) {
        case 0x1:
            return PutTile<8, 4>(out, stride, [b](uint32_t i) {
                return gx::Rgba{b[i], b[i], b[i], b[i]};
            });
        case 0x4:
            return PutTile<4, 4>(out, stride,
                                 [&](uint32_t i) { return gx::DecodeRgb565(be16(2 * i)); });
        case 0x5:
            return PutTile<4, 4>(out, stride,
                                 [&](uint32_t i) { return gx::DecodeRgb5a3(be16(2 * i)); });
        default:
            return PutTile<4, 4>(out, stride, [b](uint32_t i) {
                return gx::Rgba{b[2 * i + 1], b[32 + 2 * i], b[32 + 2 * i + 1], b[2 * i]};
            });
    }
}

// Decoding a 640 × 448 copy's tiles into a texture cache's rows (what the
// draws that read back the game's copies do) for RGBA8, I8, RGB565 and
// RGB5A3, DecodeTileTexels against the per-texel loop; `ratio` is the
// former's time over the latter's, and the texels must be the same.
void BM_DecodeTileAgainstTexelLoop(benchmark::State& state) {
    constexpr uint32_t kTexWidth = 640, kTexHeight = 448;
    const auto format = static_cast<uint32_t>(state.range(0));
    const gx::TileShape shape = gx::TileShapeOf(format);
    std::vector<uint8_t> bytes(gx::LevelSize(format, kTexWidth, kTexHeight));
    uint32_t seed = 12345;
    for (uint8_t& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    const gx::TextureImage image{bytes.data(), bytes.size(), format,
                                 kTexWidth,    kTexHeight,   nullptr};
    const uint32_t across = kTexWidth / shape.width, tiles = across * (kTexHeight / shape.height);
    std::vector<gx::Rgba> own(size_t{kTexWidth} * kTexHeight), peer(own.size());
    using Clock = std::chrono::steady_clock;
    Clock::duration ownTime{}, peerTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        for (uint32_t tile = 0; tile < tiles; ++tile) {
            const size_t at = size_t{tile / across} * shape.height * kTexWidth +
                              size_t{tile % across} * shape.width;
            gx::DecodeTileTexels(image, tile, own.data() + at, kTexWidth);
        }
        const auto middle = Clock::now();
        for (uint32_t tile = 0; tile < tiles; ++tile) {
            const size_t at = size_t{tile / across} * shape.height * kTexWidth +
                              size_t{tile % across} * shape.width;
            DecodeTexelByTexel(bytes.data() + size_t{tile} * shape.bytes, format, peer.data() + at,
                               kTexWidth);
        }
        const auto end = Clock::now();
        benchmark::DoNotOptimize(own.data());
        benchmark::DoNotOptimize(peer.data());
        benchmark::ClobberMemory();
        ownTime += middle - start;
        peerTime += end - middle;
        if (own != peer) {
            state.SkipWithError("the tile decoder gave other texels than the per-texel loop");
            break;
        }
    }
    const double ownMs = std::chrono::duration<double, std::milli>(ownTime).count();
    const double peerMs = std::chrono::duration<double, std::milli>(peerTime).count();
    const auto n = static_cast<double>(state.iterations());
    state.counters["tiles_ms"] = ownMs / n;
    state.counters["texels_ms"] = peerMs / n;
    state.counters["ratio"] = peerMs > 0.0 ? ownMs / peerMs : 0.0;
}
BENCHMARK(BM_DecodeTileAgainstTexelLoop)
    ->ArgName("format")
    ->Arg(0x6)
    ->Arg(0x1)
    ->Arg(0x4)
    ->Arg(0x5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
