#include "gamedata/storydb/StoryDBParseXML.h"

#include "core/xml/XMLBlock.h"

namespace {

// An event index from the file, as the address of that event slot. An index
// outside the table names no event.
const StoryDB::StoryEvent* EventSlot(StoryDB* database, const char* text, int length) {
    int index = -1;
    tXMLBlock::SetTag(index, text, length);
    if (index < 0 || index >= StoryDB::kMaxEvents) {
        return nullptr;
    }
    return database->GetStoryEvent(index);
}

void SetText(char (&field)[StoryDB::kTextSize], const char* text, int length) {
    tXMLBlock::SetTagText(field, StoryDB::kTextSize, text, length);
}

}  // namespace

const tXMLTagInfo StoryDBParseXML::saTagInfo[kNumTags] = {
    {"EXPORTEVENTS", 0, 0},
    {"EVENT_ID", 1, 1},
    {"EVENT_LEVEL_NUMBER", 1, 2},
    {"EVENT_CHARACTER_ID", 1, 3},
    {"EVENT_STAGE_ID", 1, 4},
    {"EVENT_SONG_ID", 1, 5},
    {"IS_KARAOKE", 1, 6},
    {"POINTS_NEEDED", 1, 7},
    {"TOKENS_AWARDED", 1, 8},
    {"DIFFICULTY", 1, 9},
    {"END_ALL_STORIES", 1, 10},
    {"EXPORTGIFTS", 0, 11},
    {"GIFT_ID", 1, 12},
    {"GIFT_TYPE", 1, 13},
    {"GIFT_SONG", 1, 14},
    {"GIFT_STAGE", 1, 15},
    {"GIFT_COMBO", 1, 16},
    {"GIFT_TEXTURE", 1, 17},
    {"GIFT_EVENT_ID", 1, 18},
    {"ENDOFSTORY", 1, 19},
    {"ENDOFALLSTORIES", 1, 20},
    {"EXPORTNARRATIVESCREENS", 0, 21},
    {"NARRATIVE_SCREEN_ID", 1, 22},
    {"SCREEN_EVENT_ID", 1, 23},
    {"ORDER", 1, 24},
    {"LEFT_CHARACTER", 1, 25},
    {"RIGHT_CHARACTER", 1, 26},
    {"LEFT_EMOTION", 1, 27},
    {"RIGHT_EMOTION", 1, 28},
    {"FADETOBLACK", 1, 29},
    {"SPEAKER", 1, 30},
    {"TEXT_ID", 1, 31},
    {"IMAGE_ID", 1, 32},
};

StoryDBParseXML::StoryDBParseXML(StoryDB* database)
    : mCurrentBlock(nullptr),
      mEventBlock(database),
      mNarrativeScreenBlock(database),
      mGiftBlock(database) {}

StoryDBParseXML::~StoryDBParseXML() = default;

const tXMLTagInfo* StoryDBParseXML::GetTagInfo(int tag) const {
    return tag >= 0 && tag < kNumTags ? &saTagInfo[tag] : nullptr;
}

void StoryDBParseXML::OnStartElement(const char* name) {
    const int tag = GetTagNameEnum(name);
    Block* block = nullptr;
    if (tag == kTagExportEvents) {
        block = &mEventBlock;
    } else if (tag == kTagExportGifts) {
        block = &mGiftBlock;
    } else if (tag == kTagExportNarrativeScreens) {
        block = &mNarrativeScreenBlock;
    }
    if (block != nullptr) {
        mCurrentBlock = block;
        mCurrentBlock->Start();
    }
    if (!PushTag(tag)) {
        ThrowParseError(false, "Stack overflow: XML tag tree too deep on \"%s\"", name);
        FlagBadTag();
    }
}

void StoryDBParseXML::OnEndElement(const char* name) {
    const int tag = GetTagNameEnum(name);
    if (tag == GetCurrentBlock() && mCurrentBlock != nullptr) {
        mCurrentBlock->End();
        mCurrentBlock = nullptr;
    }
    PopTag();
}

void StoryDBParseXML::OnCharacters(const char* text, int length) {
    if (mCurrentBlock != nullptr) {
        mCurrentBlock->Data(GetCurrentTag(), text, length);
    }
}

void StoryDBParseXML::StoryEventBlock::Start() {
    mRecord = StoryDB::StoryEvent{};
}

