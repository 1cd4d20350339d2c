#pragma once

// The tag list of a movie audio header: tag bytes, each but the markers with
// a length and a big-endian value. The movie reads the channel count, sample
// rate, sample count and codec.

#include <cstdint>

namespace qz::movie::Snd {

struct SampleFormat {
    uint16_t mSampleRate = 48000;
    uint8_t mChannels = 1;
    uint8_t mCodec = 10;
};

inline constexpr uint8_t kCodecXaBlocks = 10;
inline constexpr uint8_t kCodecLayer3 = 23;

// Reads the list at `tags` (at most `size` bytes) into the format and the
// sample count, each keeping its default when its tag is missing. Reading
// stops at 0xFF or 0xFE, or where the bytes end; a value that runs past the
// end is not taken.
void SNDI_patchtohdrgen(const uint8_t* tags, uint32_t size, SampleFormat* format,
                        uint32_t* sampleCount);

}  // namespace qz::movie::Snd
