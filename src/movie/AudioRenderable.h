#pragma once

// A block of 16-bit PCM the audio renderer offers a decoder to fill.

#include <cstdint>

namespace qz::movie {

struct AudioRenderable {
    void* mpData = nullptr;  // interleaved 16-bit little-endian frames
    uint32_t mReserved0 = 0;
    uint32_t mReserved1 = 0;
    // Capacity in sample frames on entry, frames written on return.
    uint32_t mSampleFrameCount = 0;
    uint32_t mFlags = 1;

    // Set in `mFlags` by a decoder that has handed out the last of its sound:
    // its stream has been read to the end and none of it is left to decode.
    static constexpr uint32_t kFlagSoundEnded = 0x2;
};

}  // namespace qz::movie
