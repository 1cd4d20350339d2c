#pragma once

// What the game's choreography reader and writer need around them when a
// tool runs them: a beat grid and an item database. Ids are checked against
// the database, so a tool without the disc's items installs a catalogue in
// which every id a record could have is valid.

#include <memory>

#include "dance/moves/move_services.h"
#include "gamedata/itemdb/ItemDB.h"

namespace choreotool {

class ScopedToolWorld {
public:
    // `items` may be null: the catalogue stands in for it.
    ScopedToolWorld(float bpm, ItemDB* items);
    ~ScopedToolWorld();
    ScopedToolWorld(const ScopedToolWorld&) = delete;
    ScopedToolWorld& operator=(const ScopedToolWorld&) = delete;

private:
    cConstantTempoBeats mBeats;
    std::unique_ptr<ItemDB> mCatalogue;
    ItemDB* mPreviousItems;
};

// Every groovy and sequence id the database can hold, with empty records.
std::unique_ptr<ItemDB> MakeCatalogue();

}  // namespace choreotool
