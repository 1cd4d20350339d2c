#include "audio/engine/Compressor1.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/EffectDesc.h"
#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"

namespace qz::audio::core {

void CompressorLimiter1::Configure(float threshold, float releaseThreshold, float targetExponent,
                                   int attackSamples, int releaseSamples, bool linked) {
    mThreshold = threshold;
    mReleaseThreshold = releaseThreshold;
    mTargetExponent = targetExponent;
    mAttackSamples = std::max(attackSamples, 1);
    mReleaseSamples = std::max(releaseSamples, 1);
    mAttackStep = targetExponent / static_cast<float>(mAttackSamples);
    mReleaseStep = targetExponent / static_cast<float>(mReleaseSamples);
    mLinked = linked;
}

void CompressorLimiter1::ClearBuffer() {
    std::fill(mEnvelope, mEnvelope + kMaxChannels, 0.0f);
    std::fill(mExponent, mExponent + kMaxChannels, 0.0f);
}

float CompressorLimiter1::CalcExponent(float exponent, float envelope) const {
    if (envelope > mThreshold) {
        // Falls towards the target and stops at the first value at or below
        // it; the overshoot is at most one step.
        return exponent > mTargetExponent ? exponent + mAttackStep : exponent;
    }
    if (envelope < mReleaseThreshold) {
        return exponent < mReleaseStep ? exponent - mReleaseStep : 0.0f;
    }
    // Between the two thresholds the gain holds, so a level hovering at the
    // threshold does not pump.
    return exponent;
}

void CompressorLimiter1::Process(Mixer* mixer, int channels) {
    const int n = std::clamp(channels, 0, kMaxChannels);
    const float inverseThreshold = 1.0f / mThreshold;
    float* gains0 = mixer->mpOutput->LockChannel(0);
    for (int c = 0; c < n; ++c) {
        const float* in = mixer->mpInput->LockChannel(static_cast<u32>(c));
        float* gains = mLinked ? gains0 : mixer->mpOutput->LockChannel(static_cast<u32>(c));
        const bool keepSmaller = mLinked && c > 0;
        float envelope = mEnvelope[c];
        float exponent = mExponent[c];
        for (u32 i = 0; i < kBlockSamples; i += 4) {
            float env[4];
            float ex[4];
            for (int k = 0; k < 4; ++k) {
                envelope = FilterAbsSignal(in[i + k], envelope);
                env[k] = envelope;
            }
            for (int k = 0; k < 4; ++k) {
                exponent = CalcExponent(exponent, env[k]);
                ex[k] = exponent;
            }
            float g[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // Most groups are below the threshold with the gain fully
            // released: they skip the power function.
            if (ex[0] + ex[1] + ex[2] + ex[3] != 0.0f) {
                for (int k = 0; k < 4; ++k) {
                    g[k] = std::pow(env[k] * inverseThreshold, ex[k]);
                }
            }
            for (int k = 0; k < 4; ++k) {
                gains[i + k] = keepSmaller ? std::min(gains[i + k], g[k]) : g[k];
            }
        }
        mEnvelope[c] = envelope;
        mExponent[c] = exponent;
    }
    if (mLinked) {
        // Channel 0 goes last: its output row holds the shared gains.
        for (int c = n - 1; c >= 0; --c) {
            const float* in = mixer->mpInput->LockChannel(static_cast<u32>(c));
            float* out = mixer->mpOutput->LockChannel(static_cast<u32>(c));
            for (u32 i = 0; i < kBlockSamples; ++i) {
                out[i] = in[i] * gains0[i];
            }
        }
    } else {
        for (int c = 0; c < n; ++c) {
            const float* in = mixer->mpInput->LockChannel(static_cast<u32>(c));
            float* out = mixer->mpOutput->LockChannel(static_cast<u32>(c));
            for (u32 i = 0; i < kBlockSamples; ++i) {
                out[i] = out[i] * in[i];
            }
        }
    }
    // The kernel keeps state for six channels; any further channel passes.
    for (int c = n; c < channels; ++c) {
        const float* in = mixer->mpInput->LockChannel(static_cast<u32>(c));
        std::copy(in, in + kBlockSamples, mixer->mpOutput->LockChannel(static_cast<u32>(c)));
    }
    mixer->SwapBuffers();
}

PlugInDescRunTime* Compressor1::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 20.0, -500.0, 20.0),  // threshold (dB)
        MakeParameter(kParamFloat, 1.0, 1.0, 100.0),     // ratio
        MakeParameter(kParamFloat, 0.1, 0.0, 10.0),      // attack (s)
        MakeParameter(kParamFloat, 0.5, 0.0, 30.0),      // release (s)
        MakeParameter(kParamWhole, 1.0, 0.0, 1.0),       // link
    };
    static PlugInDescRunTime desc =
        MakeEffectDesc("Compressor1", MakePlugInId('C', 'o', '1', '0'), &GetSize, &CreateInstance,
                       &Process, parameters, 0, kAttributeCount);
    return &desc;
}

