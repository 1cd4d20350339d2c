#include "audio/engine/HwFxReturn.h"

#include <algorithm>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/System.h"
#include "audio/engine/WiiFxBuffer.h"
#include "audio/engine/WiiHal.h"

namespace qz::audio::core {

PlugInDescRunTime* HwFxReturn::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamWhole, 0.0, 0.0, 7.0),  // effect channel
    };
    static const s8 channelMaps[] = {0, kChannelsSet, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "HwFxReturn";
        d.mGetSize = &HwFxReturn::GetSize;
        d.mCreateInstance = &HwFxReturn::CreateInstance;
        d.mPreProcess = &HwFxReturn::PreProcess;
        d.mProcess = &HwFxReturn::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('H', 'F', 'x', '0');
        d.mClass = kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

u32 HwFxReturn::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(HwFxReturn);
}

int HwFxReturn::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    HwFxReturn* self = PlugIn::Construct<HwFxReturn>(plugIn);
    const s32 channel =
        constructorParams != nullptr ? FToI::Round(constructorParams[0].GetFloat()) : 0;
    self->mChannel = static_cast<u8>(std::clamp<s32>(channel, 0, WiiFxBuffer::kChannels - 1));
    return 1;
}

int HwFxReturn::PreProcess(PlugIn* plugIn, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    static_cast<HwFxReturn*>(plugIn)->mSamplesRequested =
        static_cast<u16>(std::clamp<int>(outputSamples, 0, static_cast<int>(kBlockSamples)));
    return outputSamples;
}

BufferStatus HwFxReturn::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    HwFxReturn* self = static_cast<HwFxReturn*>(plugIn);
    WiiHal* hal = WiiHal::spInstance;
    if (hal == nullptr || hal->GetFxBuffer() == nullptr) {
        return kBufferUnavailable;
    }
    const u32 samples = self->mSamplesRequested;
    mixer->mSampleCount = samples;
    mixer->mSampleRate =
        mixer->mpParams != nullptr ? mixer->mpParams->mOutputRate : self->mpSystem->mSampleRate;
    mixer->mChannelCount = self->mChannels;
    if (hal->GetFxBuffer()->Read(mixer->mpInput->LockChannel(0), self->mChannel, samples) <
        samples) {
        return kBufferUnavailable;
    }
    return kBufferAvailable;
}

}  // namespace qz::audio::core
