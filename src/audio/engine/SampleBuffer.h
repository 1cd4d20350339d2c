#pragma once

// A view of planar float samples: channel c starts `stride` floats after
// channel c - 1.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;

class SampleBuffer {
public:
    static constexpr u16 kDefaultStride = 256;
    static constexpr u8 kDefaultCapacity = 64;

    // Fills a record in caller memory; the channel hint is not kept.
    static SampleBuffer* CreateInstance(u8 capacity, u8 channelHint, u16 stride, void* memory,
                                        float* data, System* system);

    float* LockChannel(u32 channel) const { return mpData + channel * mStride; }

    System* mpSystem = nullptr;
    float* mpData = nullptr;
    u16 mReserved = 0;
    u16 mStride = kDefaultStride;
    u8 mCapacity = kDefaultCapacity;
};

}  // namespace qz::audio::core
