#include "gx/vector_level.h"

#include <atomic>

namespace gx {

namespace {
std::atomic<bool> baselineVectors{false};
}  // namespace

void UseBaselineVectors(bool baseline) {
    baselineVectors.store(baseline, std::memory_order_relaxed);
}

bool UseAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool available = __builtin_cpu_supports("avx2");
    return available && !baselineVectors.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

}  // namespace gx
