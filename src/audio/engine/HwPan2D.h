#pragma once

// HwPan2D: follows a HwPlayer in its voice and places the player's hardware
// voices in the four-speaker field with the two-dimensional panning kernel.
// Levels are recomputed when the channel count or an attribute changes and
// sent to every hardware voice in each block the hardware voice layer
// selects; the software block passes unchanged.

#include "audio/engine/Pan2DKernel.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

class HwPan2D final : public PlugIn {
public:
    enum Attribute : int {
        kAzimuth,
        kDistance,
        kWidth,
        kRotation,
        kFrontSpread,
        kRearSpread,
        kAttributeCount,
    };

    static constexpr float mDefaultConstructorFrontAngle = 45.0f;
    static constexpr float mDefaultConstructorRearAngle = 135.0f;
    static constexpr float mDefaultConstructorNormMode = 2.0f;
    // How a rear emitter's level is split over the rear pair.
    static constexpr float kRearNear = 0.87f;
    static constexpr float kRearFar = 0.492f;

    explicit HwPan2D(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    Param mAttributeValues[kAttributeCount];
    Pan2DKernel mKernel;
    Pan2DKernel::LevelMatrix mLevels = {};
    float mComputedAttributes[kAttributeCount] = {};
    int mComputedChannels = -1;
    float mNormMode = mDefaultConstructorNormMode;
    u32 mComputations = 0;  // level computations so far
    // The hardware voice each channel was last placed on: a new one is
    // placed at once rather than ramped from its channel's balance.
    const void* mpPlacedVoices[Pan2DKernel::kMaxEmitters] = {};

private:
    void ComputeLevels(int channels);
};

}  // namespace qz::audio::core
