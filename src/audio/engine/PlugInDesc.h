#pragma once

// Static descriptors of plug-in kinds and of their parameters.

#include "audio/engine/Param.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;
class PlugIn;
struct PlugInConfig1;

enum BufferStatus : u8 {
    kBufferUnavailable = 0,
    kBufferAvailable = 1,
};

enum ParamType : u8 {
    kParamWhole = 0,  // whole or switch value held as a float
    kParamFloat = 1,
    kParamDouble = 2,
    kParamString = 3,
    kParamPointer = 4,
    kParamUnsigned = 5,
};

// Classes 0-3 form a voice's input section.
enum PlugInClass : u8 {
    kPlugInClassPlayer = 0,
    kPlugInClassChannelLayout = 1,
    kPlugInClassResample = 2,
    kPlugInClassTimeFlow = 3,
    kPlugInClassOther = 4,
};

struct ParameterDescRunTime {
    u8 mOutput = 0;  // 1 when the plug-in writes the value
    u8 mType = kParamFloat;
    u8 mReserved[6] = {};
    // A double in the static data; the Param form of the default once the
    // descriptor is registered.
    Param mDefault = Param::FromDouble(0.0);
    double mMinimum = 0.0;
    double mMaximum = 0.0;
    u8 mReserved2[8] = {};
};

struct PlugInEventDesc {
    u32 mParameterCount = 0;
    u32 mReserved = 0;
};

using PlugInGetSize = u32 (*)(const PlugInConfig1* config);
using PlugInCreate = int (*)(PlugIn* plugIn, const Param* constructorParams);
using PlugInPreProcess = int (*)(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
using PlugInProcess = BufferStatus (*)(PlugIn* plugIn, Mixer* mixer, bool first);

constexpr u32 MakePlugInId(char a, char b, char c, char d) {
    return (static_cast<u32>(static_cast<u8>(a)) << 24) |
           (static_cast<u32>(static_cast<u8>(b)) << 16) |
           (static_cast<u32>(static_cast<u8>(c)) << 8) | static_cast<u32>(static_cast<u8>(d));
}

struct PlugInDescRunTime {
    const char* mpName = nullptr;
    PlugInGetSize mGetSize = nullptr;
    PlugInCreate mCreateInstance = nullptr;
    PlugInPreProcess mPreProcess = nullptr;
    PlugInProcess mProcess = nullptr;
    const s8* mpChannelMaps = nullptr;
    ParameterDescRunTime* mpParameters = nullptr;
    const PlugInEventDesc* mpEvents = nullptr;
    u32 mReserved = 0;
    PlugInDescRunTime* mpRegistryNext = nullptr;
    u32 mId = 0;
    u8 mClass = kPlugInClassOther;
    u8 mConstructorParamCount = 0;
    u8 mAttributeCount = 0;
    u8 mEventCount = 0;
    u8 mChannelChange = 0;
    u8 mPlayer = 0;
    u8 mRegistrationIndex = 0;
    u8 mReserved2 = 0;

    // Index of event `event`'s first parameter in mpParameters.
    u32 EventParameterBase(u32 event) const;
    u32 EventParameterCount(u32 event) const {
        return event < mEventCount && mpEvents != nullptr ? mpEvents[event].mParameterCount : 0u;
    }
    bool IsInputSection() const { return mClass <= kPlugInClassTimeFlow; }
};

}  // namespace qz::audio::core
