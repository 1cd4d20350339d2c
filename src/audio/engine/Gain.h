#pragma once

// Gain: scales a voice's block by its gain attribute; a change of the gain
// ramps over the first 64 samples of the block and then holds.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Gain final : public PlugIn {
public:
    explicit Gain(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    Param mAttributeValues[1];
    float mCurrentGain = 1.0f;
};

}  // namespace qz::audio::core
