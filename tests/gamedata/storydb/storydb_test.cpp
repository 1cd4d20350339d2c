#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "core/memory/MemorySystem.h"
#include "gamedata/storydb/StoryDB.h"
#include "gamedata/storydb/StoryDBParseXML.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

void ExpectEmpty(const StoryDB& db) {
    EXPECT_EQ(db.GetNumStoryEvents(), 0);
    EXPECT_EQ(db.GetNumNarrativeScreens(), 0);
    EXPECT_EQ(db.GetNumStoryGifts(), 0);
    StoryDB& slots = const_cast<StoryDB&>(db);
    for (int i = 0; i < StoryDB::kMaxEvents; ++i) {
        const StoryDB::StoryEvent& event = *slots.GetStoryEvent(i);
        EXPECT_EQ(event.mEventId, -1) << i;
        EXPECT_EQ(event.mCharacterId, -1) << i;
        EXPECT_EQ(event.mStageId, -1) << i;
        EXPECT_EQ(event.mSongId, -1) << i;
    }
}

void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

TEST(StoryDB, CreatedEmpty) {
    ExpectEmpty(*std::make_unique<StoryDB>());

    const int code = support::RunOnMachine([] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());

        StoryDB* db = StoryDB::Create();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(StoryDB::Instance(), db);
        EXPECT_TRUE(Memory::isEngineBlock(db));
        ExpectEmpty(*db);
        StoryDB::spInstance = nullptr;
    });
    EXPECT_EQ(code, 0);
}

TEST(StoryDB, TagTable) {
    StoryDB db;
    StoryDBParseXML reader(&db);
    for (int i = 0; i < StoryDBParseXML::kNumTags; ++i) {
        const tXMLTagInfo* info = reader.GetTagInfo(i);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->mBlockId, i);
        EXPECT_EQ(info->mFlag, (i == 0 || i == 11 || i == 21) ? 0 : 1) << info->mName;
        EXPECT_EQ(reader.GetTagNameEnum(info->mName), i);
    }
    EXPECT_EQ(StoryDBParseXML::kNumTags, 33);
    EXPECT_EQ(reader.GetTagInfo(33), nullptr);
    EXPECT_EQ(reader.GetTagInfo(-1), nullptr);
    EXPECT_EQ(reader.GetTagNameEnum("gift_song"), StoryDBParseXML::kTagGiftSong);
}

bool Read(StoryDB& db, const std::string& text) {
    StoryDBParseXML reader(&db);
    return reader.ParseXmlBuffer("story.xml", text.data(), static_cast<int>(text.size()));
}

