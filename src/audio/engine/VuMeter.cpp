#include "audio/engine/VuMeter.h"

#include <algorithm>
#include <cmath>

#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/SampleBuffer.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

constexpr double kWindowSeconds = 0.01;

void Measure(VuMeter::ChannelData& data, float x) {
    const float a = std::fabs(x);
    data.mRunningPeak = std::max(data.mRunningPeak, a);
    data.mHighestPeak = std::max(data.mHighestPeak, a);
    data.mSumOfSquares += x * x;
}

}  // namespace

PlugInDescRunTime* VuMeter::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[kAttributeCount];
    static PlugInEventDesc events[] = {{0, 0}};
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        for (ParameterDescRunTime& parameter : parameters) {
            parameter = MakeParameter(kParamFloat, 0.0, 0.0, 100000.0, kParameterOut);
        }
        PlugInDescRunTime d;
        d.mpName = "VuMeter";
        d.mGetSize = &VuMeter::GetSize;
        d.mCreateInstance = &VuMeter::CreateInstance;
        d.mProcess = &VuMeter::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('V', 'u', 'M', '0');
        d.mClass = kPlugInClassOther;
        d.mAttributeCount = kAttributeCount;
        d.mEventCount = 1;
        return d;
    }();
    return &desc;
}

u32 VuMeter::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(VuMeter);
}

int VuMeter::SlotOf(int channel, int channels) {
    static constexpr int kStereo[2] = {0, 2};
    static constexpr int kQuad[4] = {0, 2, 3, 4};
    switch (channels) {
        case 1:
            return 1;
        case 2:
            return kStereo[channel];
        case 4:
            return kQuad[channel];
        default:
            return channel;
    }
}

int VuMeter::MeasuredChannels() const {
    // A voice of more than six channels is measured on its first six.
    return std::min<int>(mChannels, kMeasuredChannels);
}

void VuMeter::UpdateWindowLength() {
    const double samples = kWindowSeconds * static_cast<double>(mpSystem->mSampleRate);
    mWindowSamples =
        samples >= 65535.0 ? u16{65535} : (samples > 0.0 ? static_cast<u16>(samples) : u16{0});
}

int VuMeter::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    VuMeter* self = PlugIn::Construct<VuMeter>(plugIn);
    DefaultAttributes(self->mpDesc, self->mAttributeValues);
    self->mpAttributes = self->mAttributeValues;
    self->mTimerRegistered = 0;
    self->UpdateWindowLength();
    self->mProcessed = 0;
    self->ResetFunc();
    self->mWindowCounter = 0;
    for (int c = 0; c < kMeasuredChannels; ++c) {
        self->ResetCollectedData(c);
    }
    if (self->mpSystem->mTimerManager.AddTimer(&self->mTimer, &VuMeter::QzacTimerClient, self,
                                               "VuMeter", kTimerStageAfterCommands,
                                               kTimerVisible) != 0) {
        return 0;
    }
    self->mTimerRegistered = 1;
    return 1;
}

void VuMeter::ReleaseEvent() {
    if (mTimerRegistered != 0) {
        mpSystem->RemoveTimer(&mTimer);
        mTimerRegistered = 0;
    }
}

void VuMeter::EventEvent(unsigned event, Param* /*params*/) {
    if (event != kEventReset) {
        return;
    }
    ResetCommand* command = mpSystem->PostCommand<ResetCommand>(&VuMeter::ResetHandler);
    if (command != nullptr) {
        command->mpMeter = this;
    }
}

u32 VuMeter::ResetHandler(const Command* command) {
    static_cast<const ResetCommand*>(command)->mpMeter->ResetFunc();
    return CommandBytes<ResetCommand>();
}

void VuMeter::QzacTimerClient(void* context, float /*seconds*/) {
    VuMeter* self = static_cast<VuMeter*>(context);
    if (self->mWindowSamples == 0) {
        self->UpdateWindowLength();
    }
    if (self->mProcessed != 0) {
        self->mProcessed = 0;
    } else {
        self->ResetNonMaxAttributes();
    }
}

BufferStatus VuMeter::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    VuMeter* self = static_cast<VuMeter*>(plugIn);
    self->UpdateRunningPeakandRMS(mixer->mpInput, static_cast<int>(kBlockSamples));
    self->UpdateAttributes();
    self->mProcessed = 1;
    return kBufferAvailable;
}

void VuMeter::ResetFunc() {
    for (Param& attribute : mAttributeValues) {
        attribute.SetFloat(0.0f);
    }
    for (ChannelData& data : mChannelData) {
        data.mRms = 0.0f;
        data.mWindowPeak = 0.0f;
        data.mHighestPeak = 0.0f;
    }
}

void VuMeter::ResetNonMaxAttributes() {
    for (int i = 0; i < kHighestPeakAttributes; ++i) {
        mAttributeValues[i].SetFloat(0.0f);
    }
}

void VuMeter::ResetCollectedData(int channel) {
    mChannelData[channel].mSumOfSquares = 0.0f;
    mChannelData[channel].mRunningPeak = 0.0f;
}

void VuMeter::CalculateLevels(int channel) {
    ChannelData& data = mChannelData[channel];
    data.mWindowPeak = data.mRunningPeak;
    const float meanSquare = data.mSumOfSquares / static_cast<float>(mWindowSamples);
    data.mRms = std::sqrt(meanSquare);
}

void VuMeter::UpdateAttributes() {
    const int channels = MeasuredChannels();
    for (int c = 0; c < channels; ++c) {
        const int slot = SlotOf(c, mChannels);
        const ChannelData& data = mChannelData[c];
        mAttributeValues[kRmsAttributes + slot].SetFloat(data.mRms);
        mAttributeValues[kPeakAttributes + slot].SetFloat(data.mWindowPeak);
        mAttributeValues[kHighestPeakAttributes + slot].SetFloat(data.mHighestPeak);
    }
}

void VuMeter::UpdateRunningPeakandRMS(const SampleBuffer* buffer, int samples) {
    // Without a window length (no sample rate yet) nothing can complete a
    // window; measuring would only count past it.
    if (mWindowSamples == 0) {
        return;
    }
    const int window = mWindowSamples;
    int counter = mWindowCounter;
    const int channels = MeasuredChannels();
    for (int c = 0; c < channels; ++c) {
        ChannelData& data = mChannelData[c];
        const float* x = buffer->LockChannel(static_cast<u32>(c));
        counter = mWindowCounter;
        int i = 0;
        while (i < samples) {
            const int take = std::min(window - counter, samples - i);
            if (take <= 3) {
                Measure(data, x[i]);
                ++i;
                ++counter;
            } else {
                const int groups = take / 4;
                for (int g = 0; g < groups; ++g, i += 4) {
                    Measure(data, x[i]);
                    Measure(data, x[i + 1]);
                    Measure(data, x[i + 2]);
                    Measure(data, x[i + 3]);
                }
                counter += groups * 4;
            }
            if (counter >= window) {
                CalculateLevels(c);
                ResetCollectedData(c);
                counter = 0;
            }
        }
    }
    mWindowCounter = static_cast<u16>(counter);
}

}  // namespace qz::audio::core
