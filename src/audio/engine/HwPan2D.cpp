/*
 * Turns pan attributes into a matrix of speaker levels and hands its rows to the hardware voices,
 * one row for each channel. CreateInstance prepares the kernel; Process compares the attributes
 * with the values last used, calls ComputeLevels when they differ, then sends the rows through
 * WiiHal. The voice indices come from mpVoice->mpHardwareVoices, the array that HwPlayer
 * publishes, so nothing is placed while that pointer is null. Sample data is not touched here.
 */
#include "audio/engine/HwPan2D.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/Pan2D1.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/Voice.h"
#include "audio/engine/WiiHal.h"

namespace qz::audio::core {

namespace {

constexpr double kUnbounded = 3.4028234663852886e38;

}  // namespace

PlugInDescRunTime* HwPan2D::GetPlugInDescRunTime() {
    // The first three rows are the constructor parameters and the other six the attributes, in the
    // order of the Attribute enum. mConstructorParamCount marks the split, so a new attribute
    // needs its row at the same place as its enum value.
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, mDefaultConstructorFrontAngle, 1.0, 89.0),
        MakeParameter(kParamFloat, mDefaultConstructorRearAngle, 91.0, 179.0),
        MakeParameter(kParamFloat, mDefaultConstructorNormMode, 0.0, 2.0),
        MakeParameter(kParamFloat, 0.0, -kUnbounded, kUnbounded),  // azimuth
        MakeParameter(kParamFloat, 1.0, -kUnbounded, kUnbounded),  // distance
        MakeParameter(kParamFloat, 1.0, 0.0, kUnbounded),          // width
        MakeParameter(kParamFloat, 0.0, -kUnbounded, kUnbounded),  // rotation
        MakeParameter(kParamFloat, 45.0, 1.0, 89.0),               // front spread
        MakeParameter(kParamFloat, 135.0, 91.0, 179.0),            // rear spread
    };
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "HwPan2D";
        d.mGetSize = &HwPan2D::GetSize;
        d.mCreateInstance = &HwPan2D::CreateInstance;
        d.mPreProcess = &HwPan2D::PreProcess;
        d.mProcess = &HwPan2D::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('H', 'P', '2', '0');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 3;
        d.mAttributeCount = kAttributeCount;
        return d;
    }();
    return &desc;
}

u32 HwPan2D::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(HwPan2D);
}

int HwPan2D::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    HwPan2D* self = PlugIn::Construct<HwPan2D>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    float front = mDefaultConstructorFrontAngle;
    float rear = mDefaultConstructorRearAngle;
    self->mNormMode = mDefaultConstructorNormMode;
    if (constructorParams != nullptr) {
        front = constructorParams[0].GetFloat();
        rear = constructorParams[1].GetFloat();
        self->mNormMode = constructorParams[2].GetFloat();
    }
    // The constructor angles replace the table defaults here, so ComputeLevels later gives the
    // kernel the angles asked for and not 45 and 135.
    self->mAttributeValues[kFrontSpread].SetFloat(front);
    self->mAttributeValues[kRearSpread].SetFloat(rear);
    for (int i = 0; i < kAttributeCount; ++i) {
        self->mComputedAttributes[i] = self->mAttributeValues[i].GetFloat();
    }
    // No real channel count is -1, so the first selected block computes the levels even though the
    // attribute copies already match.
    self->mComputedChannels = -1;
    self->mKernel.SpeakerConfig(self->mChannels, front, rear);
    return 1;
}

int HwPan2D::PreProcess(PlugIn* /*plugIn*/, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    return outputSamples;
}

