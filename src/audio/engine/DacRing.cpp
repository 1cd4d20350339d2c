#include "audio/engine/DacRing.h"

#include "audio/engine/SampleKernels.h"

namespace qz::audio::core {

void WriteBlockToRings(s16* const* rings, u16& writePosition, const float* const* rows) {
    const u32 position = writePosition % kDacRingSamples;
    if (position + kBlockSamples < kDacRingSamples) {
        for (u32 c = 0; c < kDacChannels; ++c) {
            FloatsTo16(rings[c] + position, rows[c], static_cast<int>(kBlockSamples));
        }
        writePosition = static_cast<u16>(position + kBlockSamples);
        return;
    }
    const u32 first = kDacRingSamples - position;
    const u32 rest = kBlockSamples - first;
    for (u32 c = 0; c < kDacChannels; ++c) {
        FloatsTo16(rings[c] + position, rows[c], static_cast<int>(first));
        FloatsTo16(rings[c], rows[c] + first, static_cast<int>(rest));
    }
    writePosition = static_cast<u16>(rest);
}

void ReadFrameFromRings(const s16* const* rings, u16& readPosition, s32* const* out) {
    const u32 position = readPosition % kDacRingSamples;
    const u32 first = position + kDacFrameSamples <= kDacRingSamples ? kDacFrameSamples
                                                                     : kDacRingSamples - position;
    for (u32 c = 0; c < kDacChannels; ++c) {
        for (u32 i = 0; i < first; ++i) {
            out[c][i] = rings[c][position + i];
        }
        for (u32 i = first; i < kDacFrameSamples; ++i) {
            out[c][i] = rings[c][i - first];
        }
    }
    const u32 next = position + kDacFrameSamples;
    readPosition = static_cast<u16>(next >= kDacRingSamples ? next - kDacRingSamples : next);
}

}  // namespace qz::audio::core
