#pragma once

// A database of story events, narrative screens and gifts. The game creates
// it empty at start-up and never fills it: no story file exists. The tables
// and their reader stand ready for a story file should one be supplied.

#include <cstdint>

class StoryDB {
public:
    static constexpr int kMaxEvents = 31;
    static constexpr int kMaxNarrativeScreens = 1085;
    static constexpr int kMaxGifts = 32;
    static constexpr int kTextSize = 32;  // 31 characters and the terminator

    struct StoryEvent {
        int32_t mEventId;  // -1 in an empty slot
        int32_t mLevelNumber;
        int32_t mCharacterId;
        int32_t mStageId;
        int32_t mSongId;
        bool mIsKaraoke;
        int32_t mPointsNeeded;
        int32_t mTokensAwarded;
        int32_t mDifficulty;
        bool mUnused;  // no tag fills it; always false
        bool mEndAllStories;
    };

    struct StoryNarrativeScreen {
        int32_t mScreenId;
        const StoryEvent* mEvent;  // null unless the file named an event slot
        int32_t mOrder;
        int32_t mSpeaker;
        char mTextId[kTextSize];
        char mImageId[kTextSize];
        char mLeftCharacter[kTextSize];
        char mRightCharacter[kTextSize];
        int32_t mLeftEmotion;
        int32_t mRightEmotion;
        bool mFadeToBlack;
    };

    struct StoryGift {
        int32_t mGiftId;
        int32_t mGiftType;
        int32_t mSong;
        int32_t mStage;
        int32_t mCombo;
        int32_t mTexture;
        const StoryEvent* mEvent;  // null unless the file named an event slot
        int32_t mEndOfStory;
        bool mEndOfAllStories;
    };

    // Allocates the database in MEM2; the instance is null when the
    // allocation fails.
    static StoryDB* Create();
    static StoryDB* Instance() { return spInstance; }

    StoryDB();
    StoryDB(const StoryDB&) = delete;
    StoryDB& operator=(const StoryDB&) = delete;

    // Each appends a copy while its table has room and drops the record
    // otherwise.
    void AddStoryEvent(const StoryEvent& event);
    void AddSNS(const StoryNarrativeScreen& screen);
    void AddStoryGift(const StoryGift& gift);

    // The event slot of this index (0-30); callers keep the index in range.
    StoryEvent* GetStoryEvent(int index) { return &mEvents[index]; }
    const StoryNarrativeScreen* GetNarrativeScreen(int index) const {
        return &mNarrativeScreens[index];
    }
    const StoryGift* GetStoryGift(int index) const { return &mGifts[index]; }

    int GetNumStoryEvents() const { return mNumEvents; }
    int GetNumNarrativeScreens() const { return mNumNarrativeScreens; }
    int GetNumStoryGifts() const { return mNumGifts; }

    static StoryDB* spInstance;

private:
    int32_t mNumEvents;
    StoryEvent mEvents[kMaxEvents];
    int32_t mNumNarrativeScreens;
    StoryNarrativeScreen mNarrativeScreens[kMaxNarrativeScreens];
    int32_t mNumGifts;
    StoryGift mGifts[kMaxGifts];
};
