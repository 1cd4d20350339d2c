/*
 * Pans a voice's block from the mixer's input buffer to its output buffer through a matrix of
 * levels, with one row per emitter and one column per speaker. CreateInstance fixes the speaker
 * layout and the normalisation gain. Process then compares the attributes with a cached copy, has
 * the kernel compute new levels when needed, and mixes with steady or ramped gains. Both cases run
 * through RampPanOutput, which takes the old levels as its starting point, so levels and cached
 * attributes must be updated in a fixed order around the mix.
 */
#include "audio/engine/Pan2D1.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/SampleKernels.h"

namespace qz::audio::core {

namespace {

constexpr double kUnbounded = 3.4028234663852886e38;
constexpr int kLowFrequencyChannel = 5;

// A six-channel layout pans only its first five channels; the sixth carries low frequencies and is
// handled apart at the end of RampPanOutput.
int CountedAsFive(int channels) {
    return channels == 6 ? 5 : channels;
}

// Output channel o takes this column of the level matrix: a four-speaker
// output has no centre.
int ColumnOf(int output, int speakerMode) {
    static constexpr int kFourSpeakerColumns[4] = {Pan2DKernel::kFrontLeft,
                                                   Pan2DKernel::kFrontRight, Pan2DKernel::kRearLeft,
                                                   Pan2DKernel::kRearRight};
    // In the other modes the kernel's columns already stand in output order; for stereo it fills
    // columns 0 and 1 directly.
    return speakerMode == 4 ? kFourSpeakerColumns[output] : output;
}

}  // namespace

float PanNormalisationGain(int mode, int emitters) {
    // A count of zero is treated as one, which avoids a division by zero. With four emitters, mode
    // 1 gives 0.25 and mode 2 gives 0.5.
    const float n = static_cast<float>(std::max(emitters, 1));
    switch (mode) {
        case 1:
            return 1.0f / n;
        case 2:
            return 1.0f / std::sqrt(n);
        default:
            return 1.0f;
    }
}

PlugInDescRunTime* Pan2D1::GetPlugInDescRunTime() {
    // The first three entries are the constructor parameters counted by mConstructorParamCount.
    // The rest follow the order of the Attribute enum, so a new attribute needs the same position
    // in both.
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, mDefaultConstructorFrontAngle, 1.0, 89.0),
        MakeParameter(kParamFloat, mDefaultConstructorRearAngle, 91.0, 179.0),
        MakeParameter(kParamWhole, mDefaultConstructorNormMode, 0.0, 2.0),
        MakeParameter(kParamFloat, 0.0, -kUnbounded, kUnbounded),  // azimuth
        MakeParameter(kParamFloat, 1.0, -kUnbounded, kUnbounded),  // distance
        MakeParameter(kParamFloat, 1.0, 0.0, kUnbounded),          // width
        MakeParameter(kParamFloat, 0.0, -kUnbounded, kUnbounded),  // rotation
        MakeParameter(kParamFloat, 1.0, 0.0, 1.0),                 // centre weight
        MakeParameter(kParamFloat, 1.0, 0.0, 1.0),                 // gain
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0),                 // low-frequency level
        MakeParameter(kParamFloat, 45.0, 1.0, 89.0),               // front spread
        MakeParameter(kParamFloat, 135.0, 91.0, 179.0),            // rear spread
    };
    // Pairs of input and output channel counts: any input may go to two, four or six speakers, and
    // the last pair ends the list.
    static const s8 channelMaps[] = {kChannelsAny, 2, kChannelsAny, 4,
                                     kChannelsAny, 6, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Pan2D1";
        d.mGetSize = &Pan2D1::GetSize;
        d.mCreateInstance = &Pan2D1::CreateInstance;
        d.mProcess = &Pan2D1::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('P', 'n', '2', '1');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 3;
        d.mAttributeCount = kAttributeCount;
        d.mChannelChange = 1;
        return d;
    }();
    return &desc;
}

u32 Pan2D1::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Pan2D1);
}

int Pan2D1::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    Pan2D1* self = PlugIn::Construct<Pan2D1>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mEmitterCount = CountedAsFive(self->mInputChannels);
    self->mSpeakerMode = CountedAsFive(self->mChannels);

    float front = mDefaultConstructorFrontAngle;
    float rear = mDefaultConstructorRearAngle;
    int mode = mDefaultConstructorNormMode;
    if (constructorParams != nullptr) {
        front = constructorParams[0].GetFloat();
        rear = constructorParams[1].GetFloat();
        mode = FToI::Round(constructorParams[2].GetFloat());
    }
    // Stereo overrides the front angle even when the constructor gave one. EmitterConfig
    // recognises exactly 90 and then places a stereo pair at plus and minus half pi.
    if (self->mSpeakerMode == 2) {
        front = 90.0f;
    }
    self->mNormalisationGain =
        PanNormalisationGain(mode, std::min(self->mEmitterCount, Pan2DKernel::kMaxEmitters));
    // These two must follow DefaultAttributes, which would otherwise put the table's spreads back
    // over the constructor's angles.
    self->mAttributeValues[kFrontSpread].SetFloat(front);
    self->mAttributeValues[kRearSpread].SetFloat(rear);
    // With the cache equal to the attributes, the first Process call sees a change only if
    // somebody set an attribute in between.
    for (int i = 0; i < kAttributeCount; ++i) {
        self->mCachedAttributes[i] = self->mAttributeValues[i].GetFloat();
    }
    self->mLowFrequencyLevel = self->mCachedAttributes[kLowFrequencyLevel];
    self->mKernel.SpeakerConfig(self->mSpeakerMode, front, rear);
    return 1;
}

