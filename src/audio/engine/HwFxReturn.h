#pragma once

// HwFxReturn: a source plug-in that brings one channel of what the hardware
// voices send to auxiliary bus A or B back into the software mix (0-3 bus A
// left, right, rear left, rear right; 4-7 the same of bus B).

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

class HwFxReturn final : public PlugIn {
public:
    explicit HwFxReturn(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    u8 mChannel = 0;
    u16 mSamplesRequested = 0;
};

}  // namespace qz::audio::core
