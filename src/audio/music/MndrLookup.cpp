// Look-ups in the current project's map. Every offset was checked against
// the image when the map was loaded; these bound the indexes.

#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

// Index nodeCount itself is accepted, because Validate checks nodeCount + 1 table entries. Entries
// count 4-byte units, so an entry of 100 points at byte 400.
uint8_t* MNDRI_getnode(int node) {
    if (mdstate == nullptr || node < 0 || static_cast<uint32_t>(node) > mdstate->tables.nodeCount) {
        return nullptr;
    }
    const uint32_t entry = Map::Half(mdstate->map + mdstate->tables.nodeOffsets + 2 * node);
    return mdstate->map + 4 * entry;
}

// The slot must be within both the engine's fixed slots and the records the map supplies.
MNDRTRACKINFO* MNDRI_gettrackinfo(int slot) {
    if (mdstate == nullptr || slot < 0 || slot >= kTrackSlots ||
        static_cast<uint32_t>(slot) >= mdstate->tables.trackRecordCount) {
        return nullptr;
    }
    return &mdstate->trackInfos[slot];
}

namespace {

// Region `kind` of a node (numbered from 1), null for none.
const uint8_t* Region(int node) {
    if (mdstate == nullptr || node < 0 ||
        static_cast<uint32_t>(node) >= mdstate->tables.nodeCount) {
        return nullptr;
    }
    const int32_t kind = Map::NodeKind(MNDRI_getnode(node));
    if (kind <= 0 || static_cast<uint32_t>(kind) > mdstate->tables.regionCount) {
        return nullptr;
    }
    // Kinds count from 1, so kind 3 selects the record 16 bytes into the table.
    return mdstate->map + mdstate->tables.regions + Map::kRegionBytes * (kind - 1);
}

}  // namespace

uint32_t MNDRI_sampleoffset(int node) {
    const uint8_t* region = Region(node);
    return region != nullptr ? Map::Word(region) : 0;
}

// The length is the second word of the region record. A control node or a bad index gives 0.
uint32_t MNDRI_regionlength(int node) {
    const uint8_t* region = Region(node);
    return region != nullptr ? Map::Word(region + 4) : 0;
}

// Searches from the last event to the first, so the highest index wins when several match. The
// mask applies to both sides, and a mask of 0 matches the last event. The result points into the
// map itself, so callers that change an event need a copy.
uint8_t* MNDRI_findevent(uint32_t id, uint32_t mask) {
    if (mdstate == nullptr) {
        return nullptr;
    }
    for (uint32_t i = mdstate->tables.eventCount; i-- > 0;) {
        uint8_t* event =
            mdstate->map + 4 * Map::Half(mdstate->map + mdstate->tables.eventOffsets + 2 * i);
        if ((Map::EventId(event) & mask) == (id & mask)) {
            return event;
        }
    }
    return nullptr;
}

int32_t MNDRI_getvariable(MNDRFINDERSTATE* project, uint32_t index) {
    if (project == nullptr || index >= project->tables.variableCount) {
        return 0;
    }
    // The value is the last word of a 20-byte record, so variable 2 lies at byte 56 of the table.
    return static_cast<int32_t>(
        Map::Word(project->map + project->tables.variables + Map::kVariableBytes * index + 16));
}

// Writes into the loaded image, where MNDRI_getvariable reads it back. An index out of range is
// ignored.
void MNDRI_setvariable(MNDRFINDERSTATE* project, uint32_t index, int32_t value) {
    if (project == nullptr || index >= project->tables.variableCount) {
        return;
    }
    Map::SetWord(project->map + project->tables.variables + Map::kVariableBytes * index + 16,
                 static_cast<uint32_t>(value));
}
