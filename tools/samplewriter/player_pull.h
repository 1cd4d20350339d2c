#pragma once

// Drives a SndPlayer1 outside the audio thread the way the engine does: one
// command pass (commands, then the timers), then pulls until a block of 256
// samples is full or a pull brings nothing, as the mixer pulls an input
// section; the mix clock then moves on by one block. For the tools, the
// benchmark and the fuzz target.

#include <functional>

#include "audio/engine/Mixer.h"
#include "audio/engine/SndPlayer1.h"
#include "audio/engine/System.h"

namespace samplewriter {

namespace ac = qz::audio::core;

// `sink` sees each pull's samples in the mixer's input buffer (may be
// empty). Returns the samples the block got.
ac::u32 PullPlayerBlock(ac::System* system, ac::SndPlayer1* player, ac::Mixer* mixer,
                        const std::function<void(const ac::Mixer&, ac::u32)>& sink = {});

}  // namespace samplewriter
