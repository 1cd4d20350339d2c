#pragma once

// Packing of fractional message values into 16 bits. The bus messages carry
// amounts and positions as a 16-bit step q standing for lo + q * (hi - lo) /
// 65535; the message base class and its subclasses forward here so that every
// writer and reader rounds the same way.

#include <cstdint>

namespace QoxMsgPacking {

// Packs v of [lo, hi] into 0...65535, nearest step with halves going up.
// Values outside the range (and NaN, as lo) pin to the nearer end rather than
// wrapping in the 16-bit field.
int FloatToShort(float value, float lo, float hi);

// The value that a packed step stands for.
float ShortToFloat(uint16_t packed, float lo, float hi);

// The charge message's amount field, packed over [0, 1].
uint16_t PackChargeAmount(float amount);
float UnpackChargeAmount(uint16_t packed);

// Whether an audio event of this kind belongs in a replay: only the start and
// stop of the in-game audio (kinds 0 and 1) do.
bool IsReplayAudioEvent(int32_t kind);

}  // namespace QoxMsgPacking