void HwPan2D::ComputeLevels(int channels) {
    const int n = std::clamp(channels, 1, Pan2DKernel::kMaxEmitters);
    const float norm = PanNormalisationGain(FToI::Round(mNormMode), n);
    const auto attribute = [this](int index) { return mAttributeValues[index].GetFloat(); };
    mKernel.EmitterConfig(channels, attribute(kFrontSpread), attribute(kRearSpread),
                          attribute(kAzimuth), attribute(kDistance), attribute(kWidth),
                          attribute(kRotation));
    mKernel.ComputeLevels(1.0f, 0.0f, norm, mLevels);
    if (mKernel.GetSpeakerMode() == 2) {
        // The hardware field has no stereo form: left and right are its
        // front pair (index 1 would be the centre, which has no output).
        for (auto& row : mLevels) {
            // The right level is copied out before the centre is cleared, as both use column 1: a
            // row that begins 0.6, 0.8 ends with 0 in the centre and 0.8 at the front right.
            row[Pan2DKernel::kFrontRight] = row[1];
            row[Pan2DKernel::kCentre] = 0.0f;
        }
    }
    if (channels > 2) {
        // The rear emitters sit between the rear speakers of the hardware's
        // four-speaker field.
        const int rearLeft = channels == 4 ? 2 : 3;
        // With four channels the rear pair is rows 2 and 3; with five it comes after the centre,
        // in rows 3 and 4.
        float* left = mLevels[rearLeft];
        float* right = mLevels[rearLeft + 1];
        // The level is saved first because the next line overwrites it. A level of 0.5 becomes
        // 0.435 near and 0.246 far; the squares of 0.87 and 0.492 add up to about 1, so the split
        // keeps the power.
        const float leftLevel = left[Pan2DKernel::kRearLeft];
        left[Pan2DKernel::kRearLeft] = leftLevel * kRearNear;
        left[Pan2DKernel::kRearRight] = leftLevel * kRearFar;
        const float rightLevel = right[Pan2DKernel::kRearRight];
        right[Pan2DKernel::kRearLeft] = rightLevel * kRearFar;
        right[Pan2DKernel::kRearRight] = rightLevel * kRearNear;
    }
    // Process compares against these copies; without them a changed attribute would cause a new
    // computation in each later block.
    for (int i = 0; i < kAttributeCount; ++i) {
        mComputedAttributes[i] = mAttributeValues[i].GetFloat();
    }
    mComputedChannels = channels;
    ++mComputations;
}

BufferStatus HwPan2D::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    HwPan2D* self = static_cast<HwPan2D*>(plugIn);
    const int channels = mixer->mChannelCount;
    WiiHal* hal = WiiHal::spInstance;
    if (hal == nullptr || !hal->ProcessHwPlugIns()) {
        return kBufferAvailable;
    }
    bool changed = channels != self->mComputedChannels;
    for (int i = 0; i < kAttributeCount; ++i) {
        changed = changed || self->mAttributeValues[i].GetFloat() != self->mComputedAttributes[i];
    }
    if (changed) {
        self->ComputeLevels(channels);
    }
    const auto* indices = static_cast<const s32*>(self->mpVoice->mpHardwareVoices);
    if (indices != nullptr) {
        const int voices = std::min(channels, Pan2DKernel::kMaxEmitters);
        for (int c = 0; c < voices; ++c) {
            const int index = indices[c];
            hal->SetPan(index, self->mLevels[c]);
            // HwPlayer keeps -1 for a channel without a hardware voice, so the index is checked
            // before it selects a record.
            if (!WiiHal::IsIndexValid(index) || hal->mRecords[index].mpVoice == nullptr) {
                continue;
            }
            WiiHal::VoiceRecord& record = hal->mRecords[index];
            if (record.mpVoice != self->mpPlacedVoices[c]) {
                // A voice that has just started would otherwise be heard
                // from its channel's balance until the ramp ends.
                for (WiiHal::Level level : {WiiHal::kSpeakerLeft, WiiHal::kSpeakerRight,
                                            WiiHal::kSpeakerRearLeft, WiiHal::kSpeakerRearRight}) {
                    record.mLevels[level].mCurrent = record.mLevels[level].mTarget;
                }
                hal->UpdateVoice(index);
                // Remembering the voice limits the jump to its first placement; later pan changes
                // on the same voice go through the ramp.
                self->mpPlacedVoices[c] = record.mpVoice;
            }
        }
    }
    return kBufferAvailable;
}

}  // namespace qz::audio::core
