#pragma once

// Resample: converts its input's sample rate to the output rate and applies a
// pitch ratio, by linear interpolation. The phase and the input samples not
// yet passed carry over between pulls and blocks.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

// Linear interpolation in 16.16 fixed point: `n` outputs from `in`, starting
// at `index` with the fraction phase >> 16, stepping by `increment`. Returns
// the index and phase reached through the references.
void LinearInterpolate(int n, const float* in, float* out, u32& index, u32& phase, u32 increment);

class Resample final : public PlugIn {
public:
    static constexpr u32 kHistorySamples = 6;
    static constexpr u32 kMaxIncrement = 0x40000;  // 4.0

    explicit Resample(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    void SetResampleIncrement(float ratio);
    // Outputs `inputSamples` can give from the current phase.
    u32 GetOutputSamples(u32 inputSamples) const;
    float* History(u32 channel) {
        return reinterpret_cast<float*>(reinterpret_cast<u8*>(this) + mHistoryOffset) +
               channel * kHistorySamples;
    }

    Param mAttributeValues[1];
    float mEffectiveRatio = 1.0f;
    float mRequestedRatio = -1.0f;
    float mInputRate = 0.0f;
    u32 mIncrement = 0;
    u32 mFraction = 0;
    u16 mHistoryOffset = 0;
    u16 mRequestedOutput = 0;
    u8 mHistoryCount = 0;
    u8 mSamplesNeeded = 2;
};

}  // namespace qz::audio::core
