#pragma once

// Which vector instructions the pixel path uses: SSE2 (the x86-64
// baseline) everywhere, and AVX2 in the parts that have a version for it
// when the processor runs it. Both give the same bytes.

#include <atomic>

namespace gx {

namespace vector_level {
// UseAvx2's answer, kept up to date by UseBaselineVectors.
extern std::atomic<bool> avx2;
}  // namespace vector_level

// Whether the build has the AVX2 versions, the processor runs them and no
// test asked for the baseline. Inline: the pixel path asks once a span.
inline bool UseAvx2() {
    return vector_level::avx2.load(std::memory_order_relaxed);
}

// Draws bound and programs compiled after this call use the baseline
// versions even where AVX2 is available (for tests that compare the two).
void UseBaselineVectors(bool baseline);

}  // namespace gx
