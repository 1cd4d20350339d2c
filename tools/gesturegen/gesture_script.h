#pragma once

// Synthetic gestures as input-script lines: one remote and nunchuk reading
// per sample, so that the host remotes replay the performance.

#include <vector>

#include "gesture_synth.h"
#include "inputgen/script_writer.h"

namespace gesturegen {

// Writes the samples from `at`, one every 1/200 s, on `channel`.
void AddToScript(inputgen::ScriptWriter& script, OSTime at, int32_t channel,
                 const std::vector<Sample>& samples);

}  // namespace gesturegen
