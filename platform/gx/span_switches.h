#pragma once

// Switches of the AVX2 span interpolation and early depth test
// (rasterizer_avx2.cpp) and of the clear after a copy (efb_copy.cpp) back
// to their ways before, for tests and benchmarks. Each is read as a span,
// row or clear starts.

namespace gx {

// With `checked`, a group of four pixels whose weights sum to exactly 1
// takes a coordinate whose q is 1 at every vertex (UseDividedUnitQAvx2)
// through the quotient's rounding check as any other group, instead of
// converting s and t straight to floats (which a span does where it works
// out four or more such coordinates).
void UseCheckedUnitSumsAvx2(bool checked);

// With `sse2`, the clear after a copy fills its planes sixteen bytes a
// store even with AVX2 (efb_copy.cpp; the way before, for tests and
// benchmarks), instead of 32.
void UseSse2Clears(bool sse2);

}  // namespace gx
