#pragma once

// The dynamics processor: a one-pole level follower per channel whose level
// above a threshold becomes a gain following a compression ratio, eased in
// over an attack time and out over a release time. Linked channels all take
// the smallest gain, so a stereo image does not wander.

#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;

class CompressorLimiter1 {
public:
    static constexpr int kMaxChannels = 6;
    // The follower's pole is per sample and independent of the rate.
    static constexpr float kEnvelopeCoefficient = 0.997f;

    void Configure(float threshold, float releaseThreshold, float targetExponent, int attackSamples,
                   int releaseSamples, bool linked);
    void ClearBuffer();
    static float FilterAbsSignal(float x, float envelope) {
        return 1.0e-18f +
               (kEnvelopeCoefficient * envelope + (1.0f - kEnvelopeCoefficient) * (x < 0 ? -x : x));
    }
    float CalcExponent(float exponent, float envelope) const;
    // Compresses the mixer's input into its output and swaps the two; the
    // output rows hold the gains until the samples are applied.
    void Process(Mixer* mixer, int channels);

    float mEnvelope[kMaxChannels] = {};
    float mExponent[kMaxChannels] = {};
    float mThreshold = 1.0f;
    float mReleaseThreshold = 0.95f;
    float mTargetExponent = 0.0f;
    int mAttackSamples = 1;
    int mReleaseSamples = 1;
    float mAttackStep = 0.0f;
    float mReleaseStep = 0.0f;
    bool mLinked = true;
};

class Compressor1 final : public PlugIn {
public:
    enum Attribute : int {
        kThreshold = 0,
        kRatio = 1,
        kAttack = 2,
        kRelease = 3,
        kLink = 4,
        kAttributeCount = 5,
    };
    static constexpr float kOffThreshold = 20.0f;
    static constexpr float kLowestThreshold = -500.0f;

    explicit Compressor1(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void Configure(float sampleRate);

    Param mAttributeValues[kAttributeCount];
    CompressorLimiter1 mKernel;
    float mCache[kAttributeCount] = {};
    float mCachedRate = 0.0f;
    int mActive = 0;
};

}  // namespace qz::audio::core
