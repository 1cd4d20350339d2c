#pragma once

// Switches of the AVX2 span interpolation and early depth test
// (rasterizer_avx2.cpp) back to their ways before, for tests and
// benchmarks. Each is read as a span or row starts.

namespace gx {

// With `checked`, a group of four pixels whose weights sum to exactly 1
// takes a coordinate whose q is 1 at every vertex (UseDividedUnitQAvx2)
// through the quotient's rounding check as any other group, instead of
// converting s and t straight to floats (which a span does where it works
// out four or more such coordinates).
void UseCheckedUnitSumsAvx2(bool checked);

}  // namespace gx
