#include <cstring>

#include "core/memory/MemorySystem.h"
#include "core/xml/XMLBlock.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gamedata/igcdb/IGCDBParseXML.h"

namespace {

// Script distances are in metres; the world is in centimetres.
constexpr float kWorldScale = 100.0f;
constexpr float kDegreesToRadians = 0.017453292f;

float ReadFloat(const char* text, int length) {
    float value = 0.0f;
    tXMLBlock::SetTag(value, text, length);
    return value;
}

int ReadInt(const char* text, int length) {
    int value = 0;
    tXMLBlock::SetTag(value, text, length);
    return value;
}

}  // namespace

// Header: the interactive-music song of the cutscene.

void IGCDBParseXML::HeaderBlock::Start() {
    mSongName = "";
}

void IGCDBParseXML::HeaderBlock::Data(int tag, const char* text, int length) {
    if (tag == kTagBgMusicName) {
        tXMLBlock::SetTag(mSongName, text, length);
    }
}

void IGCDBParseXML::HeaderBlock::End() {
    mDatabase->setSongName(mSongName);
}

// Camera splines: each Z closes a point.

IGCDBParseXML::CameraSplineBlock::~CameraSplineBlock() {
    delete mCurve;
}

void IGCDBParseXML::CameraSplineBlock::Start() {
    // Unset id and duration; the duration's unset value is -1 seconds rather
    // than a pattern of all bits set, which would be no number at all.
    mId = -1;
    mDuration = -1.0f;
    delete mCurve;
    mCurve = new (0) CatmullRomSpline();
}

void IGCDBParseXML::CameraSplineBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagSplineId:
            mId = ReadInt(text, length);
            break;
        case kTagSplineDuration:
            mDuration = ReadFloat(text, length);
            break;
        case kTagSplineXPos:
            mPoint[0] = ReadFloat(text, length);
            break;
        case kTagSplineYPos:
            mPoint[1] = ReadFloat(text, length);
            break;
        case kTagSplineZPos:
            mPoint[2] = ReadFloat(text, length);
            // Points past the curve's capacity are dropped.
            if (mCurve != nullptr && mCurve->mNumPoints < CatmullRomSpline::kMaxPoints) {
                mCurve->mPoints[mCurve->mNumPoints++] =
                    t4Vector(mPoint[0] * kWorldScale, mPoint[1] * kWorldScale,
                             mPoint[2] * kWorldScale, 1.0f);
            }
            break;
        default:
            break;
    }
}

void IGCDBParseXML::CameraSplineBlock::End() {
    mDatabase->AddSpline(IGCSpline{mId, mDuration, mCurve});
    mCurve = nullptr;
}

void IGCDBParseXML::CharcterLocatorBlock::Start() {}

void IGCDBParseXML::CharcterLocatorBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagCharLocId:
            mId = ReadInt(text, length);
            break;
        case kTagCharLocXPos:
            mPosition[0] = ReadFloat(text, length) * kWorldScale;
            break;
        case kTagCharLocYPos:
            mPosition[1] = ReadFloat(text, length) * kWorldScale;
            break;
        case kTagCharLocZPos:
            mPosition[2] = ReadFloat(text, length) * kWorldScale;
            break;
        case kTagCharLocRot:
            mRotation = ReadFloat(text, length) * kDegreesToRadians;
            break;
        default:
            break;
    }
}

void IGCDBParseXML::CharcterLocatorBlock::End() {
    mDatabase->AddCharacterLocator(mId, t4Vector(mPosition[0], mPosition[1], mPosition[2], 1.0f),
                                   mRotation);
}

// Actors: a custom character whose fields the script does not give are -1.

void IGCDBParseXML::ActorBlock::Start() {
    std::memset(&mCharacter, 0xFF, sizeof(mCharacter));
    // The name is text: it starts empty so it always ends. The coordinates
    // are -1 as numbers, like the other fields.
    mCharacter.name[0] = u'\0';
    for (int part = 0; part < kRecipeBodyParts; ++part) {
        for (int axis = 0; axis < 3; ++axis) {
            mCharacter.primaryCoord[part][axis] = -1.0f;
            mCharacter.secondaryCoord[part][axis] = -1.0f;
        }
    }
    for (float& axis : mCharacter.skinCoord) {
        axis = -1.0f;
    }
}

