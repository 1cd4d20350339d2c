#pragma once

// The registered plug-in kinds, looked up by four-character id.

#include "audio/engine/PlugInDesc.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;

class PlugInRegistry {
public:
    static PlugInRegistry* CreateInstance(System* system);
    void Release();

    // The registered descriptor with the same id when there is one;
    // otherwise registers this one and returns it.
    PlugInDescRunTime* RegisterPlugInRunTime(PlugInDescRunTime* desc);
    PlugInDescRunTime* GetPlugInHandle(u32 id) const;
    // Null when the event or the index is out of the descriptor's range.
    ParameterDescRunTime* GetEventParameter(PlugInDescRunTime* desc, int event, int index) const;
    static void OptimizeDefaultValue(ParameterDescRunTime* parameter);
    static void OptimizeDefaultValues(PlugInDescRunTime* desc);
    void RegisterStandardRunTimePlugIns();

    PlugInDescRunTime* mpHead = nullptr;
    PlugInDescRunTime* mpTail = nullptr;
    u32 mCount = 0;
    u32 mReserved = 0;
    System* mpSystem = nullptr;
    u8 mNextIndex = 1;
};

}  // namespace qz::audio::core
