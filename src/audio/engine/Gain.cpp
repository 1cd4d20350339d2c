#include "audio/engine/Gain.h"

#include <algorithm>

#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/SampleKernels.h"

namespace qz::audio::core {

PlugInDescRunTime* Gain::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamFloat, 1.0, -100000.0, 100000.0),
    };
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Gain";
        d.mGetSize = &Gain::GetSize;
        d.mCreateInstance = &Gain::CreateInstance;
        d.mProcess = &Gain::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('G', 'a', 'i', '0');
        d.mClass = kPlugInClassOther;
        d.mAttributeCount = 1;
        return d;
    }();
    return &desc;
}

u32 Gain::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Gain);
}

int Gain::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Gain* gain = PlugIn::Construct<Gain>(plugIn);
    DefaultAttributes(gain->mpDesc, gain->mAttributeValues);
    gain->mpAttributes = gain->mAttributeValues;
    gain->mCurrentGain = gain->mAttributeValues[0].GetFloat();
    return 1;
}

BufferStatus Gain::Process(PlugIn* plugIn, Mixer* mixer, bool first) {
    Gain* gain = static_cast<Gain*>(plugIn);
    const float target = gain->mAttributeValues[0].GetFloat();
    if (first) {
        gain->mCurrentGain = target;
    }
    const float step = (target - gain->mCurrentGain) * 0.015625f;
    const u32 channels = std::min<u32>(gain->mChannels, Mixer::kChannels);
    for (u32 c = 0; c < channels; ++c) {
        CopyWithGainRamp(mixer->mpOutput->LockChannel(c), mixer->mpInput->LockChannel(c),
                         gain->mCurrentGain, step, static_cast<int>(kBlockSamples));
    }
    mixer->SwapBuffers();
    gain->mCurrentGain = target;
    return kBufferAvailable;
}

}  // namespace qz::audio::core
