#pragma once

// MapChannels: selects or reorders channels. Output channel i takes input
// channel map[i]; an entry of -1, or one at or above the input's channel
// count, gives silence.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class MapChannels final : public PlugIn {
public:
    static constexpr u32 kMaxMapEntries = 64;

    explicit MapChannels(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    // One signed byte per output channel, stored after the instance.
    s8* Map() { return reinterpret_cast<s8*>(this) + mMapOffset; }

    u16 mMapOffset = 0;
};

}  // namespace qz::audio::core
