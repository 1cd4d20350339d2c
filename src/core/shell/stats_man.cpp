#include "core/shell/stats_man.h"

#include <new>

cKVTStatsMan* gKVTStatsMan = nullptr;

cKVTStatsMan* cKVTStatsMan::construct() {
    cKVTStatsMan* manager = new (std::nothrow) cKVTStatsMan();
    if (manager != nullptr)
        gKVTStatsMan = manager;
    return manager;
}

cKVTStatsMan::~cKVTStatsMan() {
    if (gKVTStatsMan == this)
        gKVTStatsMan = nullptr;
}
