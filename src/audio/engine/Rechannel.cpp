#include "audio/engine/Rechannel.h"

#include <algorithm>

#include "audio/engine/ChannelConversion.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"

namespace qz::audio::core {

PlugInDescRunTime* Rechannel::GetPlugInDescRunTime() {
    static const s8 channelMaps[] = {kChannelsSet, kChannelsAny, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Rechannel";
        d.mGetSize = &Rechannel::GetSize;
        d.mCreateInstance = &Rechannel::CreateInstance;
        d.mPreProcess = &Rechannel::PreProcess;
        d.mProcess = &Rechannel::Process;
        d.mpChannelMaps = channelMaps;
        d.mId = MakePlugInId('R', 'c', 'h', '0');
        d.mClass = kPlugInClassChannelLayout;
        d.mChannelChange = 1;
        return d;
    }();
    return &desc;
}

u32 Rechannel::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Rechannel);
}

int Rechannel::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    PlugIn::Construct<Rechannel>(plugIn);
    return 1;
}

int Rechannel::PreProcess(PlugIn* /*plugIn*/, Mixer* /*mixer*/, bool /*first*/, int outputSamples) {
    return outputSamples;
}

BufferStatus Rechannel::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    const u32 configured = std::min<u32>(plugIn->mChannels, Mixer::kChannels);
    const u32 inputs = std::min<u32>(mixer->mChannelCount, Mixer::kChannels);
    if (inputs == configured) {
        return kBufferAvailable;
    }
    const u32 n = std::min<u32>(mixer->mSampleCount, kBlockSamples);
    if (n > 0) {
        float* destination[Mixer::kChannels];
        const float* source[Mixer::kChannels];
        for (u32 c = 0; c < Mixer::kChannels; ++c) {
            destination[c] = mixer->mpOutput->LockChannel(c);
            source[c] = mixer->mpInput->LockChannel(c);
        }
        ReChannelGainWrite(destination, source, 1.0f, static_cast<int>(configured),
                           static_cast<int>(inputs), static_cast<int>(n));
    }
    mixer->SwapBuffers();
    mixer->mChannelCount = static_cast<u8>(configured);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