// Places the emitters afresh from the attributes, then refills mLevels. The speakers keep the
// angles CreateInstance gave them, so a later change of kFrontSpread or kRearSpread moves the
// emitters only.
void Pan2D1::ComputeLevels() {
    const auto attribute = [this](int index) { return mAttributeValues[index].GetFloat(); };
    mKernel.EmitterConfig(mEmitterCount, attribute(kFrontSpread), attribute(kRearSpread),
                          attribute(kAzimuth), attribute(kDistance), attribute(kWidth),
                          attribute(kRotation));
    mKernel.ComputeLevels(attribute(kGain), attribute(kCentreWeight), mNormalisationGain, mLevels);
}

// Relies on EmitterConfig having run, which Process ensures on the first block. A six-channel
// input yields five rows, so its low-frequency channel is never panned as an emitter.
int Pan2D1::RowCount() const {
    return std::min(mKernel.GetEmitterCount(), std::min<int>(mInputChannels, Mixer::kChannels));
}

BufferStatus Pan2D1::Process(PlugIn* plugIn, Mixer* mixer, bool first) {
    Pan2D1* self = static_cast<Pan2D1*>(plugIn);
    bool changed = false;
    for (int i = 0; i < kAttributeCount; ++i) {
        changed = changed || self->mAttributeValues[i].GetFloat() != self->mCachedAttributes[i];
    }
    if (!changed) {
        // CreateInstance computes no levels, so the first block must do it even when no attribute
        // has changed.
        if (first) {
            self->ComputeLevels();
        }
        self->PanOutput(mixer);
    } else {
        self->mLowFrequencyLevel = self->mAttributeValues[kLowFrequencyLevel].GetFloat();
        // The old matrix has to be saved before ComputeLevels overwrites mLevels, as the ramp
        // starts from it.
        Pan2DKernel::LevelMatrix previous;
        std::memcpy(previous, self->mLevels, sizeof previous);
        self->ComputeLevels();
        // On the first block there are no earlier levels to ramp from, so the new ones apply at
        // once.
        if (first) {
            self->PanOutput(mixer);
        } else {
            self->RampPanOutput(mixer, previous, self->mCachedAttributes[kLowFrequencyLevel]);
        }
        // The cache is refreshed only after the mix, because the ramp above reads the old
        // low-frequency level from it.
        for (int i = 0; i < kAttributeCount; ++i) {
            self->mCachedAttributes[i] = self->mAttributeValues[i].GetFloat();
        }
    }
    mixer->SwapBuffers();
    mixer->mChannelCount = self->mChannels;
    return kBufferAvailable;
}

void Pan2D1::PanOutput(Mixer* mixer) const {
    // Passing the current levels as the previous ones makes each step zero, so the gains stay
    // constant through the block.
    const Pan2DKernel::LevelMatrix& unchanged = mLevels;
    RampPanOutput(mixer, unchanged, mLowFrequencyLevel);
}

void Pan2D1::RampPanOutput(Mixer* mixer, const Pan2DKernel::LevelMatrix previous,
                           float previousLowFrequency) const {
    constexpr int n = static_cast<int>(kBlockSamples);
    constexpr float kStep = 1.0f / static_cast<float>(kGainRampSamples);
    const int rows = RowCount();
    const int outputs = std::clamp(mSpeakerMode, 0, Pan2DKernel::kSpeakerCount);
    // A step of exactly zero (an unchanged gain) is the plain copy or mix.
    for (int o = 0; o < outputs; ++o) {
        float* out = mixer->mpOutput->LockChannel(static_cast<u32>(o));
        const int column = ColumnOf(o, mSpeakerMode);
        // No emitter will write this channel, so it is silenced here; otherwise it would keep
        // whatever the buffer held before.
        if (rows == 0) {
            std::fill(out, out + n, 0.0f);
            continue;
        }
        for (int e = 0; e < rows; ++e) {
            const float* in = mixer->mpInput->LockChannel(static_cast<u32>(e));
            const float from = previous[e][column];
            // The gain change is spread evenly over the ramp: going from 0.2 to 0.84 in 64 samples
            // gives a step of 0.01.
            const float step = (mLevels[e][column] - from) * kStep;
            // The first emitter overwrites the output and the later ones add to it, so the buffer
            // needs no clearing beforehand.
            if (e == 0) {
                CopyWithGainRamp(out, in, from, step, n);
            } else {
                MixWithGainRamp(out, in, from, step, n);
            }
        }
    }
    if (mChannels != 6) {
        return;
    }
    float* out = mixer->mpOutput->LockChannel(kLowFrequencyChannel);
    const float step = (mLowFrequencyLevel - previousLowFrequency) * kStep;
    // The voice's own low-frequency channel goes straight through. Only the low-frequency level
    // scales it, not kGain or the normalisation gain.
    if (mInputChannels == 6) {
        CopyWithGainRamp(out, mixer->mpInput->LockChannel(kLowFrequencyChannel),
                         previousLowFrequency, step, n);
        return;
    }
    if (rows == 0) {
        std::fill(out, out + n, 0.0f);
        return;
    }
    // Without such a channel, the emitters are summed at one common level, whatever their
    // position.
    for (int e = 0; e < rows; ++e) {
        const float* in = mixer->mpInput->LockChannel(static_cast<u32>(e));
        if (e == 0) {
            CopyWithGainRamp(out, in, previousLowFrequency, step, n);
        } else {
            MixWithGainRamp(out, in, previousLowFrequency, step, n);
        }
    }
}

}  // namespace qz::audio::core
