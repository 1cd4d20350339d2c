#pragma once

#include <span>

#include "core/tuning/TuningConstants.h"

enum eTuningKind : int {
    kTuningColour,
    kTuningPlacement,
    kTuningGraph,
    kTuningRange,
};

// One saved constant seen by name, for code that walks the whole table (the debug displays and
// the table's own checks). Exactly one of the pointers is set, as the kind says.
struct tTuningEntry {
    const char* name;
    eTuningKind kind;
    const tARGB* colour;
    const HudItemPosition* placement;  // three records
    const t2Vector* graph;             // graphPoints points
    int graphPoints;
    const tTuningRange* range;
};

// Every saved constant, in the order of the table.
std::span<const tTuningEntry> GetTuningCatalogue();
