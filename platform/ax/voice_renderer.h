#pragma once

// One audio frame of one hardware voice: its source samples through the rate
// converter and the volume envelope, and the sum of the result into the buses
// at the voice's twelve mix levels, each ramped by its delta.

#include <cstdint>

#include "ax/sample_memory.h"
#include "rvl/ax.h"

namespace host::ax {

// Renders up to `count` output samples of a running voice into `out` (after
// the envelope) and returns how many it produced: fewer than `count` when the
// voice stopped during the frame. A stopped voice produces none. The
// envelope's level moves by its delta after each produced sample.
uint32_t RenderVoice(AXVoice& voice, const SampleMemory& memory, int32_t* out, uint32_t count);

// Adds samples × level / 0x8000 (rounded down) into `bus`, moving the level by
// its delta after each sample and holding it within 0-0xFFFF.
void MixAtLevel(const int32_t* samples, uint32_t count, AXVoiceLevel& level, int32_t* bus);

}  // namespace host::ax
