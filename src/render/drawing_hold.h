#pragma once

// What the game draws once and shows later, for a host that skips drawing
// the frames nobody looks at (host::gx::HoldDrawing): each holds the host's
// drawing on for the commands it writes while holding, so what it shows is
// what a run drawing every frame shows.

#include <cstdint>

#include "host/gx.h"

enum class eDrawingHolder : uint32_t {
    // The in-game grab, from the game's request until the switch back.
    kInGameGrab = 0,
    // A load screen's grab of the outgoing module's last frame.
    kLoadScreenGrab = 1,
    // The textures drawn into before the frame (a dancer's shadow): the game
    // may show one for many frames without drawing it again (while paused).
    kTexturePasses = 2,
};

inline void HoldDrawing(eDrawingHolder holder, bool held) {
    host::gx::HoldDrawing(static_cast<uint32_t>(holder), held);
}