TEST(StoryDB, ReaderFillsRecords) {
    auto db = std::make_unique<StoryDB>();
    ASSERT_TRUE(Read(
        *db,
        "<STORY>"
        "<EXPORTEVENTS><EVENT_ID>4</EVENT_ID><EVENT_LEVEL_NUMBER>2</EVENT_LEVEL_NUMBER>"
        "<EVENT_CHARACTER_ID>5</EVENT_CHARACTER_ID><EVENT_STAGE_ID>3</EVENT_STAGE_ID>"
        "<EVENT_SONG_ID>1</EVENT_SONG_ID><IS_KARAOKE>yes</IS_KARAOKE>"
        "<POINTS_NEEDED>1000</POINTS_NEEDED><TOKENS_AWARDED>3</TOKENS_AWARDED>"
        "<DIFFICULTY>2</DIFFICULTY><END_ALL_STORIES>true</END_ALL_STORIES></EXPORTEVENTS>"
        "<exportevents></exportevents>"
        "<EXPORTNARRATIVESCREENS><NARRATIVE_SCREEN_ID>9</NARRATIVE_SCREEN_ID>"
        "<SCREEN_EVENT_ID>1</SCREEN_EVENT_ID><ORDER>2</ORDER><SPEAKER>1</SPEAKER>"
        "<TEXT_ID>STORY_INTRO_01</TEXT_ID><IMAGE_ID>\"a b\"</IMAGE_ID>"
        "<LEFT_CHARACTER>Kit</LEFT_CHARACTER>"
        "<RIGHT_CHARACTER>ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789</RIGHT_CHARACTER>"
        "<LEFT_EMOTION>3</LEFT_EMOTION><RIGHT_EMOTION>4</RIGHT_EMOTION>"
        "<FADETOBLACK>1</FADETOBLACK></EXPORTNARRATIVESCREENS>"
        "<EXPORTNARRATIVESCREENS><SCREEN_EVENT_ID>31</SCREEN_EVENT_ID></EXPORTNARRATIVESCREENS>"
        "<EXPORTGIFTS><GIFT_ID>1</GIFT_ID><GIFT_TYPE>2</GIFT_TYPE><GIFT_SONG>3</GIFT_SONG>"
        "<GIFT_STAGE>4</GIFT_STAGE><GIFT_COMBO>5</GIFT_COMBO><GIFT_TEXTURE>6</GIFT_TEXTURE>"
        "<GIFT_EVENT_ID>30</GIFT_EVENT_ID><ENDOFSTORY>7</ENDOFSTORY>"
        "<ENDOFALLSTORIES>no</ENDOFALLSTORIES><EVENT_ID>8</EVENT_ID></EXPORTGIFTS>"
        "<EXPORTGIFTS><GIFT_EVENT_ID>-1</GIFT_EVENT_ID></EXPORTGIFTS>"
        "</STORY>"));

    ASSERT_EQ(db->GetNumStoryEvents(), 2);
    const StoryDB::StoryEvent& event = *db->GetStoryEvent(0);
    EXPECT_EQ(event.mEventId, 4);
    EXPECT_EQ(event.mLevelNumber, 2);
    EXPECT_EQ(event.mCharacterId, 5);
    EXPECT_EQ(event.mStageId, 3);
    EXPECT_EQ(event.mSongId, 1);
    EXPECT_TRUE(event.mIsKaraoke);
    EXPECT_EQ(event.mPointsNeeded, 1000);
    EXPECT_EQ(event.mTokensAwarded, 3);
    EXPECT_EQ(event.mDifficulty, 2);
    EXPECT_FALSE(event.mUnused);
    EXPECT_TRUE(event.mEndAllStories);
    // A record starts zeroed: an event without fields has id 0.
    EXPECT_EQ(db->GetStoryEvent(1)->mEventId, 0);
    EXPECT_EQ(db->GetStoryEvent(2)->mEventId, -1);

    ASSERT_EQ(db->GetNumNarrativeScreens(), 2);
    const StoryDB::StoryNarrativeScreen& screen = *db->GetNarrativeScreen(0);
    EXPECT_EQ(screen.mScreenId, 9);
    EXPECT_EQ(screen.mEvent, db->GetStoryEvent(1));
    EXPECT_EQ(screen.mOrder, 2);
    EXPECT_EQ(screen.mSpeaker, 1);
    EXPECT_STREQ(screen.mTextId, "STORY_INTRO_01");
    EXPECT_STREQ(screen.mImageId, "a b");
    EXPECT_STREQ(screen.mLeftCharacter, "Kit");
    // Text fields keep 31 characters.
    EXPECT_STREQ(screen.mRightCharacter, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_EQ(screen.mLeftEmotion, 3);
    EXPECT_EQ(screen.mRightEmotion, 4);
    EXPECT_TRUE(screen.mFadeToBlack);
    // An event index outside the table names no event.
    EXPECT_EQ(db->GetNarrativeScreen(1)->mEvent, nullptr);

    ASSERT_EQ(db->GetNumStoryGifts(), 2);
    const StoryDB::StoryGift& gift = *db->GetStoryGift(0);
    EXPECT_EQ(gift.mGiftId, 1);
    EXPECT_EQ(gift.mGiftType, 2);
    EXPECT_EQ(gift.mSong, 3);
    EXPECT_EQ(gift.mStage, 4);
    EXPECT_EQ(gift.mCombo, 5);
    EXPECT_EQ(gift.mTexture, 6);
    EXPECT_EQ(gift.mEvent, db->GetStoryEvent(30));
    EXPECT_EQ(gift.mEndOfStory, 7);
    EXPECT_FALSE(gift.mEndOfAllStories);
    EXPECT_EQ(db->GetStoryGift(1)->mEvent, nullptr);
}

TEST(StoryDB, FullTablesDropRecords) {
    auto db = std::make_unique<StoryDB>();
    std::string text;
    for (int i = 0; i < StoryDB::kMaxEvents + 1; ++i) {
        text += "<EXPORTEVENTS><EVENT_ID>" + std::to_string(i) + "</EVENT_ID></EXPORTEVENTS>";
    }
    for (int i = 0; i < StoryDB::kMaxNarrativeScreens + 1; ++i) {
        text += "<EXPORTNARRATIVESCREENS><ORDER>" + std::to_string(i) +
                "</ORDER></EXPORTNARRATIVESCREENS>";
    }
    for (int i = 0; i < StoryDB::kMaxGifts + 1; ++i) {
        text += "<EXPORTGIFTS><GIFT_ID>" + std::to_string(i) + "</GIFT_ID></EXPORTGIFTS>";
    }
    ASSERT_TRUE(Read(*db, text));
    EXPECT_EQ(db->GetNumStoryEvents(), 31);
    EXPECT_EQ(db->GetNumNarrativeScreens(), 1085);
    EXPECT_EQ(db->GetNumStoryGifts(), 32);
    EXPECT_EQ(db->GetStoryEvent(30)->mEventId, 30);
    EXPECT_EQ(db->GetNarrativeScreen(1084)->mOrder, 1084);
    EXPECT_EQ(db->GetStoryGift(31)->mGiftId, 31);
}

}  // namespace
