#pragma once

// The per-dancer brain of the dance cues. Each game update it reads the
// dancer's move query and the messages of the bus's read window and decides
// which move icons exist, when the beat ball is re-sent and which ball it
// shows, which trainer the mediator should show, the sabotage windows of
// this dancer and the cue sounds. It draws nothing itself.

#include <cstdint>

#include "core/string/VKString.h"
#include "dance/moves/MoveTimeline.h"
#include "gamedata/itemdb/DanceTypes.h"
#include "hud/HUDElement.h"
#include "hud/MoveIconManager.h"

class cHUDMan;
class MoveQuery;
struct SabotageMsg;
struct sBeatMsg;

class DanceHud {
public:
    enum TrainerMode : int32_t {
        kTrainerGroovy = 0,
        kTrainerCharge = 1,
        kTrainerFlourish = 2,
        kTrainerIdle = 3,
        kTrainerCombo = 4,
        kTrainerNone = 5,
    };
    // Cue sounds: a new groovy move starts; a tick of its countdown.
    static constexpr int32_t kGroovyCueSound = 14;
    static constexpr int32_t kCountdownTickSound = 15;

    DanceHud(eDancer dancer, bool audition);
    DanceHud(const DanceHud&) = delete;
    DanceHud& operator=(const DanceHud&) = delete;

    void update();

    MoveTimeline::Iterator getNextIconEvent() const;
    MoveTimeline::Iterator getOngoingIconEvent() const;
    static void getMoveType(const GroovyMove& move, cVKString& out);
    static void getMoveType(const Sequence& sequence, cVKString& out);
    static void getMoveType(const DisplacementMove& move, cVKString& out);
    int32_t getGroovyFeedbackBallType() const;
    bool isMetronomeBallVisible() const { return mComboFlag && mFlourishFlag && mMoveFlag; }
    void forceMetronomeVisible();
    bool isMetronomeSabotaged() const;
    void playOutro(eHUDElementID id) const;
    void resetTrainer(TrainerMode mode);
    void enableItchingPowderSabotage(const SabotageMsg* message);
    void enablePhotoFlashSabotage(const SabotageMsg* message);
    void disableItchingPowderSabotage() { mItchingPowder = false; }
    void disablePhotoFlashSabotage() { mPhotoFlash = false; }

    eDancer mDancer;
    bool mAudition;
    cHUDMan* mHudMan;
    MoveQuery* mQuery;
    bool mCountdownAnnounced = false;
    bool mMetronomeResync = false;
    bool mComboFlag = false;
    bool mFlourishFlag = false;
    bool mMoveFlag = false;
    bool mNoMoreIconEvents = false;
    bool mSpinShown = false;
    bool mFlourishInProgress = false;
    MoveTimeline::Iterator mNextIconEvent;
    MoveTimeline::Iterator mReadyDisplacement;
    int32_t mBeatCounter = 0;
    DisplacementMove mShownDisplacement;
    float mChargeAmount = 0.0f;
    float mPreviousChargeAmount = 0.0f;
    bool mGroovyIconShown = false;
    bool mCountdownPending = false;
    int32_t mGoodBeats = 0;
    int32_t mBadBeats = 0;
    bool mCharging = false;
    bool mComboJustCompleted = false;
    bool mGroovyRightThisBeat = true;
    int32_t mSpinEndTime = -1;
    bool mSpinEnding = false;
    int32_t mEndTime = -1;
    bool mFinished = false;
    MoveIconManager mIcons;
    int32_t mEditionHint = 0;
    bool mItchingPowder = false;
    float mItchingPowderStart = 0.0f;
    float mItchingPowderEnd = 0.0f;
    bool mPhotoFlash = false;
    float mPhotoFlashStart = 0.0f;
    float mPhotoFlashEnd = 0.0f;
    TrainerMode mTrainerMode = kTrainerNone;
    bool mTrainerWanted = false;
    int16_t mTrainerBeatCount = 0;
    int16_t mTrainerShownCount = 0;
    int16_t mTrainerHold = 0;
    bool mDemoHideTrainer = false;
    bool mDemoForceTrainer = false;
    int32_t mDemoTrainerMode = 0;
    bool mDemoHideGroovyIcon = false;
    bool mDemoShowGroovyIcon = false;
    GroovyMove mDemoGroovy;
    bool mDemoFlourishIcon = false;
    bool mDemoNoMetronome = false;

private:
    void updateCurrent();
    void updateUpcoming();
    void updateSpinIcon();
    void updateDisplacementIcon();
    void updateMetronome();
    void updateTrainer();
    void checkForSabotages();
    void updateEditionIndicators();

    // The first beat of the read window; null on other updates.
    const sBeatMsg* beat() const;
    GroovyMove targetGroovy() const;
    int32_t groovyStatus() const;
    // The query's current time, ms.
    int32_t now() const;
    void createIcon(MoveIconManager::eMoveIconType type,
                    MoveIconManager::eMoveIconPriority priority, const cVKString& name,
                    bool lights = false, float start = 0.0f, float duration = 0.0f);
    void removeIcon(MoveIconManager::eMoveIconType type,
                    MoveIconManager::eMoveIconPriority priority);
    // The upcoming groovy icon of the target groovy in force, if any.
    void showTargetGroovyIcon();
    bool hasElement(eHUDElementID id) const;
    cHUDElement* element(eHUDElementID id) const;
};
