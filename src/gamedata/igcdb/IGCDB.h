#pragma once

// One cutscene: its script, read from XML at construction (with parts
// included from other files chosen at random), held in fixed tables of
// cameras, splines, locators, actors and emitters and in nine timed event
// lists. Full tables refuse further entries.

#include <cstdint>

#include "core/math/Vector4.h"
#include "core/string/VKString.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/igcdb/IGCActor.h"
#include "gamedata/igcdb/IGCEvents.h"
#include "gamedata/igcdb/IGCTypes.h"

class IGCCameraController;

// One dialogue tag: its text and the text that replaces it (100 bytes each).
struct tSwitchableTags {
    char tag[100];
    char replacement[100];
};

class IGCDB {
public:
    static constexpr int kMaxCameras = 128;
    static constexpr int kMaxSplines = 8;
    static constexpr int kMaxLocators = 16;
    static constexpr int kMaxActors = 8;
    static constexpr int kMaxEvents = 128;
    static constexpr int kMaxEmitters = 2;
    static constexpr int kDialogueTags = 7;
    // Includes nest at most this deep; deeper include elements are ignored.
    static constexpr int kMaxIncludeDepth = 4;

    explicit IGCDB(eCutScenesType type);
    ~IGCDB();
    IGCDB(const IGCDB&) = delete;
    IGCDB& operator=(const IGCDB&) = delete;

    void setSongName(const cVKString& name);
    void IncludeFile(float triggerTime, const cVKString& folder, int numFiles);

    void AddCamera(const IGCCamera& camera);
    // The database takes the curve; a refused spline's curve is freed.
    void AddSpline(IGCSpline spline);
    void AddCharacterLocator(int id, const t4Vector& position, float rotation);
    int AddActor(const tBECustomCharacterData& character, int locatorId, eIGCCharacter actorId);
    void AddEndEvent(float time);
    void SetLogoEvent(float trigger, float end, const cVKString& name);
    int AddCameraCutEvent(float trigger, int cameraId);
    int AddSplineEvent(float trigger, int positionId, int lookAtId);
    int AddAnimateActorEvent(float trigger, float offset, int actorId, int animIndex,
                             tIGCAnimGender gender);
    void AddMusicEvent(float trigger, const cVKString& name);
    void AddAudioEvent(float trigger, float offset, float end, int id, const cVKString& className);
    void AddDialogueEvent(float trigger, const cVKString& key, int actor, int tone,
                          int reactionSound, float speechLength);
    int AddEmitter(int id, const t4Vector& position);
    int AddVFXEvent(float start, float end, int emitterId);

    int getCharacterLocatorIndex(int id) const;

    // The folder of an include as a path under the script's root, or false
    // when the folder text could leave the cutscene folders.
    bool BuildIncludePath(const cVKString& folder, int numFiles, cVKString& path) const;

    eCutScenesType mType;
    bool mClockRunning = true;
    float mClock = 0.0f;
    float mWaitTime = 0.0f;
    IGCCameraController* mCameraController = nullptr;
    bool mLogoShown = false;
    float mIncludeOffset = 0.0f;
    bool mIncluding = false;
    int32_t mIncludeDepth = 0;

    int32_t mCameraCount = 0;
    IGCCamera mCameras[kMaxCameras];
    int32_t mSplineCount = 0;
    IGCSpline mSplines[kMaxSplines];
    int32_t mLocatorCount = 0;
    CharacterLocator mLocators[kMaxLocators];
    int32_t mActorCount = 0;
    cIGCActor* mActors[kMaxActors];

    int32_t mAudioEventCount = 0;
    int32_t mNextAudioEvent = 0;
    cIGCAudioEvent* mAudioEvents[kMaxEvents];
    int32_t mPlayingAudio[kMaxEvents];
    int32_t mPlayingAudioCount = 0;
    int32_t mMusicEventCount = 0;
    int32_t mNextMusicEvent = 0;
    cIGCMusicEvent* mMusicEvents[kMaxEvents];
    int32_t mCameraCutEventCount = 0;
    int32_t mNextCameraCutEvent = 0;
    cIGCCameraCutEvent* mCameraCutEvents[kMaxEvents];
    int32_t mSplineEventCount = 0;
    int32_t mNextSplineEvent = 0;
    cIGCSplineEvent* mSplineEvents[kMaxEvents];
    int32_t mAnimateActorEventCount = 0;
    int32_t mNextAnimateActorEvent = 0;
    cIGCAnimateActorEvent* mAnimateActorEvents[kMaxEvents];
    int32_t mDialogueEventCount = 0;
    int32_t mNextDialogueEvent = 0;
    cIGCDialogueEvent* mDialogueEvents[kMaxEvents];

    cIGCEndEvent* mEndEvent = nullptr;
    bool mDone = false;
    cVKString mSongName;
    cIGCStarShowLogoEvent* mLogoEvent = nullptr;
    cIGCParticles* mEmitters[kMaxEmitters];
    int32_t mEmitterCount = 0;
    cIGCVFXEvent* mVFXEvents[kMaxEvents];
    int32_t mVFXEventCount = 0;
    tSwitchableTags mDialogueTags[kDialogueTags];
    float mLateEventTolerance = 0.1f;
    int32_t mSkipButton = 8;

private:
    // Reads one script file into this database.
    void ReadScript(const char* path);
    float Timed(float trigger) const { return mIncluding ? trigger + mIncludeOffset : trigger; }
};
