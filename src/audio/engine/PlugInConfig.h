#pragma once

// One element of a chain to create.

#include "audio/engine/Param.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

struct PlugInDescRunTime;

struct PlugInConfig1 {
    const Param* mpParams = nullptr;  // one Param per constructor parameter
    PlugInDescRunTime* mpDesc = nullptr;
    u8 mChannels = 0;
};

// The older form: the constructor parameters are a packed block
// (PackedParams).
struct PlugInConfig {
    const void* mpPackedParams = nullptr;
    PlugInDescRunTime* mpDesc = nullptr;
    u8 mChannels = 0;

    PlugInConfig& operator=(const PlugInConfig& other) = default;
};

}  // namespace qz::audio::core
