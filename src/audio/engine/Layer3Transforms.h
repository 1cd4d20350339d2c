#pragma once

// The transforms of the Layer III filter banks: the polyphase matrixing (a
// 32-point cosine transform unfolded to 64 values), the synthesis window dot
// products, the 36- and 12-point inverse MDCTs with their windows, and the
// overlap-add of the hybrid filter bank. All single precision.

#include "audio/engine/Types.h"

namespace qz::audio::core::layer3 {

// Synthesis steps transformed together by dct64x4.
inline constexpr int kSynthLanes = 4;
// The synthesis ring: 32 slots of 64 values, each holding one step's
// transform. The window reads the newest 16; the other slots let four (or,
// in the wide version, eight) new steps go in before the first of them is
// windowed.
inline constexpr u32 kSynthRingFloats = 2048;

// The 32 subband values of four synthesis steps -> the 32-point cosine
// transform of each, from which the window unfolds the 64 matrixed values.
// Step l's value of subband sb is columns[sb * stride + l]; its transform
// goes to x[l][0..31], and x[l][32 + k] = x[l][32 - k] holds it backwards
// (x[l][32] is zero).
void dct64x4(const float* columns, int stride, float* const* x);
// The same for eight steps in AVX2 (only where UseWideVectors), the same
// values bit for bit; columns[sb * stride + 0..7] must be readable.
void dct64x8Avx2(const float* columns, int stride, float* const* x);
// The halving transform's factors 1 / (2 cos(pi (2n + 1) / 2N)), row r for
// N = 32 >> r.
const float (*SynthesisDctScales())[16];

// The matrixed vector V of a step is its transform read forwards and
// backwards: V[0..31] = x[16..31], 0, x[31..17] and V[32..63] = x[16..1],
// x[0..15], the signs being in the window. Output half `half` (samples
// 16 half to 16 half + 15) of tap q reads the 16 values from this offset
// of the tap's slot, all forwards.
constexpr int SynthesisRunOffset(int half, int q) {
    if (half == 0) {
        return (q & 1) == 0 ? 16 : 48;
    }
    return (q & 1) == 0 ? 32 : 0;
}
// The window D x 32768 with the signs of the matrixed values folded in:
// tap q's 32 factors from 32 q, the second 16 for the second half.
const float* SynthesisRunWindow();

// 32 output samples (+-32768 range) from the ring of transforms, one per
// 64-value slot, whose newest starts at `position`, a multiple of 64; the
// AVX2 version (only where UseWideVectors) gives the same samples bit for
// bit.
void WindowDotProducts(const float* ring, u32 position, float* out);
void WindowDotProductsAvx2(const float* ring, u32 position, float* out);

// Whether the wide versions run: the build has them, the processor has
// AVX2 and no test asked for the baseline. Every version gives the same
// samples; the tests compare them through UseBaselineVectorsForTests.
bool UseWideVectors();
void UseBaselineVectorsForTests(bool baseline);

// Four subbands of the hybrid filter bank from sb0 (a multiple of four),
// 18 values each from in[0..71]: the first `longLanes` through the 36-point
// IMDCT with the window of `blockType` (0, 1, 3), the others as three short
// blocks, those from `live` on silent; overlap-added with `overlap` (18
// rows of four, one value per subband), which takes the new second halves;
// frequency inversion; out to columns[(sb0 + l) * stride + i], rows 18 and
// 19 zero.
void HybridGroup(const float* in, int sb0, int longLanes, int live, int blockType, float* overlap,
                 float* columns, int stride);
// HybridGroup for eight long-block subbands from sb0 (a multiple of eight),
// all of them live, in AVX2 (only where UseWideVectors): the same values
// bit for bit as two HybridGroup calls. `overlap` holds both groups of
// four one after the other, as HybridGroup keeps them.
void HybridGroup8Avx2(const float* in, int sb0, int blockType, float* overlap, float* columns,
                      int stride);

// The factors of the 36-point IMDCT (see Layer3Transforms.cpp), for the
// wide version: the same single-precision values the four-wide one uses.
struct LongImdctFactors {
    float pre[18];
    float odd[9];
    float dct9[9][4];
    float signedWindows[4][36];
};
const LongImdctFactors& GetLongImdctFactors();

// One short block: 18 values (three windows of 6) -> 36 outputs, the three
// windowed 12-point transforms overlapped at 6, 12 and 18.
void Imdct12X3(const float* in, float* out);

// The synthesis window D (entries 0 to 511) times 32768.
const float* SynthesisWindow();

}  // namespace qz::audio::core::layer3
