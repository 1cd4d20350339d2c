#include "gamedata/storydb/StoryDB.h"

#include "core/memory/MemorySystem.h"
#include "gamedata/storydb/StoryDBParseXML.h"

namespace {

constexpr int kMem2Flags = 0x4000;

}  // namespace

StoryDB* StoryDB::spInstance = nullptr;

StoryDB* StoryDB::Create() {
    spInstance = new (kMem2Flags) StoryDB();
    return spInstance;
}

StoryDB::StoryDB() : mNumEvents(0), mNumNarrativeScreens(0), mNumGifts(0) {
    for (StoryEvent& event : mEvents) {
        event.mEventId = -1;
        event.mCharacterId = -1;
        event.mStageId = -1;
        event.mSongId = -1;
    }
    // No story file exists: the reader is made ready and put away again.
    StoryDBParseXML reader(this);
}

void StoryDB::AddStoryEvent(const StoryEvent& event) {
    if (mNumEvents < kMaxEvents) {
        mEvents[mNumEvents++] = event;
    }
}

void StoryDB::AddSNS(const StoryNarrativeScreen& screen) {
    if (mNumNarrativeScreens < kMaxNarrativeScreens) {
        mNarrativeScreens[mNumNarrativeScreens++] = screen;
    }
}

void StoryDB::AddStoryGift(const StoryGift& gift) {
    if (mNumGifts < kMaxGifts) {
        mGifts[mNumGifts++] = gift;
    }
}
