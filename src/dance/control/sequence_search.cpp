#include "dance/control/sequence_search.h"

#include <algorithm>

namespace control {

// Steps `it` forward from its own event (no time limit) to a combo begin;
// false when there is none.
bool FindSequenceBeginForward(MoveTimeline::Iterator& it) {
    const MoveTimeline* timeline = it.GetTimeline();
    if (timeline == nullptr) {
        return false;
    }
    for (int32_t i = std::max(it.GetIndex(), 0); i < timeline->GetCount(); ++i) {
        it.JumpToEvent(i);
        if (it.AtSequenceBegin()) {
            return true;
        }
    }
    it.JumpToEvent(timeline->GetCount());
    return false;
}

// The time of the nearest combo trigger at or before `it`'s event; 0 when
// there is none.
int32_t SequenceTriggerTimeBackward(MoveTimeline::Iterator it) {
    const MoveTimeline* timeline = it.GetTimeline();
    if (timeline == nullptr) {
        return 0;
    }
    for (int32_t i = std::min(it.GetIndex(), timeline->GetCount() - 1); i >= 0; --i) {
        it.JumpToEvent(i);
        if (it.AtSequenceTrigger()) {
            return it.GetTime();
        }
    }
    return 0;
}

}  // namespace control
