#pragma once

// The time base the engine's statistics and the processor budget read: the
// console's tick counter (one tick is 12 processor cycles). On the host it is
// the machine's virtual time base, so measurements repeat from run to run.

#include "audio/engine/Types.h"

namespace qz::audio::core {

constexpr float kCyclesPerTick = 12.0f;

u32 ReadTimeBase();

}  // namespace qz::audio::core
