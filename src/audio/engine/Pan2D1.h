#pragma once

// Pan2D1: places a voice's input channels as emitters around the listener and
// mixes them to two, four or six speakers with the two-dimensional panning
// kernel. Levels are recomputed only when an attribute changes (and on the
// first block); a change is heard as a ramp over the first 64 samples of the
// next block. A six-channel output also carries a low-frequency channel, from
// input 5 of a six-channel voice or else from the sum of the emitters.

#include "audio/engine/Pan2DKernel.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

class Pan2D1 final : public PlugIn {
public:
    enum Attribute : int {
        kAzimuth,
        kDistance,
        kWidth,
        kRotation,
        kCentreWeight,
        kGain,
        kLowFrequencyLevel,
        kFrontSpread,
        kRearSpread,
        kAttributeCount,
    };

    static constexpr float mDefaultConstructorFrontAngle = 45.0f;
    static constexpr float mDefaultConstructorRearAngle = 135.0f;
    static constexpr int mDefaultConstructorNormMode = 2;

    explicit Pan2D1(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    void PanOutput(Mixer* mixer) const;
    void RampPanOutput(Mixer* mixer, const Pan2DKernel::LevelMatrix previous,
                       float previousLowFrequency) const;

    Param mAttributeValues[kAttributeCount];
    Pan2DKernel mKernel;
    float mCachedAttributes[kAttributeCount] = {};
    float mNormalisationGain = 1.0f;
    int mEmitterCount = 0;  // the input's channel count, 6 counted as 5
    int mSpeakerMode = 0;   // the own channel count, 6 counted as 5
    Pan2DKernel::LevelMatrix mLevels = {};
    float mLowFrequencyLevel = 0.0f;

private:
    void ComputeLevels();
    int RowCount() const;
};

// The normalisation gain of `mode` for `emitters` emitters: 0 gives 1,
// 1 gives 1/n, 2 gives 1/sqrt(n); any other mode gives 1.
float PanNormalisationGain(int mode, int emitters);

}  // namespace qz::audio::core
