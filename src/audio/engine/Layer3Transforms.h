#pragma once

// The transforms of the Layer III filter banks: the polyphase matrixing (a
// 32-point cosine transform unfolded to 64 values), the synthesis window dot
// products, the 36- and 12-point inverse MDCTs with their windows, and the
// overlap-add of the hybrid filter bank. All single precision.

#include "audio/engine/Types.h"

namespace qz::audio::core::layer3 {

// 32 subband values -> the 64 matrixed values V of one synthesis step.
void dct64(const float* subbands, float* v);

// 32 output samples (+-32768 range) from a ring of 16 V vectors whose newest
// starts at `position`.
void WindowDotProducts(const float* ring, u32 position, float* out);

// 18 values -> 36 windowed outputs with the window of `blockType` (0, 1, 3).
void Imdct36X1(const float* in, float* out, int blockType);
// One short block: 18 values (three windows of 6) -> 36 outputs, the three
// windowed 12-point transforms overlapped at 6, 12 and 18.
void Imdct12X3(const float* in, float* out);

// The synthesis window D (entries 0 to 511) times 32768.
const float* SynthesisWindow();

}  // namespace qz::audio::core::layer3
