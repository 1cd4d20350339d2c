#pragma once

// Which vector instructions the pixel path uses: SSE2 (the x86-64
// baseline) everywhere, and AVX2 in the parts that have a version for it
// when the processor runs it. Both give the same bytes.

namespace gx {

// Whether the build has the AVX2 versions, the processor runs them and no
// test asked for the baseline.
bool UseAvx2();

// Draws bound and programs compiled after this call use the baseline
// versions even where AVX2 is available (for tests that compare the two).
void UseBaselineVectors(bool baseline);

}  // namespace gx
