#pragma once

#include "core/math/Vector2.h"

// One HUD screen placement: a position for 4:3 displays, then one for 16:9 displays, in the
// HUD's virtual screen units (480 lines high; a centred item sits at x = 320 on 4:3 and x = 427
// on 16:9). x may be negative to place an item partly off the left edge. The implicit copy
// assignment copies the four floats.
struct HudItemPosition {
    t2Vector pos4x3;
    t2Vector pos16x9;

    // Leaves both positions unset, as the engine's value types do.
    HudItemPosition() {}
    // x and y for 4:3, then x and y for 16:9, stored as floats in that order.
    constexpr HudItemPosition(int x4x3, int y4x3, int x16x9, int y16x9)
        : pos4x3(static_cast<float>(x4x3), static_cast<float>(y4x3)),
          pos16x9(static_cast<float>(x16x9), static_cast<float>(y16x9)) {}
};

// Which of a placement constant's three records applies.
enum eHudMode : int {
    kHudModeSinglePlayer = 0,  // fewer than two HUDs are shown
    kHudModeFirstOfTwo = 1,    // drawing the first player's HUD of two
    kHudModeSecondOfTwo = 2,   // drawing the second player's HUD of two
};

// The display's aspect ratio as the graphics read it at start-up.
enum eHudScreenFormat : int {
    kHudScreenFormat4x3 = 0,
    kHudScreenFormat16x9 = 1,
};

// The mode for drawing HUD number drawnHud (0 for the first player's) while shownHuds are shown.
eHudMode GetHudMode(int shownHuds, int drawnHud);

// The position a placement constant gives for a mode and a screen format.
const t2Vector& GetHudPlacement(const HudItemPosition (&placement)[3], eHudMode mode,
                                eHudScreenFormat format);