void IGCDBParseXML::ActorBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagActorName: {
            // Widened one byte per unit, appended, cut to the field.
            constexpr int kLast = static_cast<int>(sizeof(mCharacter.name) / sizeof(char16_t)) - 1;
            int at = 0;
            while (at < kLast && mCharacter.name[at] != u'\0') {
                ++at;
            }
            for (const char* p = text; *p != '\0' && at < kLast; ++p) {
                mCharacter.name[at++] = static_cast<char16_t>(static_cast<unsigned char>(*p));
            }
            mCharacter.name[at] = u'\0';
            break;
        }
        case kTagActorId:
            mActorId = ReadInt(text, length);
            break;
        case kTagActorLocId:
            mLocatorId = ReadInt(text, length);
            break;
        case kTagCharType:
            mCharacter.character = static_cast<eCharacter>(ReadInt(text, length));
            break;
        case kTagHeadMesh:
        case kTagBodyMesh:
        case kTagLegsMesh:
        case kTagShoeMesh:
            mCharacter.meshes[tag - kTagHeadMesh] =
                static_cast<eCharacterMesh>(ReadInt(text, length));
            break;
        case kTagHeadTex:
        case kTagBodyTex:
        case kTagLegsTex:
        case kTagShoeTex:
            mCharacter.textures[tag - kTagHeadTex] = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::ActorBlock::End() {
    mDatabase->AddActor(mCharacter, mLocatorId, static_cast<eIGCCharacter>(mActorId));
}

void IGCDBParseXML::CameraSplineEventBlock::Start() {}

void IGCDBParseXML::CameraSplineEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagSplineTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagSplinePositionId:
            mPositionId = ReadInt(text, length);
            break;
        case kTagSplineLookAtId:
            mLookAtId = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::CameraSplineEventBlock::End() {
    mDatabase->AddSplineEvent(mTrigger, mPositionId, mLookAtId);
}

void IGCDBParseXML::CameraBlock::Start() {
    // Id -1; positions, target and field of view -1 until the script gives them.
    mCamera.id = -1;
    for (int axis = 0; axis < 3; ++axis) {
        mCamera.position[axis] = -1.0f;
        mCamera.target[axis] = -1.0f;
    }
    mCamera.fov = -1.0f;
}

void IGCDBParseXML::CameraBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagCamId:
            mCamera.id = ReadInt(text, length);
            break;
        case kTagCamLocXPos:
        case kTagCamLocYPos:
        case kTagCamLocZPos:
            mCamera.position[tag - kTagCamLocXPos] = ReadFloat(text, length) * kWorldScale;
            break;
        case kTagCamTargetXPos:
        case kTagCamTargetYPos:
        case kTagCamTargetZPos:
            mCamera.target[tag - kTagCamTargetXPos] = ReadFloat(text, length) * kWorldScale;
            break;
        case kTagCamFov:
            mCamera.fov = ReadFloat(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::CameraBlock::End() {
    mDatabase->AddCamera(mCamera);
}

void IGCDBParseXML::StarShowLogoEventBlock::Start() {
    mName = "";
}

void IGCDBParseXML::StarShowLogoEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagLogoName:
            tXMLBlock::SetTag(mName, text, length);
            break;
        case kTagLogoTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagLogoEndTime:
            mEnd = ReadFloat(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::StarShowLogoEventBlock::End() {
    mDatabase->SetLogoEvent(mTrigger, mEnd, mName);
}

void IGCDBParseXML::AudioEventBlock::Start() {
    mClassName = "";
}

void IGCDBParseXML::AudioEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagAudioClassName:
            tXMLBlock::SetTag(mClassName, text, length);
            break;
        case kTagAudioTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagAudioOffsetTime:
            mOffset = ReadFloat(text, length);
            break;
        case kTagAudioEndTime:
            mEnd = ReadFloat(text, length);
            break;
        case kTagAudioId:
            mId = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::AudioEventBlock::End() {
    mDatabase->AddAudioEvent(mTrigger, mOffset, mEnd, mId, mClassName);
}

void IGCDBParseXML::MusicEventBlock::Start() {
    mName = "";
}

void IGCDBParseXML::MusicEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagMusicTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagMusicEventId:
            mName = text;
            break;  // each token replaces the last
        default:
            break;
    }
}

