#include "characters/anim/anim_game_event.h"

namespace {

tAnimGameEventSource gSource = nullptr;

}  // namespace

void SetAnimGameEventSource(tAnimGameEventSource source) {
    gSource = source;
}

const tAnimGameEvent* AnimCurrentGameEvent() {
    return gSource != nullptr ? gSource() : nullptr;
}
