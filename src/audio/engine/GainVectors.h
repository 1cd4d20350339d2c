#pragma once

// The fade curves of GainFader: each fills `n` gains for the fade positions
// position .. position + n - 1 of a fade of `length` samples from `start` to
// `end`. Positions before the fade hold `start`, positions from its last one
// on give exactly `end`.

#include "audio/engine/Types.h"

namespace qz::audio::core {

void GainVectorLinearAmplitude(float* vector, int n, float start, float end, s32 position,
                               s32 length);
// Linear in power: the square root of the fade's progress.
void GainVectorLinearPower(float* vector, int n, float start, float end, s32 position, s32 length);
// A quarter sine wave.
void GainVectorSine(float* vector, int n, float start, float end, s32 position, s32 length);

}  // namespace qz::audio::core