void IGCDBParseXML::MusicEventBlock::End() {
    mDatabase->AddMusicEvent(mTrigger, mName);
}

void IGCDBParseXML::CameraCutEventBlock::Start() {}

void IGCDBParseXML::CameraCutEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagCameraCutTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagCameraCutCamId:
            mCameraId = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::CameraCutEventBlock::End() {
    mDatabase->AddCameraCutEvent(mTrigger, mCameraId);
}

void IGCDBParseXML::AnimateActorEventBlock::Start() {}

void IGCDBParseXML::AnimateActorEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagAnimateActorTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagAnimateActorOffsetTime:
            mOffset = ReadFloat(text, length);
            break;
        case kTagAnimateActorActorId:
            mActorId = ReadInt(text, length);
            break;
        case kTagAnimateActorAnimIndex:
            mAnimIndex = ReadInt(text, length);
            break;
        case kTagAnimateActorGender:
            mGender = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::AnimateActorEventBlock::End() {
    mDatabase->AddAnimateActorEvent(mTrigger, mOffset, mActorId, mAnimIndex,
                                    static_cast<tIGCAnimGender>(mGender));
    mOffset = 0.0f;
    mGender = 0;
}

void IGCDBParseXML::DialogueEventBlock::Start() {
    mLength = 0.0f;
}

void IGCDBParseXML::DialogueEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagDialogueTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        // The key is taken as written: script text is never used as a format.
        case kTagDialogueId:
            mKey = text;
            break;
        case kTagDialogueActor:
            mActor = ReadInt(text, length);
            break;
        case kTagDialogueTone:
            mTone = ReadInt(text, length);
            break;
        case kTagDialogueVandlishLength:
            mLength = ReadFloat(text, length);
            break;
        case kTagDialogueReactionSfx:
            mReactionSound = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::DialogueEventBlock::End() {
    mDatabase->AddDialogueEvent(mTrigger, mKey, mActor, mTone, mReactionSound, mLength);
}

void IGCDBParseXML::IncludeEventFileBlock::Start() {
    mNumFiles = 1;
}

void IGCDBParseXML::IncludeEventFileBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagIncludeTriggerTime:
            mTrigger = ReadFloat(text, length);
            break;
        case kTagIncludeFolderName:
            mFolder = text;
            break;  // as written, like DIALOGUE_ID
        case kTagIncludeNumFiles:
            mNumFiles = ReadInt(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::IncludeEventFileBlock::End() {
    mDatabase->IncludeFile(mTrigger, mFolder, mNumFiles);
}

void IGCDBParseXML::VfxEmitterBlock::Start() {}

void IGCDBParseXML::VfxEmitterBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagEmitterId:
            mId = ReadInt(text, length);
            break;
        case kTagEmitterPosX:
        case kTagEmitterPosY:
        case kTagEmitterPosZ:
            mPosition[tag - kTagEmitterPosX] = ReadFloat(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::VfxEmitterBlock::End() {
    mDatabase->AddEmitter(mId, t4Vector(mPosition[0], mPosition[1], mPosition[2], 1.0f));
}

void IGCDBParseXML::VfxEventBlock::Start() {}

void IGCDBParseXML::VfxEventBlock::Data(int tag, const char* text, int length) {
    switch (tag) {
        case kTagVfxEmitterId:
            mEmitterId = ReadInt(text, length);
            break;
        case kTagVfxStartTime:
            mStart = ReadFloat(text, length);
            break;
        case kTagVfxEndTime:
            mEnd = ReadFloat(text, length);
            break;
        default:
            break;
    }
}

void IGCDBParseXML::VfxEventBlock::End() {
    mDatabase->AddVFXEvent(mStart, mEnd, mEmitterId);
}

void IGCDBParseXML::EndEventBlock::Start() {}

void IGCDBParseXML::EndEventBlock::Data(int tag, const char* text, int length) {
    if (tag == kTagEndTriggerTime) {
        mTime = ReadFloat(text, length);
    }
}

void IGCDBParseXML::EndEventBlock::End() {
    mDatabase->AddEndEvent(mTime);
}
