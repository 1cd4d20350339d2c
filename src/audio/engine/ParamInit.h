#pragma once

// Parameter values from descriptor defaults, and the conversion of the older
// packed form.

#include "audio/engine/Param.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;
struct PlugInConfig1;

// Most Params any descriptor has for its constructor or for one event.
constexpr u32 kMaxLocalParams = 64;

void InitParams(u32 count, const ParameterDescRunTime* first, Param* out);
void InitConstructorParams(System* system, PlugInDescRunTime* desc, Param* out);
// Nothing for an event the descriptor does not have.
void InitEventParams(System* system, PlugInDescRunTime* desc, u32 event, Param* out);
void ConvertOldParam(System* system, ParameterDescRunTime* desc, const u8*& cursor, Param* out);

}  // namespace qz::audio::core
