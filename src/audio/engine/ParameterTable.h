#pragma once

// Builds the static parameter descriptions of the engine's own plug-ins. The
// defaults are doubles here; registration turns them into their typed form.

#include "audio/engine/PlugInDesc.h"

namespace qz::audio::core {

enum ParameterDirection : u8 {
    kParameterIn = 0,
    kParameterOut = 1,  // written by the plug-in (status attributes, query results)
};

inline ParameterDescRunTime MakeParameter(u8 type, double value, double minimum, double maximum,
                                          ParameterDirection direction = kParameterIn) {
    ParameterDescRunTime parameter;
    parameter.mOutput = direction;
    parameter.mType = type;
    parameter.mDefault = Param::FromDouble(value);
    parameter.mMinimum = minimum;
    parameter.mMaximum = maximum;
    return parameter;
}

// Channel-map entries (descriptive only).
constexpr s8 kChannelsSet = -2;
constexpr s8 kChannelsAny = -3;
constexpr s8 kChannelsSame = -4;
constexpr s8 kChannelsEnd = -1;

}  // namespace qz::audio::core
