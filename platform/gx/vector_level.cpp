#include "gx/vector_level.h"

#include <atomic>

namespace gx {

namespace {

bool Avx2Available() {
#if defined(__x86_64__) && defined(__GNUC__)
    // Also asked while static objects are built: the processor's features
    // are read first.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

namespace vector_level {
std::atomic<bool> avx2{Avx2Available()};
}  // namespace vector_level

void UseBaselineVectors(bool baseline) {
    vector_level::avx2.store(!baseline && Avx2Available(), std::memory_order_relaxed);
}

}  // namespace gx
