#pragma once

// The timed events of a cutscene. The database creates and owns them; the
// cutscene player fires them from its clock.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/igcdb/IGCTypes.h"

class cIGCActor;
class cIGCParticles;

class cIGCEvent {
public:
    explicit cIGCEvent(float triggerTime) : mTriggerTime(triggerTime) {}
    virtual ~cIGCEvent() = default;
    cIGCEvent(const cIGCEvent&) = delete;
    cIGCEvent& operator=(const cIGCEvent&) = delete;

    virtual void executeEvent() {}

    float mTriggerTime;  // seconds on the cutscene clock
};

class cIGCAudioEvent final : public cIGCEvent {
public:
    cIGCAudioEvent(float trigger, float offset, float end, int id, const cVKString& className)
        : cIGCEvent(trigger), mId(id), mEndTime(end), mOffsetTime(offset), mClassName(className) {}

    int32_t mId;
    float mEndTime;  // 0: not ended by time
    float mOffsetTime;
    void* mSoundInstance = nullptr;  // registry memory block while playing
    cVKString mClassName;
};

class cIGCMusicEvent final : public cIGCEvent {
public:
    cIGCMusicEvent(float trigger, const cVKString& name) : cIGCEvent(trigger), mEventName(name) {}

    cVKString mEventName;
};

class cIGCAnimateActorEvent final : public cIGCEvent {
public:
    cIGCAnimateActorEvent(float trigger, cIGCActor* actor, int32_t animation, float offset,
                          tIGCAnimGender gender)
        : cIGCEvent(trigger),
          mActor(actor),
          mAnimation(animation),
          mOffsetTime(offset),
          mGender(gender) {}

    cIGCActor* mActor;   // null when no actor has the event's id
    int32_t mAnimation;  // logical animation id
    float mOffsetTime;
    tIGCAnimGender mGender;
};

class cIGCDialogueEvent final : public cIGCEvent {
public:
    cIGCDialogueEvent(float trigger, const cVKString& key, int tone, int reactionSound,
                      eIGCCharacter speaker, float speechLength)
        : cIGCEvent(trigger),
          mDialogueId(key),
          mTone(tone),
          mReactionSound(reactionSound),
          mSpeaker(speaker),
          mSpeechLength(speechLength) {}

    const cVKString& getDialogueID() const { return mDialogueId; }

    cVKString mDialogueId;  // localisation key of the line
    int32_t mTone;          // -1: text only
    int32_t mReactionSound;
    eIGCCharacter mSpeaker;
    float mSpeechLength;
};

class cIGCCameraCutEvent final : public cIGCEvent {
public:
    cIGCCameraCutEvent(float trigger, const IGCCamera& camera)
        : cIGCEvent(trigger), mCamera(camera) {}

    IGCCamera mCamera;
};

// The spline copies share the curves the database owns.
class cIGCSplineEvent final : public cIGCEvent {
public:
    cIGCSplineEvent(float trigger, const IGCSpline& position, const IGCSpline& lookAt)
        : cIGCEvent(trigger), mPositionSpline(position), mLookAtSpline(lookAt) {}

    IGCSpline mPositionSpline;
    IGCSpline mLookAtSpline;
};

class cIGCStarShowLogoEvent final : public cIGCEvent {
public:
    cIGCStarShowLogoEvent(float trigger, float end, const cVKString& name)
        : cIGCEvent(trigger), mEndTime(end), mName(name) {}

    const cVKString& getName() const { return mName; }

    float mEndTime;
    cVKString mName;
};

// The trigger time is the start time.
class cIGCVFXEvent final : public cIGCEvent {
public:
    cIGCVFXEvent(float start, float end, cIGCParticles* emitter)
        : cIGCEvent(start), mEmitter(emitter), mEndTime(end) {}

    cIGCParticles* mEmitter;  // null when no emitter has the event's id
    float mEndTime;
};

class cIGCEndEvent final : public cIGCEvent {
public:
    using cIGCEvent::cIGCEvent;
};
