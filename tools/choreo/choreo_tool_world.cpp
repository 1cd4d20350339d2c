/*
 * Puts a constant-tempo beat grid and an item database into the game's globals while a
 * ScopedToolWorld exists. The destructor restores the earlier database but sets the beats to null,
 * so let one world end before another begins. Both globals are reset before the members they may
 * point to are destroyed.
 */
#include "choreo_tool_world.h"

namespace choreotool {

std::unique_ptr<ItemDB> MakeCatalogue() {
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    auto catalogue = std::make_unique<ItemDB>(none);
    for (int i = 0; i < ItemDB::kMaxGroovies; ++i) {
        ItemDB::Groovy groovy{};
        groovy.mGId = i;
        catalogue->AddGroovy(groovy);
    }
    for (int i = 0; i < ItemDB::kMaxSequences; ++i) {
        ItemDB::Sequence sequence{};
        sequence.mGId = i;
        catalogue->AddSequence(sequence);
    }
    return catalogue;
}

ScopedToolWorld::ScopedToolWorld(float bpm, ItemDB* items)
    : mBeats(bpm), mPreviousItems(ItemDB::spInstance) {
    if (items == nullptr) {
        mCatalogue = MakeCatalogue();
        items = mCatalogue.get();
    }
    ItemDB::spInstance = items;
    SetSongBeats(&mBeats);
}

ScopedToolWorld::~ScopedToolWorld() {
    SetSongBeats(nullptr);
    ItemDB::spInstance = mPreviousItems;
}

}  // namespace choreotool
