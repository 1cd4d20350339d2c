#include "core/shell/surf_prop_cache.h"

void cSurfPropCache::init() {
    // The per-surface values of the original table have no reader left in
    // the game; every record takes the defaults.
    mRecords.fill(tSurfProp{});
}
