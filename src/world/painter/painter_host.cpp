// The current world's painter manager. The game module owns the world and
// sets it here when the world is created and clears it when it goes; until
// that module lands, tests and tools set it themselves.

#include "world/painter/cWorldPainterMan.h"

namespace {
cWorldPainterMan* s_current = nullptr;
}

cWorldPainterMan* CurrentWorldPainterMan() {
    return s_current;
}
void SetCurrentWorldPainterMan(cWorldPainterMan* man) {
    s_current = man;
}
