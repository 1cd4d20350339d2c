#pragma once

// The music voice's high-pass: a Butterworth high-pass of order 1 to 4 over
// every channel. Off (the block passes untouched) below a hundredth of the
// Nyquist frequency; designed at most a hundredth below Nyquist.

#include "audio/engine/Butterworth.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class HighPassButterworth final : public PlugIn {
public:
    explicit HighPassButterworth(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    Butterworth* GetButterworth();

    Param mAttributeValues[2];
    float mCachedCutoff = 15000.0f;
    // No order designs as 0, so the first audible block always designs.
    float mCachedOrder = 0.0f;
    u16 mButterworthOffset = 0;
};

}  // namespace qz::audio::core
