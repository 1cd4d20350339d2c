#include "audio/engine/MapChannels.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/FToI.h"
#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInConfig.h"

namespace qz::audio::core {

namespace {

constexpr u32 kMapOffset = AlignUp(static_cast<u32>(sizeof(MapChannels)), 8);

u32 OutputRows(const PlugIn* plugIn) {
    return std::min<u32>(plugIn->mChannels, Mixer::kChannels);
}

}  // namespace

PlugInDescRunTime* MapChannels::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[kMaxMapEntries];
    static const s8 channelMaps[] = {kChannelsSet, kChannelsSet, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        for (u32 i = 0; i < kMaxMapEntries; ++i) {
            parameters[i] = MakeParameter(kParamFloat, static_cast<double>(i), -1.0, 63.0);
        }
        PlugInDescRunTime d;
        d.mpName = "MapChannels";
        d.mGetSize = &MapChannels::GetSize;
        d.mCreateInstance = &MapChannels::CreateInstance;
        d.mPreProcess = &MapChannels::PreProcess;
        d.mProcess = &MapChannels::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('M', 'C', 'h', '0');
        d.mClass = kPlugInClassChannelLayout;
        d.mConstructorParamCount = kMaxMapEntries;
        d.mChannelChange = 1;
        return d;
    }();
    return &desc;
}

u32 MapChannels::GetSize(const PlugInConfig1* config) {
    return kMapOffset + config->mChannels;
}

int MapChannels::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    MapChannels* map = PlugIn::Construct<MapChannels>(plugIn);
    map->mMapOffset = static_cast<u16>(kMapOffset);
    s8* entries = map->Map();
    for (u32 i = 0; i < map->mChannels; ++i) {
        s32 source = static_cast<s32>(i);
        if (constructorParams != nullptr && i < kMaxMapEntries) {
            source = FToI::Round(constructorParams[i].GetFloat());
        }
        // Anything outside a channel number is silence.
        entries[i] = source >= 0 && source < static_cast<s32>(Mixer::kChannels)
                         ? static_cast<s8>(source)
                         : static_cast<s8>(-1);
    }
    return 1;
}

int MapChannels::PreProcess(PlugIn* /*plugIn*/, Mixer* /*mixer*/, bool /*first*/,
                            int outputSamples) {
    return outputSamples;
}

BufferStatus MapChannels::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    MapChannels* map = static_cast<MapChannels*>(plugIn);
    const s8* entries = map->Map();
    const u32 n = std::min<u32>(mixer->mSampleCount, kBlockSamples);
    const u32 inputs = std::min<u32>(mixer->mChannelCount, Mixer::kChannels);
    const u32 outputs = OutputRows(map);
    bool identity = true;
    for (u32 i = 0; i < std::min(inputs, outputs); ++i) {
        if (entries[i] != static_cast<s8>(i)) {
            identity = false;
            break;
        }
    }
    if (identity) {
        for (u32 c = inputs; c < outputs; ++c) {
            float* row = mixer->mpInput->LockChannel(c);
            std::fill(row, row + n, 0.0f);
        }
    } else {
        if (n > 0) {
            for (u32 i = 0; i < outputs; ++i) {
                float* out = mixer->mpOutput->LockChannel(i);
                const u32 source = static_cast<u8>(entries[i]);
                if (source < inputs) {
                    std::memcpy(out, mixer->mpInput->LockChannel(source), n * sizeof(float));
                } else {
                    std::fill(out, out + n, 0.0f);
                }
            }
        }
        mixer->SwapBuffers();
    }
    mixer->mChannelCount = static_cast<u8>(outputs);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
