#include "dance/gesture/svm_lanes.h"

#include <atomic>
#include <cstring>

namespace {

using FourLanes = float __attribute__((vector_size(16)));
using EightLanes = float __attribute__((vector_size(32)));

// The body of both paths: `Vector` is the register width, and a block of
// kSvmLanes vectors takes kSvmLanes / width registers per row. Every lane
// sees the same subtract, multiply and add in the same order as the scalar
// loop; with contraction off no fused multiply-add merges the last two.
template <typename Vector>
[[gnu::always_inline]] inline void Distances(const float* blocks, int blockCount,
                                             const float* input, float* out) {
    constexpr int kWidth = static_cast<int>(sizeof(Vector) / sizeof(float));
    constexpr int kParts = kSvmLanes / kWidth;
    for (int b = 0; b < blockCount; ++b) {
        const float* block = blocks + static_cast<int64_t>(b) * kSvmBlockFloats;
        Vector sums[kParts] = {};
        for (int d = 0; d < kSvmDims; ++d) {
            for (int p = 0; p < kParts; ++p) {
                Vector column;
                std::memcpy(&column, block + d * kSvmLanes + p * kWidth, sizeof column);
                const Vector difference = input[d] - column;
                sums[p] += difference * difference;
            }
        }
        for (int p = 0; p < kParts; ++p) {
            std::memcpy(out + static_cast<int64_t>(b) * kSvmLanes + p * kWidth, &sums[p],
                        sizeof(Vector));
        }
    }
}

void BaselineDistances(const float* blocks, int blockCount, const float* input, float* out) {
    Distances<FourLanes>(blocks, blockCount, input, out);
}

#if defined(__x86_64__) && defined(__GNUC__)
[[gnu::target("avx2")]] void WideDistances(const float* blocks, int blockCount, const float* input,
                                           float* out) {
    Distances<EightLanes>(blocks, blockCount, input, out);
}

bool WideAvailable() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#else
void WideDistances(const float* blocks, int blockCount, const float* input, float* out) {
    BaselineDistances(blocks, blockCount, input, out);
}

bool WideAvailable() {
    return false;
}
#endif

std::atomic<bool> sWide{WideAvailable()};

}  // namespace

bool svm_wide_vectors() {
    return sWide.load(std::memory_order_relaxed);
}

void svm_use_baseline_vectors_for_tests(bool baseline) {
    sWide.store(!baseline && WideAvailable(), std::memory_order_relaxed);
}

void svm_lane_distances(const float* blocks, int blockCount, const float* input, float* out) {
    if (svm_wide_vectors()) {
        WideDistances(blocks, blockCount, input, out);
    } else {
        BaselineDistances(blocks, blockCount, input, out);
    }
}