u32 Compressor1::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Compressor1);
}

int Compressor1::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Compressor1* self = PlugIn::Construct<Compressor1>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mKernel.ClearBuffer();
    for (int i = 0; i < kAttributeCount; ++i) {
        self->mCache[i] = self->mAttributeValues[i].GetFloat();
    }
    // A rate of 0 makes the first active block configure the kernel.
    self->mCachedRate = 0.0f;
    self->mActive = 0;
    return 1;
}

void Compressor1::Configure(float sampleRate) {
    const float attack = std::clamp(mAttributeValues[kAttack].GetFloat(), 0.0f, 10.0f);
    const float release = std::clamp(mAttributeValues[kRelease].GetFloat(), 0.0f, 30.0f);
    if (mAttributeValues[kThreshold].GetFloat() < kLowestThreshold) {
        mAttributeValues[kThreshold].SetFloat(kLowestThreshold);
    }
    const float thresholdDb = mAttributeValues[kThreshold].GetFloat();
    const float threshold =
        static_cast<float>(std::pow(10.0, static_cast<double>(thresholdDb) / 20.0));
    const float ratio = mAttributeValues[kRatio].GetFloat();
    int attackSamples = FToI::Round(attack * sampleRate);
    int releaseSamples = FToI::Round(release * sampleRate);
    attackSamples = attackSamples == 0 ? 1 : attackSamples;
    releaseSamples = releaseSamples == 0 ? 1 : releaseSamples;
    const bool linked = mAttributeValues[kLink].GetFloat() == 1.0f;
    mKernel.Configure(threshold, 0.95f * threshold, 1.0f / ratio - 1.0f, attackSamples,
                      releaseSamples, linked);
}

BufferStatus Compressor1::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    Compressor1* self = static_cast<Compressor1*>(plugIn);
    const float threshold = self->mAttributeValues[kThreshold].GetFloat();
    const float ratio = self->mAttributeValues[kRatio].GetFloat();
    if (threshold >= kOffThreshold || ratio <= 1.0f) {
        if (self->mActive == 1) {
            // The next activation starts from unity gain.
            self->mKernel.ClearBuffer();
            self->mActive = 0;
        }
        self->mCache[kThreshold] = threshold;
        self->mCache[kRatio] = ratio;
        return kBufferAvailable;
    }
    self->mActive = 1;
    bool changed = mixer->mSampleRate != self->mCachedRate;
    for (int i = 0; i < kAttributeCount; ++i) {
        changed = changed || self->mAttributeValues[i].GetFloat() != self->mCache[i];
    }
    if (changed) {
        self->Configure(mixer->mSampleRate);
        for (int i = 0; i < kAttributeCount; ++i) {
            self->mCache[i] = self->mAttributeValues[i].GetFloat();
        }
        self->mCachedRate = mixer->mSampleRate;
    }
    self->mKernel.Process(mixer, self->mChannels);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
