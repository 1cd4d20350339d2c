// The record builders of the item reader: one per record kind. Each field tag
// stores only into the record kinds that have the field; other tags are
// passed over.

#include "core/xml/XMLBlock.h"
#include "gamedata/itemdb/ItemDBParseXML.h"

namespace {

void SetDanceStyle(DanceStyle& field, const char* text, int length) {
    int value = 0;
    tXMLBlock::SetTag(value, text, length);
    field = static_cast<DanceStyle>(value);
}

}  // namespace

void ItemDBParseXML::TextureBlock::Start() {
    mRecord = ItemDB::Texture{0, 0, 0, 0, 0, 0, static_cast<DanceStyle>(0)};
}

void ItemDBParseXML::TextureBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(mRecord.mGId, text, length);
            break;
        case kTagCharacter:
            tXMLBlock::SetTag(mRecord.mCharacter, text, length);
            break;
        case kTagBodyPart:
            tXMLBlock::SetTag(mRecord.mBodyPart, text, length);
            break;
        case kTagMesh:
            tXMLBlock::SetTag(mRecord.mMesh, text, length);
            break;
        case kTagVariation:
            tXMLBlock::SetTag(mRecord.mVariation, text, length);
            break;
        case kTagLevel:
            tXMLBlock::SetTag(mRecord.mLevel, text, length);
            break;
        case kTagDanceStyle:
            SetDanceStyle(mRecord.mDanceStyle, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::TextureBlock::End() {
    mDatabase->AddTexture(mRecord);
}

void ItemDBParseXML::SongBlock::Start() {
    mRecord = ItemDB::Song{-1, -1, static_cast<DanceStyle>(-1), -1, 0.0f, -1, -1};
}

void ItemDBParseXML::SongBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(mRecord.mGId, text, length);
            break;
        case kTagLevel:
            tXMLBlock::SetTag(mRecord.mLevel, text, length);
            break;
        case kTagDanceStyle:
            SetDanceStyle(mRecord.mDanceStyle, text, length);
            break;
        case kTagSku:
            tXMLBlock::SetTag(mRecord.mSku, text, length);
            break;
        case kTagPreviewStartTime:
            tXMLBlock::SetTag(mRecord.mPreviewStartTime, text, length);
            break;
        case kTagType:
            tXMLBlock::SetTag(mRecord.mType, text, length);
            break;
        case kTagCheat:
            tXMLBlock::SetTag(mRecord.mCheat, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::SongBlock::End() {
    mDatabase->AddSong(mRecord);
}

void ItemDBParseXML::StageBlock::Start() {
    mRecord.mGId = -1;
}

void ItemDBParseXML::StageBlock::Data(int tag, const char* text, int length) {
    if (tag == kTagGId) {
        tXMLBlock::SetTag(mRecord.mGId, text, length);
    }
}

void ItemDBParseXML::StageBlock::End() {
    mDatabase->AddStage(mRecord);
}

void ItemDBParseXML::SequenceBlock::Start() {
    mRecord.mGId = -1;
    mRecord.mDanceStyle = static_cast<DanceStyle>(-1);
    mRecord.mLevel = -1;
    for (auto& moveSet : mRecord.mSwings) {
        for (SwingId& swing : moveSet) {
            swing = static_cast<SwingId>(-1);
        }
    }
    for (int32_t& chosen : mRecord.mChosenMoveSet) {
        chosen = 0;
    }
    for (int32_t& count : mRecord.mMotionCount) {
        count = 0;
    }
}

void ItemDBParseXML::SequenceBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(mRecord.mGId, text, length);
            break;
        case kTagLevel:
            tXMLBlock::SetTag(mRecord.mLevel, text, length);
            break;
        case kTagDanceStyle:
            SetDanceStyle(mRecord.mDanceStyle, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::SequenceBlock::End() {
    mDatabase->AddSequence(mRecord);
}

void ItemDBParseXML::SequenceMotionBlock::Start() {
    mSequenceIndex = -1;
    mMoveSet = -1;
    mMoveIndex = -1;
    mSwing = -1;
}

void ItemDBParseXML::SequenceMotionBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(mSequenceIndex, text, length);
            break;
        case kTagMoveSetIndex:
            tXMLBlock::SetTag(mMoveSet, text, length);
            break;
        case kTagMoveIndex:
            tXMLBlock::SetTag(mMoveIndex, text, length);
            break;
        case kTagMotion:
            tXMLBlock::SetTag(mSwing, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::SequenceMotionBlock::End() {
    mDatabase->AddSequenceMotion(mSequenceIndex, mMoveSet, mMoveIndex,
                                 static_cast<SwingId>(mSwing));
}

void ItemDBParseXML::DisplacementBlock::Start() {
    mRecord = ItemDB::Displacement{-1, -1};
}

void ItemDBParseXML::DisplacementBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(mRecord.mGId, text, length);
            break;
        case kTagLevel:
            tXMLBlock::SetTag(mRecord.mLevel, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::DisplacementBlock::End() {
    mDatabase->AddDisplacement(mRecord);
}

void ItemDBParseXML::GroovyBlock::Start() {
    mRecord = ItemDB::Groovy{-1, -1, -1, -1, -1, static_cast<DanceStyle>(-1), -1, -1, -1,
                             -1, -1, -1, -1, -1};
}

void ItemDBParseXML::GroovyBlock::Data(int tag, const char* text, int length) {
    ItemDB::Groovy& r = mRecord;
    switch (tag) {
        case kTagGId:
            tXMLBlock::SetTag(r.mGId, text, length);
            break;
        case kTagHalId:
            tXMLBlock::SetTag(r.mHalId, text, length);
            break;
        case kTagLevel:
            tXMLBlock::SetTag(r.mLevel, text, length);
            break;
        case kTagCueSoundId:
            tXMLBlock::SetTag(r.mCueSoundId, text, length);
            break;
        case kTagMetronomeType:
            tXMLBlock::SetTag(r.mMetronomeType, text, length);
            break;
        case kTagDanceStyle:
            SetDanceStyle(r.mDanceStyle, text, length);
            break;
        case kTagBeatCount:
            tXMLBlock::SetTag(r.mBeatCount, text, length);
            break;
        case kTagAnimId:
            tXMLBlock::SetTag(r.mAnimId, text, length);
            break;
        case kTagGirlAnimBeatCount:
            tXMLBlock::SetTag(r.mGirlAnimBeatCount, text, length);
            break;
        case kTagGirlFlourishAnimBeatCount:
            tXMLBlock::SetTag(r.mGirlFlourishAnimBeatCount, text, length);
            break;
        case kTagGuyAnimBeatCount:
            tXMLBlock::SetTag(r.mGuyAnimBeatCount, text, length);
            break;
        case kTagGuyFlourishAnimBeatCount:
            tXMLBlock::SetTag(r.mGuyFlourishAnimBeatCount, text, length);
            break;
        case kTagTrainerAnimId:
            tXMLBlock::SetTag(r.mTrainerAnimId, text, length);
            break;
        case kTagTrainerAnimBeatCount:
            tXMLBlock::SetTag(r.mTrainerAnimBeatCount, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::GroovyBlock::End() {
    mDatabase->AddGroovy(mRecord);
}

void ItemDBParseXML::SvmMoveBlock::Start() {
    mRecord = ItemDB::SvmMove{-1, -1};
}

void ItemDBParseXML::SvmMoveBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagSvmId:
            tXMLBlock::SetTag(mRecord.mSvmId, text, length);
            break;
        case kTagGroovyId:
            tXMLBlock::SetTag(mRecord.mGroovyId, text, length);
            break;
        default:
            break;
    }
}

void ItemDBParseXML::SvmMoveBlock::End() {
    mDatabase->AddSvmMove(mRecord);
}
