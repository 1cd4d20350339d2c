#pragma once

// Rechannel: converts its input to its configured channel count with the
// fold-down tables.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Rechannel final : public PlugIn {
public:
    explicit Rechannel(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
};

}  // namespace qz::audio::core
