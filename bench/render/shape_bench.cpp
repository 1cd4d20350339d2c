// Whole-level tiling of 16- and 32-bit textures and an 8888 -> 565 row
// chain on a 1024 x 1024 texture. Each case also copies the same bytes with
// memcpy, its named peer, in the same loop and reports
// ratio_vs_memcpy = (time of the work) / (time of the copy).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "render/shape/Shape.h"
#include "shape_allocator.h"

namespace {

using Clock = std::chrono::steady_clock;
using KilnShape::TextureElement;

constexpr int kSide = 1024;

template <typename Work>
void RunAgainstMemcpy(benchmark::State& state, size_t bytes, Work work) {
    std::vector<unsigned char> from(bytes, 0x5A);
    std::vector<unsigned char> to(bytes);
    double workSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        work();
        const auto middle = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto end = Clock::now();
        const double workTime = std::chrono::duration<double>(middle - start).count();
        workSeconds += workTime;
        copySeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(workTime);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["ratio_vs_memcpy"] = copySeconds > 0 ? workSeconds / copySeconds : 0;
}

// A whole 1024 x 1024 level of `bytesPerTexel`-byte texels tiled by `tile`.
void SwizzleLevel(benchmark::State& state, int bytesPerTexel,
                  int (*tile)(void*, const void*, int, int)) {
    const size_t bytes = size_t{kSide} * kSide * bytesPerTexel;
    std::vector<unsigned char> linear(bytes, 0x33);
    std::vector<unsigned char> tiled(bytes);
    RunAgainstMemcpy(state, bytes, [&] {
        tile(tiled.data(), linear.data(), kSide, kSide);
        benchmark::DoNotOptimize(tiled.data());
    });
}

void BM_Swizzle16(benchmark::State& state) {
    SwizzleLevel(state, 2, TextureElement::Swizzle16);
}
BENCHMARK(BM_Swizzle16)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Swizzle32(benchmark::State& state) {
    SwizzleLevel(state, 4, TextureElement::Swizzle32);
}
BENCHMARK(BM_Swizzle32)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Chain8888To565(benchmark::State& state) {
    const shapetool::ShapeAllocatorScope allocator;
    KilnShape::CreateStruct request;
    request.texelType = 22;
    request.width = kSide;
    request.height = kSide;
    const TextureElement source = TextureElement::Create(request, 0);
    request.texelType = 20;
    const TextureElement target = TextureElement::Create(request, 0);
    for (int i = 0; i < source.GetDataSize(); ++i) {
        source.GetData()[i] = static_cast<unsigned char>(i * 7);
    }
    KilnShape::ConversionContext context;
    KilnShape::Converter list[KilnShape::kMaxChainLength];
    int count = 0;
    source.GetConverterList(context, KilnShape::ConvertStruct(20, 0, -1, -1, nullptr), list,
                            &count);
    RunAgainstMemcpy(state, static_cast<size_t>(source.GetDataSize()), [&] {
        source.ConvertAt(context, target, list, count);
        benchmark::DoNotOptimize(target.GetData());
    });
    KilnShape::ShapeElement::Destroy(target);
    KilnShape::ShapeElement::Destroy(source);
}
BENCHMARK(BM_Chain8888To565)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
