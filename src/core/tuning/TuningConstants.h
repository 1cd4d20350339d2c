#pragma once

#include "core/math/ARGBColour.h"
#include "core/math/Vector2.h"
#include "core/tuning/HudItemPosition.h"
#include "core/tuning/TuningRange.h"

// The saved tuning values, the ones in force: each unit that uses a constant initialises its own
// working copy from the entry here (the HUD's kKaraokeMsgPlacement from
// cfm_sav::Render_HUD_kKaraokeMsgPlacement, and so on). They are compile-time constants, so they
// hold their values before any static initialisation reads them, and every unit shares one copy.
// The compiled defaults of the cfm_def family belong to the units that declare them.
namespace cfm_sav {

#define CFM_COLOUR(name, a, r, g, b) inline constexpr tARGB name(a, r, g, b);
#define CFM_PLACEMENT(name, x0, y0, wx0, wy0, x1, y1, wx1, wy1, x2, y2, wx2, wy2) \
    inline constexpr HudItemPosition name[3] = {                                  \
        HudItemPosition(x0, y0, wx0, wy0),                                        \
        HudItemPosition(x1, y1, wx1, wy1),                                        \
        HudItemPosition(x2, y2, wx2, wy2),                                        \
    };
#define CFM_GRAPH(name, count, ...) inline constexpr t2Vector name[count] = {__VA_ARGS__};
#define CFM_RANGE(name, minimum, maximum) inline constexpr tTuningRange name(minimum, maximum);

#include "core/tuning/TuningTable.inc"

#undef CFM_COLOUR
#undef CFM_PLACEMENT
#undef CFM_GRAPH
#undef CFM_RANGE

}  // namespace cfm_sav
