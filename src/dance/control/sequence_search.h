#pragma once

// Walks along a move timeline to the combos the dance and practice controls
// charge for.

#include <cstdint>

#include "dance/moves/MoveTimeline.h"

namespace control {

// Steps `it` forward from its own event (no time limit) to a combo begin;
// false when there is none.
bool FindSequenceBeginForward(MoveTimeline::Iterator& it);

// The time of the nearest combo trigger at or before `it`'s event; 0 when
// there is none.
int32_t SequenceTriggerTimeBackward(MoveTimeline::Iterator it);

}  // namespace control
