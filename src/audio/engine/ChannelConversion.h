#pragma once

// Channel-count conversion. Channel orders: 1 mono; 2 left, right; 4 left,
// right, left surround, right surround; 6 left, centre, right, left surround,
// right surround, low-frequency. Channels are passed as arrays of channel
// pointers.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class FoldDownMapper {
public:
    // One byte per contribution: bits 0-2 destination channel, bits 3-5
    // source channel, bits 6-7 gain index.
    static const u8 sFoldDownMaps[];
    static const float sFoldDownGains[3];
    // First and last map index per source count (rows) and destination count
    // (columns), 1-6; 255 where there is no conversion.
    static const u8 sFoldDownGroups[6][6][2];

    // The group of a conversion, or null when either count is not 1, 2, 4 or 6.
    static const u8* GetGroup(int sourceCount, int destinationCount);
    static void Fold(float* const* dst, const float* const* src, float gain, int destinationCount,
                     int n, const u8* group, const u8* maps);
};

void ReChannelGainWrite(float* const* dst, const float* const* src, float gain,
                        int destinationCount, int sourceCount, int n);
void ReChannelGainMix(float* const* dst, const float* const* src, float gain, int destinationCount,
                      int sourceCount, int n);
// Ramps each contribution from the old gain toward the new one over 64
// samples, ending 1/65 short of it.
void ReChannelGainMixRamp(float* const* dst, const float* const* src, float newGain, float oldGain,
                          int destinationCount, int sourceCount, int n);

}  // namespace qz::audio::core
