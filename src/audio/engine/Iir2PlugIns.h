#pragma once

// Four equaliser plug-ins on one two-pole section per channel: high-pass and
// low-pass (Q 1) and the high and low shelves (slope 1). Each switches itself
// off, passing the block untouched, while its setting is inaudible, clears
// its filter memory on the way off, and recomputes its coefficients only when
// the effective frequency or gain changes.

#include "audio/engine/Iir2.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

// What the four have in common: a state per channel, the coefficients and
// the normalised frequency they were computed for.
class Iir2PlugIn : public PlugIn {
public:
    static constexpr u32 kMaxChannels = 6;
    // pi/1000 and 0.999 pi: below and above these a section is inaudible or
    // unstable to design.
    static constexpr float kMinimumW0 = 0.0031415930f;
    static constexpr float kMaximumW0 = 3.1384511f;

    Iir2PlugIn(const PlugInBase& base, float initialFrequency)
        : PlugIn(base), mCachedW0(initialFrequency) {}

    // The section's normalised frequency for `hz` at the mixer's rate; false
    // when the mixer has no rate.
    static bool NormalisedFrequency(float hz, const Mixer* mixer, float* w0);
    void ClearStates();
    // Runs every channel's section from the mixer's input into its output and
    // swaps the two.
    void FilterChannels(Mixer* mixer);

    Iir2 mStates[kMaxChannels];
    Iir2::FilterCoefficients mCoefficients;
    float mCachedW0;
};

class HighPassIir2 final : public Iir2PlugIn {
public:
    explicit HighPassIir2(const PlugInBase& base) : Iir2PlugIn(base, 0.0f) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void CalculateFilterCoefficients(float w0);

    Param mAttributeValues[1];
};

class LowPassIir2 final : public Iir2PlugIn {
public:
    explicit LowPassIir2(const PlugInBase& base) : Iir2PlugIn(base, 96000.0f) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void CalculateFilterCoefficients(float w0);

    Param mAttributeValues[1];
};

class HighShelfIir2 final : public Iir2PlugIn {
public:
    explicit HighShelfIir2(const PlugInBase& base) : Iir2PlugIn(base, 96000.0f) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    // `gain` is the shelf's plateau as a linear amplitude.
    void CalculateFilterCoefficients(float w0, float gain);

    Param mAttributeValues[2];
    float mCachedGain = 1.0f;
    int mActive = 0;
};

class LowShelfIir2 final : public Iir2PlugIn {
public:
    explicit LowShelfIir2(const PlugInBase& base) : Iir2PlugIn(base, 0.0f) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void CalculateFilterCoefficients(float w0, float gain);

    Param mAttributeValues[2];
    float mCachedGain = 1.0f;
    int mActive = 0;
};

}  // namespace qz::audio::core
