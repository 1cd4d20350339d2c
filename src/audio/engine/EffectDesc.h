#pragma once

// The descriptor shape the effect plug-ins share: class 4, any channel count
// in and the same count out, no pre-process step and no events.

#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInDesc.h"

namespace qz::audio::core {

inline PlugInDescRunTime MakeEffectDesc(const char* name, u32 id, PlugInGetSize getSize,
                                        PlugInCreate create, PlugInProcess process,
                                        ParameterDescRunTime* parameters, u8 constructorParams,
                                        u8 attributes) {
    static const s8 channelMaps[] = {kChannelsAny, kChannelsSame, kChannelsEnd, kChannelsEnd};
    PlugInDescRunTime desc;
    desc.mpName = name;
    desc.mGetSize = getSize;
    desc.mCreateInstance = create;
    desc.mProcess = process;
    desc.mpChannelMaps = channelMaps;
    desc.mpParameters = parameters;
    desc.mId = id;
    desc.mClass = kPlugInClassOther;
    desc.mConstructorParamCount = constructorParams;
    desc.mAttributeCount = attributes;
    return desc;
}

}  // namespace qz::audio::core
