#pragma once

// The effect returns of the hardware voices: every hardware frame the
// auxiliary-bus callbacks copy the eight effect channels (bus A then bus B,
// each left, right, rear left, rear right) into eight rings, from which
// software plug-ins read them back a mixer block at a time.

#include "audio/engine/Types.h"

namespace qz::audio::core {

class WiiFxBuffer {
public:
    static constexpr u32 kChannels = 8;
    static constexpr u32 kCapacity = 768;
    static constexpr u32 kFrameSamples = 96;

    // Null when the allocation fails.
    static WiiFxBuffer* CreateInstance();
    void Release();

    // Copies one hardware frame into `channel` at the write index.
    void Write(const s32* samples, unsigned channel);
    // After all eight channels of a frame: counts the frame, dropping the
    // oldest block first when the ring is full.
    void UpdateWrite();
    // Consumes one mixer block when one is buffered (once per mixed block).
    void UpdateRead();
    // Converts `count` samples of `channel` from the read index to floats;
    // `count`, or 0 (nothing written) when fewer are buffered.
    u32 Read(float* out, unsigned channel, unsigned count);

    s32* mpChannels[kChannels] = {};
    u32 mCapacity = kCapacity;
    u32 mReadIndex = 0;
    u32 mWriteIndex = 0;
    u32 mFill = 0;  // changed only with interrupts disabled
};

}  // namespace qz::audio::core
