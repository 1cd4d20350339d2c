#pragma once

// The reader of cutscene scripts. Each record or event is an element whose
// tag is a block tag; its fields are child elements holding the value as
// character data. A field tag is stored only inside its own block. Fields a
// record leaves out keep the previous record's value, except those the
// block's Start resets.

#include "core/math/CatmullRomSpline.h"
#include "core/string/VKString.h"
#include "core/xml/BlockParseXML.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/igcdb/IGCTypes.h"

class IGCDB;

class IGCDBParseXML : public cBlockParseXML {
public:
    enum eTag : int {
        kTagHeader = 0,
        kTagBgMusicName,
        kTagSpline,
        kTagSplineId,
        kTagSplineDuration,
        kTagSplineXPos,
        kTagSplineYPos,
        kTagSplineZPos,
        kTagCharLoc,
        kTagCharLocId,
        kTagCharLocXPos,
        kTagCharLocYPos,
        kTagCharLocZPos,
        kTagCharLocRot,
        kTagActor,
        kTagActorName,
        kTagActorId,
        kTagActorLocId,
        kTagCharType,
        kTagHeadMesh,
        kTagBodyMesh,
        kTagLegsMesh,
        kTagShoeMesh,
        kTagHeadTex,
        kTagBodyTex,
        kTagLegsTex,
        kTagShoeTex,
        kTagSplineEvent,
        kTagSplineTriggerTime,
        kTagSplinePositionId,
        kTagSplineLookAtId,
        kTagCam,
        kTagCamId,
        kTagCamLocXPos,
        kTagCamLocYPos,
        kTagCamLocZPos,
        kTagCamTargetXPos,
        kTagCamTargetYPos,
        kTagCamTargetZPos,
        kTagCamFov,
        kTagLogoEvent,
        kTagLogoName,
        kTagLogoTriggerTime,
        kTagLogoEndTime,
        kTagAudioEvent,
        kTagAudioClassName,
        kTagAudioTriggerTime,
        kTagAudioOffsetTime,
        kTagAudioEndTime,
        kTagAudioId,
        kTagMusicEvent,
        kTagMusicTriggerTime,
        kTagMusicEventId,
        kTagCameraCutEvent,
        kTagCameraCutTriggerTime,
        kTagCameraCutCamId,
        kTagAnimateActorEvent,
        kTagAnimateActorTriggerTime,
        kTagAnimateActorOffsetTime,
        kTagAnimateActorActorId,
        kTagAnimateActorAnimIndex,
        kTagAnimateActorGender,
        kTagDialogueEvent,
        kTagDialogueTriggerTime,
        kTagDialogueId,
        kTagDialogueActor,
        kTagDialogueTone,
        kTagDialogueVandlishLength,
        kTagDialogueReactionSfx,
        kTagIncludeFileEvent,
        kTagIncludeTriggerTime,
        kTagIncludeFolderName,
        kTagIncludeNumFiles,
        kTagVfxEmitter,
        kTagEmitterId,
        kTagEmitterPosX,
        kTagEmitterPosY,
        kTagEmitterPosZ,
        kTagVfxEvent,
        kTagVfxEmitterId,
        kTagVfxStartTime,
        kTagVfxEndTime,
        kTagEndEvent,
        kTagEndTriggerTime,
        kNumTags,
    };

    static const tXMLTagInfo saTagInfo[kNumTags];

    using Block = cXMLDatabaseBlock<IGCDB>;

#define IGC_BLOCK_CLASS(Name, Fields)                              \
    class Name final : public Block {                              \
    public:                                                        \
        using Block::Block;                                        \
        void Start() override;                                     \
        void Data(int tag, const char* text, int length) override; \
        void End() override;                                       \
                                                                   \
    private:                                                       \
        Fields                                                     \
    };

    IGC_BLOCK_CLASS(HeaderBlock, cVKString mSongName;)
    IGC_BLOCK_CLASS(CameraBlock, IGCCamera mCamera{};)
    IGC_BLOCK_CLASS(CharcterLocatorBlock, int mId = 0; float mPosition[3] = {};
                    float mRotation = 0;)
    class CameraSplineBlock final : public Block {
    public:
        using Block::Block;
        ~CameraSplineBlock() override;
        void Start() override;
        void Data(int tag, const char* text, int length) override;
        void End() override;

    private:
        int mId = -1;
        float mDuration = -1.0f;
        float mPoint[3] = {};
        CatmullRomSpline* mCurve = nullptr;  // until End hands it to the database
    };
    IGC_BLOCK_CLASS(CameraSplineEventBlock, float mTrigger = 0; int mPositionId = 0;
                    int mLookAtId = 0;)
    IGC_BLOCK_CLASS(ActorBlock, tBECustomCharacterData mCharacter{}; int mLocatorId = 0;
                    int mActorId = 0;)
    IGC_BLOCK_CLASS(StarShowLogoEventBlock, cVKString mName; float mTrigger = 0; float mEnd = 0;)
    IGC_BLOCK_CLASS(AudioEventBlock, cVKString mClassName; float mTrigger = 0; float mOffset = 0;
                    float mEnd = 0; int mId = 0;)
    IGC_BLOCK_CLASS(MusicEventBlock, cVKString mName; float mTrigger = 0;)
    IGC_BLOCK_CLASS(CameraCutEventBlock, float mTrigger = 0; int mCameraId = 0;)
    IGC_BLOCK_CLASS(AnimateActorEventBlock, float mTrigger = 0; float mOffset = 0; int mActorId = 0;
                    int mAnimIndex = 0; int mGender = 0;)
    IGC_BLOCK_CLASS(DialogueEventBlock, cVKString mKey; float mTrigger = 0; int mActor = 0;
                    int mTone = 0; int mReactionSound = 0; float mLength = 0;)
    IGC_BLOCK_CLASS(IncludeEventFileBlock, cVKString mFolder; float mTrigger = 0;
                    int mNumFiles = 1;)
    IGC_BLOCK_CLASS(VfxEmitterBlock, int mId = 0; float mPosition[3] = {};)
    IGC_BLOCK_CLASS(VfxEventBlock, int mEmitterId = 0; float mStart = 0; float mEnd = 0;)
    IGC_BLOCK_CLASS(EndEventBlock, float mTime = 0;)
#undef IGC_BLOCK_CLASS

    explicit IGCDBParseXML(IGCDB* database);

private:
    cXMLRecordBlock* BlockForTag(int tag) override;

    HeaderBlock mHeaderBlock;
    CameraBlock mCameraBlock;
    CharcterLocatorBlock mCharcterLocatorBlock;
    CameraSplineBlock mCameraSplineBlock;
    CameraSplineEventBlock mCameraSplineEventBlock;
    ActorBlock mActorBlock;
    StarShowLogoEventBlock mStarShowLogoEventBlock;
    AudioEventBlock mAudioEventBlock;
    MusicEventBlock mMusicEventBlock;
    CameraCutEventBlock mCameraCutEventBlock;
    AnimateActorEventBlock mAnimateActorEventBlock;
    DialogueEventBlock mDialogueEventBlock;
    IncludeEventFileBlock mIncludeEventFileBlock;
    VfxEmitterBlock mVfxEmitterBlock;
    VfxEventBlock mVfxEventBlock;
    EndEventBlock mEndEventBlock;
};
