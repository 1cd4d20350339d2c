#include "core/tuning/HudItemPosition.h"

eHudMode GetHudMode(int shownHuds, int drawnHud) {
    if (shownHuds < 2) {
        return kHudModeSinglePlayer;
    }
    return drawnHud == 0 ? kHudModeFirstOfTwo : kHudModeSecondOfTwo;
}

const t2Vector& GetHudPlacement(const HudItemPosition (&placement)[3], eHudMode mode,
                                eHudScreenFormat format) {
    // A mode from outside the three records falls back to the single-player one rather than
    // reading past the constant.
    const int index = (mode >= kHudModeSinglePlayer && mode <= kHudModeSecondOfTwo) ? mode : 0;
    const HudItemPosition& record = placement[index];
    return format == kHudScreenFormat16x9 ? record.pos16x9 : record.pos4x3;
}
