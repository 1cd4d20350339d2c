#include "audio/engine/ParamInit.h"

#include "audio/engine/PackedParams.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

void InitParams(u32 count, const ParameterDescRunTime* first, Param* out) {
    for (u32 i = 0; i < count; ++i) {
        out[i] = first[i].mDefault;
    }
}

void InitConstructorParams(System* system, PlugInDescRunTime* desc, Param* out) {
    system->GetPlugInRegistry();
    InitParams(desc->mConstructorParamCount, desc->mpParameters, out);
}

void InitEventParams(System* system, PlugInDescRunTime* desc, u32 event, Param* out) {
    system->GetPlugInRegistry();
    if (event >= desc->mEventCount) {
        return;
    }
    InitParams(desc->EventParameterCount(event),
               desc->mpParameters + desc->EventParameterBase(event), out);
}

void ConvertOldParam(System* system, ParameterDescRunTime* desc, const u8*& cursor, Param* out) {
    system->GetPlugInRegistry();
    PackedParams::Read(desc->mType, cursor, out);
}

}  // namespace qz::audio::core