void StoryDBParseXML::StoryEventBlock::Data(int tag, const char* text, int length) {
    StoryDB::StoryEvent& r = mRecord;
    switch (tag) {
        case kTagEventId:
            tXMLBlock::SetTag(r.mEventId, text, length);
            break;
        case kTagEventLevelNumber:
            tXMLBlock::SetTag(r.mLevelNumber, text, length);
            break;
        case kTagEventCharacterId:
            tXMLBlock::SetTag(r.mCharacterId, text, length);
            break;
        case kTagEventStageId:
            tXMLBlock::SetTag(r.mStageId, text, length);
            break;
        case kTagEventSongId:
            tXMLBlock::SetTag(r.mSongId, text, length);
            break;
        case kTagIsKaraoke:
            tXMLBlock::SetTag(r.mIsKaraoke, text, length);
            break;
        case kTagPointsNeeded:
            tXMLBlock::SetTag(r.mPointsNeeded, text, length);
            break;
        case kTagTokensAwarded:
            tXMLBlock::SetTag(r.mTokensAwarded, text, length);
            break;
        case kTagDifficulty:
            tXMLBlock::SetTag(r.mDifficulty, text, length);
            break;
        case kTagEndAllStories:
            tXMLBlock::SetTag(r.mEndAllStories, text, length);
            break;
        default:
            break;
    }
}

void StoryDBParseXML::StoryEventBlock::End() {
    mDatabase->AddStoryEvent(mRecord);
}

void StoryDBParseXML::StoryNarrativeScreenBlock::Start() {
    mRecord = StoryDB::StoryNarrativeScreen{};
}

void StoryDBParseXML::StoryNarrativeScreenBlock::Data(int tag, const char* text, int length) {
    StoryDB::StoryNarrativeScreen& r = mRecord;
    switch (tag) {
        case kTagNarrativeScreenId:
            tXMLBlock::SetTag(r.mScreenId, text, length);
            break;
        case kTagScreenEventId:
            r.mEvent = EventSlot(mDatabase, text, length);
            break;
        case kTagOrder:
            tXMLBlock::SetTag(r.mOrder, text, length);
            break;
        case kTagSpeaker:
            tXMLBlock::SetTag(r.mSpeaker, text, length);
            break;
        case kTagTextId:
            SetText(r.mTextId, text, length);
            break;
        case kTagImageId:
            SetText(r.mImageId, text, length);
            break;
        case kTagLeftCharacter:
            SetText(r.mLeftCharacter, text, length);
            break;
        case kTagRightCharacter:
            SetText(r.mRightCharacter, text, length);
            break;
        case kTagLeftEmotion:
            tXMLBlock::SetTag(r.mLeftEmotion, text, length);
            break;
        case kTagRightEmotion:
            tXMLBlock::SetTag(r.mRightEmotion, text, length);
            break;
        case kTagFadeToBlack:
            tXMLBlock::SetTag(r.mFadeToBlack, text, length);
            break;
        default:
            break;
    }
}

void StoryDBParseXML::StoryNarrativeScreenBlock::End() {
    mDatabase->AddSNS(mRecord);
}

void StoryDBParseXML::StoryGiftBlock::Start() {
    mRecord = StoryDB::StoryGift{};
}

void StoryDBParseXML::StoryGiftBlock::Data(int tag, const char* text, int length) {
    StoryDB::StoryGift& r = mRecord;
    switch (tag) {
        case kTagGiftId:
            tXMLBlock::SetTag(r.mGiftId, text, length);
            break;
        case kTagGiftType:
            tXMLBlock::SetTag(r.mGiftType, text, length);
            break;
        case kTagGiftSong:
            tXMLBlock::SetTag(r.mSong, text, length);
            break;
        case kTagGiftStage:
            tXMLBlock::SetTag(r.mStage, text, length);
            break;
        case kTagGiftCombo:
            tXMLBlock::SetTag(r.mCombo, text, length);
            break;
        case kTagGiftTexture:
            tXMLBlock::SetTag(r.mTexture, text, length);
            break;
        case kTagGiftEventId:
            r.mEvent = EventSlot(mDatabase, text, length);
            break;
        case kTagEndOfStory:
            tXMLBlock::SetTag(r.mEndOfStory, text, length);
            break;
        case kTagEndOfAllStories:
            tXMLBlock::SetTag(r.mEndOfAllStories, text, length);
            break;
        default:
            break;
    }
}

void StoryDBParseXML::StoryGiftBlock::End() {
    mDatabase->AddStoryGift(mRecord);
}
