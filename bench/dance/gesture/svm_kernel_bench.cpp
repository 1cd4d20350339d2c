// The Q15 kernel is the inner loop of every gesture prediction: a
// classification of the demo model evaluates it once per support vector. The
// peer is the straightforward double-precision loop over the same vectors,
// dequantised before timing, so the ratio shows what the fixed-point form
// costs or saves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dance/gesture/svm.h"

namespace {

constexpr int kVectors = 256;
constexpr float kGamma = 0.7f;

struct Vectors {
    std::vector<int16_t> input;
    std::vector<int16_t> support;  // kVectors x kSvmDims
    std::vector<double> inputDouble;
    std::vector<double> supportDouble;

    Vectors() : input(kSvmDims), support(kVectors * kSvmDims) {
        // A fixed linear congruential sequence: the same vectors every run.
        uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int16_t>((seed >> 16) & 0x7fff) - 16384;
        };
        for (int16_t& value : input) {
            value = static_cast<int16_t>(next());
        }
        for (int16_t& value : support) {
            value = static_cast<int16_t>(next());
        }
        for (int16_t value : input) {
            inputDouble.push_back(value / 32768.0);
        }
        for (int16_t value : support) {
            supportDouble.push_back(value / 32768.0);
        }
    }
};

float GameKernels(const Vectors& v, const svm_parameter& param) {
    float sink = 0.0f;
    for (int k = 0; k < kVectors; ++k) {
        sink +=
            k_function_rbf_asm(v.input.data(), v.support.data() + k * kSvmDims, kSvmDims, param);
    }
    return sink;
}

double ReferenceKernels(const Vectors& v) {
    double sink = 0.0;
    for (int k = 0; k < kVectors; ++k) {
        const double* s = v.supportDouble.data() + k * kSvmDims;
        double sum = 0.0;
        for (int d = 0; d < kSvmDims; ++d) {
            const double difference = v.inputDouble[d] - s[d];
            sum += difference * difference;
        }
        sink += std::exp(-static_cast<double>(kGamma) * sum);
    }
    return sink;
}

template <typename Work>
double Seconds(Work work, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repeats; ++r) {
        benchmark::DoNotOptimize(work());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Q15Kernel(benchmark::State& state) {
    const Vectors vectors;
    svm_parameter param;
    param.gamma = kGamma;
    // Both sides must compute the same kernels, or the comparison means nothing.
    if (std::fabs(GameKernels(vectors, param) - ReferenceKernels(vectors)) > 1e-3) {
        state.SkipWithError("the Q15 kernel disagrees with the double-precision loop");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(GameKernels(vectors, param));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVectors);
    constexpr int kRepeats = 200;
    const double gameTime = Seconds([&] { return GameKernels(vectors, param); }, kRepeats);
    const double referenceTime = Seconds([&] { return ReferenceKernels(vectors); }, kRepeats);
    state.counters["vs_double_loop"] = referenceTime > 0.0 ? gameTime / referenceTime : 0.0;
}
BENCHMARK(Q15Kernel)->Unit(benchmark::kMicrosecond);

void DoubleLoopPeer(benchmark::State& state) {
    const Vectors vectors;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReferenceKernels(vectors));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kVectors);
}
BENCHMARK(DoubleLoopPeer)->Unit(benchmark::kMicrosecond);

}  // namespace
