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

// With `avx2`, the span interpolation runs four pixels at a time in AVX2
// even where the processor has AVX-512 (the way before, for tests and
// benchmarks), instead of eight at a time (rasterizer_avx512.cpp). The
// AVX2 ways before behind the switches above (UseCheckedUnitSumsAvx2,
// UseEachCoordinateAvx2, UseDividedUnitQAvx2) run four at a time too.
void UseAvx2Interpolation(bool avx2);

// With `avx2`, a row's early depth test runs four pixels at a time in AVX2
// even where the processor has AVX-512 (the way before, for tests and
// benchmarks), instead of eight at a time (rasterizer_avx512.cpp).
void UseAvx2DepthRows(bool avx2);

// With `sse2`, the clear after a copy fills its planes sixteen bytes a
// store even with AVX2 (efb_copy.cpp; the way before, for tests and
// benchmarks), instead of 32.
void UseSse2Clears(bool sse2);

}  // namespace gx
