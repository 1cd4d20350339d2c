#pragma once

// Sample kernels shared by the plug-ins. Counts are in samples. Each kernel
// takes a fast path when its pointers are 16-byte aligned and the count is a
// multiple of its group size; the fast path gives the same results as the
// plain loop, which stays available for checks.

#include "audio/engine/Types.h"

namespace qz::audio::core {

// Samples a gain ramp moves over before the gain holds.
constexpr int kGainRampSamples = 64;

void CopyWithGain(float* dst, const float* src, float gain, int n);
void MixWithGain(float* dst, const float* src, float gain, int n);
// The first 64 samples step the gain from `gain` by `step`; the rest use the
// gain reached. A zero step is CopyWithGain.
void CopyWithGainRamp(float* dst, const float* src, float gain, float step, int n);
void MixWithGainRamp(float* dst, const float* src, float gain, float step, int n);
void ScaleSamples(float* buffer, float gain, int n);
void ClipFloats(float* buffer, float low, float high, int n);
// Full scale 1.0 becomes 32767; toward zero, limited to 16 bits, NaN gives 0.
void FloatsTo16(s16* dst, const float* src, int n);
void PreventDenormalFloat(float& value);
void* MemCpy(void* dst, const void* src, u32 bytes);
// How many samples a sound that stops while audible takes to fade to
// silence, wherever the engine ends one: a connection that goes, a player
// stopped or run out. It is the Pause plug-in's fade (2 ms at 32 kHz); over
// 16 samples the step to silence was heard as a click.
constexpr int kDeClickSamples = 64;

// Fades a step of `offsets[c]` out over the first kDeClickSamples samples of
// each channel (channels 256 floats apart) and clears the offsets. `n` is
// not used.
void DeClick(float* buffer, float* offsets, int channels, int n);

// The plain loops, for the checks that the fast paths agree with them.
namespace plain {
void CopyWithGain(float* dst, const float* src, float gain, int n);
void MixWithGain(float* dst, const float* src, float gain, int n);
void CopyWithGainRamp(float* dst, const float* src, float gain, float step, int n);
void MixWithGainRamp(float* dst, const float* src, float gain, float step, int n);
void ScaleSamples(float* buffer, float gain, int n);
void ClipFloats(float* buffer, float low, float high, int n);
void FloatsTo16(s16* dst, const float* src, int n);
}  // namespace plain

}  // namespace qz::audio::core
