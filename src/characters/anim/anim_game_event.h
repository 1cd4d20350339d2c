#pragma once

// What the animation rules read of the game flow's current event: its dance
// style and whether facial animation runs. The game flow installs the source
// once it exists; until then there is no event.

struct tAnimGameEvent {
    int danceStyle = 0;  // 0 pop, 1 hiphop, 2 teck
    bool facialAnimation = false;
};

// Null when no event is current.
using tAnimGameEventSource = const tAnimGameEvent* (*)();

void SetAnimGameEventSource(tAnimGameEventSource source);
const tAnimGameEvent* AnimCurrentGameEvent();
