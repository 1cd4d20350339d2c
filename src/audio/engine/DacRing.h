#pragma once

// The Dac's output rings: four rings of 512 16-bit samples, one per output
// channel (front left, front right, rear left, rear right). The audio thread
// writes 256-sample blocks at the write position; the auxiliary-bus callback
// reads 96-sample hardware frames at the read position. Both wrap at 512.

#include "audio/engine/Types.h"

namespace qz::audio::core {

constexpr u32 kDacChannels = 4;
constexpr u32 kDacRingSamples = 512;
constexpr u32 kDacFrameSamples = 96;

// Converts one block of each row to 16 bits into the rings and advances the
// write position.
void WriteBlockToRings(s16* const* rings, u16& writePosition, const float* const* rows);
// Widens one hardware frame of each ring into `out` and advances the read
// position.
void ReadFrameFromRings(const s16* const* rings, u16& readPosition, s32* const* out);

}  // namespace qz::audio::core
