// The per-frame display copy: 640 × 480 from the embedded frame buffer into
// a YUV 4:2:2 external frame buffer, then the clear, against a plain loop
// doing the same conversion and clear over the same amount of memory. The
// `ratio` counter is the copy's time over the loop's (goal: at most 1.2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "gx/gx_context.h"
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

}  // namespace
