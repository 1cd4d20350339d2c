#include "gamedata/igcdb/IGCDBParseXML.h"

#include "gamedata/igcdb/IGCDB.h"

const tXMLTagInfo IGCDBParseXML::saTagInfo[kNumTags] = {
    {"HEADER", 0, 0},
    {"BGMUSIC_NAME", 1, 1},
    {"SPLINE", 0, 2},
    {"SPLINE_ID", 1, 3},
    {"SPLINE_DURATION", 1, 4},
    {"SPLINE_X_POS", 1, 5},
    {"SPLINE_Y_POS", 1, 6},
    {"SPLINE_Z_POS", 1, 7},
    {"CHAR_LOC", 0, 8},
    {"CHAR_LOC_ID", 1, 9},
    {"CHAR_LOC_X_POS", 1, 10},
    {"CHAR_LOC_Y_POS", 1, 11},
    {"CHAR_LOC_Z_POS", 1, 12},
    {"CHAR_LOC_ROT", 1, 13},
    {"ACTOR", 0, 14},
    {"ACTOR_NAME", 1, 15},
    {"ACTOR_ID", 1, 16},
    {"ACTOR_LOC_ID", 1, 17},
    {"CHAR_TYPE", 1, 18},
    {"HEAD_MESH", 1, 19},
    {"BODY_MESH", 1, 20},
    {"LEGS_MESH", 1, 21},
    {"SHOE_MESH", 1, 22},
    {"HEAD_TEX", 1, 23},
    {"BODY_TEX", 1, 24},
    {"LEGS_TEX", 1, 25},
    {"SHOE_TEX", 1, 26},
    {"SPLINE_EVENT", 0, 27},
    {"SPLINE_TRIGGER_TIME", 1, 28},
    {"SPLINE_POSITION_ID", 1, 29},
    {"SPLINE_LOOKAT_ID", 1, 30},
    {"CAM", 0, 31},
    {"CAM_ID", 1, 32},
    {"CAM_LOC_X_POS", 1, 33},
    {"CAM_LOC_Y_POS", 1, 34},
    {"CAM_LOC_Z_POS", 1, 35},
    {"CAM_TARGET_LOC_X_POS", 1, 36},
    {"CAM_TARGET_LOC_Y_POS", 1, 37},
    {"CAM_TARGET_LOC_Z_POS", 1, 38},
    {"CAM_FOV", 1, 39},
    {"STAR_SHOW_LOGO_EVENT", 0, 40},
    {"STAR_SHOW_LOGO_NAME", 1, 41},
    {"STAR_SHOW_LOGO_TRIGGER_TIME", 1, 42},
    {"STAR_SHOW_LOGO_END_TIME", 1, 43},
    {"AUDIO_EVENT", 0, 44},
    {"AUDIO_CLASS_NAME", 1, 45},
    {"AUDIO_TRIGGER_TIME", 1, 46},
    {"AUDIO_OFFSET_TIME", 1, 47},
    {"AUDIO_END_TIME", 1, 48},
    {"AUDIO_ID", 1, 49},
    {"MUSIC_EVENT", 0, 50},
    {"MUSIC_TRIGGER_TIME", 1, 51},
    {"MUSIC_EVENT_ID", 1, 52},
    {"CAMERACUT_EVENT", 0, 53},
    {"CAMERACUT_TRIGGER_TIME", 1, 54},
    {"CAMERACUT_CAM_ID", 1, 55},
    {"ANIMATEACTOR_EVENT", 0, 56},
    {"ANIMATEACTOR_TRIGGER_TIME", 1, 57},
    {"ANIMATEACTOR_OFFSET_TIME", 1, 58},
    {"ANIMATEACTOR_ACTOR_ID", 1, 59},
    {"ANIMATEACTOR_ANIM_INDEX", 1, 60},
    {"ANIMATEACTOR_GENDER", 1, 61},
    {"DIALOGUE_EVENT", 0, 62},
    {"DIALOGUE_TRIGGER_TIME", 1, 63},
    {"DIALOGUE_ID", 1, 64},
    {"DIALOGUE_ACTOR", 1, 65},
    {"DIALOGUE_TONE", 1, 66},
    {"DIALOGUE_VANDLISH_LENGTH", 1, 67},
    {"DIALOGUE_REACTION_SFX", 1, 68},
    {"INCLUDE_FILE_EVENT", 0, 69},
    {"INCLUDE_TRIGGER_TIME", 1, 70},
    {"INCLUDE_FOLDER_NAME", 1, 71},
    {"INCLUDE_NUM_FILES", 1, 72},
    {"VFX_EMITTER", 0, 73},
    {"EMITTER_ID", 1, 74},
    {"EMITTER_POS_X", 1, 75},
    {"EMITTER_POS_Y", 1, 76},
    {"EMITTER_POS_Z", 1, 77},
    {"VFX_EVENT", 0, 78},
    {"VFX_EMITTER_ID", 1, 79},
    {"VFX_START_TIME", 1, 80},
    {"VFX_END_TIME", 1, 81},
    {"END_EVENT", 0, 82},
    {"END_TRIGGER_TIME", 1, 83},
};

IGCDBParseXML::IGCDBParseXML(IGCDB* database)
    : cBlockParseXML(saTagInfo, kNumTags),
      mHeaderBlock(database),
      mCameraBlock(database),
      mCharcterLocatorBlock(database),
      mCameraSplineBlock(database),
      mCameraSplineEventBlock(database),
      mActorBlock(database),
      mStarShowLogoEventBlock(database),
      mAudioEventBlock(database),
      mMusicEventBlock(database),
      mCameraCutEventBlock(database),
      mAnimateActorEventBlock(database),
      mDialogueEventBlock(database),
      mIncludeEventFileBlock(database),
      mVfxEmitterBlock(database),
      mVfxEventBlock(database),
      mEndEventBlock(database) {}

cXMLRecordBlock* IGCDBParseXML::BlockForTag(int tag) {
    switch (tag) {
        case kTagHeader:
            return &mHeaderBlock;
        case kTagSpline:
            return &mCameraSplineBlock;
        case kTagCharLoc:
            return &mCharcterLocatorBlock;
        case kTagActor:
            return &mActorBlock;
        case kTagSplineEvent:
            return &mCameraSplineEventBlock;
        case kTagCam:
            return &mCameraBlock;
        case kTagLogoEvent:
            return &mStarShowLogoEventBlock;
        case kTagAudioEvent:
            return &mAudioEventBlock;
        case kTagMusicEvent:
            return &mMusicEventBlock;
        case kTagCameraCutEvent:
            return &mCameraCutEventBlock;
        case kTagAnimateActorEvent:
            return &mAnimateActorEventBlock;
        case kTagDialogueEvent:
            return &mDialogueEventBlock;
        case kTagIncludeFileEvent:
            return &mIncludeEventFileBlock;
        case kTagVfxEmitter:
            return &mVfxEmitterBlock;
        case kTagVfxEvent:
            return &mVfxEventBlock;
        case kTagEndEvent:
            return &mEndEventBlock;
        default:
            return nullptr;
    }
}
