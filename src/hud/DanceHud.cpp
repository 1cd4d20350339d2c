/*
 * Drives the cues one dancer sees during a song: move icons, the metronome ball, the trainer's
 * state and the sabotage windows. Each update() polls the move query and reads the bus messages,
 * then runs its steps in a fixed order. updateCurrent() comes first because it advances
 * mNextIconEvent and clears the countdown flags that updateUpcoming() and the spin step then read.
 * The icon steps share the icon slots, and mGroovyIconShown, mSpinShown and mCountdownPending
 * record which cue is up. Much of the logic counts beats, so it acts only in updates where beat()
 * finds a message.
 */
#include "hud/DanceHud.h"

#include <cmath>

#include "core/message/MsgBus.h"
#include "core/message/SabotageType.h"
#include "dance/moves/MoveQuery.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_draw.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"

namespace {

using Type = MoveIconManager::eMoveIconType;
using Priority = MoveIconManager::eMoveIconPriority;
constexpr Type kUpcoming = MoveIconManager::kMoveIconUpcoming;
constexpr Type kSpecial = MoveIconManager::kMoveIconSpecial;
constexpr Priority kP0 = MoveIconManager::kMoveIconPriority0;
constexpr Priority kP1 = MoveIconManager::kMoveIconPriority1;
constexpr Priority kP2 = MoveIconManager::kMoveIconPriority2;

// The flourish icon stays at least this long (move time, ms).
constexpr int32_t kSpinMinimumMs = 120;
// A countdown to a groovy move starts this many beats ahead.
constexpr float kCountdownBeats = 4.0f;
// No countdown ticks during the song's opening.
constexpr float kFirstTickTime = 6.32f;
// A charge that moves less than this per beat counts as stuck.
constexpr float kStuckCharge = 0.1f;
// Tested against GameType() in update(); without this bit the edition indicators are not run.
constexpr uint32_t kEditionBit = 64;
constexpr int32_t kAuditionEventType = 9;

// Indexed by the kind worked out in updateEditionIndicators(). Entry 0 is null because kind 0
// means no hint, so test the kind before building a string from it.
const char* const kEditionHintNames[4] = {nullptr, "GroovyEditor", "DisplaceEditor", "BuildUp"};

using huddance::FirstMsg;
using huddance::ForEachMsg;

}  // namespace

// The next icon event is fetched here so that the first updateCurrent() has something to compare
// with and does not take the song's first event for one just passed. mQuery may be null; the
// helpers below then return neutral values.
DanceHud::DanceHud(eDancer dancer, bool audition)
    : mDancer(dancer),
      mAudition(audition),
      mHudMan(cHUDMan::HUDMan),
      mQuery(HudDance().GetMoveQuery(dancer)),
      mIcons(dancer) {
    mNextIconEvent = getNextIconEvent();
    forceMetronomeVisible();
    iHudGame& game = HudGame();
    const float lastBeatMs = game.BeatNumberToMs(game.GetNumBeats() - 1);
    // Whole seconds: the cues end at the start of the last beat's second.
    const float seconds = lastBeatMs / 1000.0f;
    // Casting a float outside the int range is undefined, hence the check. 187.9 seconds gives
    // 187, a huge positive value gives INT32_MAX, and NaN or a huge negative value gives 0 because
    // neither compares greater than 0.
    mEndTime = std::isfinite(seconds) && std::fabs(seconds) < 2.0e9f
                   ? static_cast<int32_t>(seconds)
                   : (seconds > 0.0f ? INT32_MAX : 0);
}

// The three overloads build icon names from a prefix and the move's own number. The plain
// assignment first drops whatever the caller's string held, so a string can be reused.
void DanceHud::getMoveType(const GroovyMove& move, cVKString& out) {
    out = "Groovy";
    out += move.GetId();
}

void DanceHud::getMoveType(const Sequence& sequence, cVKString& out) {
    out = "Seq";
    out += sequence.GetLevel();
}

void DanceHud::getMoveType(const DisplacementMove& move, cVKString& out) {
    out = "Displace";
    out += static_cast<int>(move.GetMove());
}

// Differs from getOngoingIconEvent() just in the flag handed to the shared search. A null mQuery
// is passed on as it is.
MoveTimeline::Iterator DanceHud::getNextIconEvent() const {
    return huddance::FindIconEvent(mQuery, true);
}

MoveTimeline::Iterator DanceHud::getOngoingIconEvent() const {
    return huddance::FindIconEvent(mQuery, false);
}

// Translates the query's status into the ball's own numbering. A status without a case, such as
// the kGroovyNoTarget that groovyStatus() gives without a query, passes through unchanged;
// updateMetronome() asks only while a target groovy is valid.
int32_t DanceHud::getGroovyFeedbackBallType() const {
    const int32_t status = groovyStatus();
    switch (status) {
        case MoveQuery::kGroovyGood:
            return cHUDElement_Metronome::kBallGood;
        case MoveQuery::kGroovyTooSlow:
            return cHUDElement_Metronome::kBallTooSlow;
        case MoveQuery::kGroovyTooFast:
            return cHUDElement_Metronome::kBallTooFast;
        case MoveQuery::kGroovyFarOff:
            return cHUDElement_Metronome::kBallWayOff;
        case MoveQuery::kGroovyWrong:
            return cHUDElement_Metronome::kBallWrongGroovy;
        case MoveQuery::kGroovyNone:
            return cHUDElement_Metronome::kBallNoGroovy;
        default:
            return status;
    }
}

// Raises together the three flags that a sequence trigger, a possible flourish and a player move
// lower one by one. After a combo this is how mComboFlag comes back, on completion or on a failed
// charge.
void DanceHud::forceMetronomeVisible() {
    mComboFlag = true;
    mFlourishFlag = true;
    mMoveFlag = true;
}

bool DanceHud::isMetronomeSabotaged() const {
    const float t = HudGame().GetSongTime();
    return mItchingPowder && mItchingPowderStart < t && t < mItchingPowderEnd;
}

void DanceHud::playOutro(eHUDElementID id) const {
    if (cHUDElement* live = element(id)) {
        live->ProcessMsg(HUDMSG_OUTRO, tUniVar32(1), tUniVar32(0));
    }
}

// Each change of mode goes through here so that beats counted for one mode cannot trigger the
// next. It also withdraws a trainer that is currently wanted. The charge amounts are left as they
// are.
void DanceHud::resetTrainer(TrainerMode mode) {
    mTrainerMode = mode;
    mTrainerWanted = false;
    mTrainerBeatCount = 0;
    mTrainerShownCount = 0;
    mTrainerHold = 0;
}

// A new sabotage replaces the window of a running one instead of extending it. The message is read
// without a check, so it must not be null.
void DanceHud::enableItchingPowderSabotage(const SabotageMsg* message) {
    disableItchingPowderSabotage();
    mItchingPowder = true;
    mItchingPowderStart = message->mStart;
    mItchingPowderEnd = message->mEnd;
}

void DanceHud::enablePhotoFlashSabotage(const SabotageMsg* message) {
    disablePhotoFlashSabotage();
    mPhotoFlash = true;
    mPhotoFlashStart = message->mStart;
    mPhotoFlashEnd = message->mEnd;
}

// Null in an update without a beat message. Callers use that as their once-per-beat gate, so
// counters behind it count beats and not updates.
const sBeatMsg* DanceHud::beat() const {
    return FirstMsg<sBeatMsg>();
}

GroovyMove DanceHud::targetGroovy() const {
    return mQuery != nullptr ? mQuery->GetOngoingTargetGroovy() : GroovyMove();
}

int32_t DanceHud::groovyStatus() const {
    return mQuery != nullptr ? mQuery->GetGroovyStatus() : MoveQuery::kGroovyNoTarget;
}

int32_t DanceHud::now() const {
    return mQuery != nullptr ? mQuery->m_playerIt.GetTime() : 0;
}

void DanceHud::createIcon(Type type, Priority priority, const cVKString& name, bool lights,
                          float start, float duration) {
    mIcons.createMoveIcon(type, priority, name, lights, start, duration);
}

void DanceHud::removeIcon(Type type, Priority priority) {
    mIcons.purgeMoveIcon(type, priority);
}

// Puts the reminder back after another cue has ended. Setting mGroovyIconShown matters as much as
// the icon: it makes updateCurrent() count right beats towards removing it again. Without a valid
// target nothing changes.
void DanceHud::showTargetGroovyIcon() {
    const GroovyMove groovy = targetGroovy();
    if (!groovy.IsValid()) {
        return;
    }
    cVKString name;
    getMoveType(groovy, name);
    createIcon(kUpcoming, kP2, name, true);
    mGroovyIconShown = true;
}

// mDancer indexes mPlayerHUD, so any value but 0 or 1 is turned away first. Null therefore covers
// a missing manager, a missing list and an element that is not on screen.
cHUDElement* DanceHud::element(eHUDElementID id) const {
    if (mHudMan == nullptr || (mDancer != 0 && mDancer != 1)) {
        return nullptr;
    }
    const cHUDFXMan* list = mHudMan->mPlayerHUD[mDancer];
    return list != nullptr ? list->GetElement(id) : nullptr;
}

bool DanceHud::hasElement(eHUDElementID id) const {
    return element(id) != nullptr;
}

void DanceHud::update() {
    const float t = HudGame().GetSongTime();
    // Song time is in seconds here, like mEndTime. An audition has no such end. This test comes
    // before the mFinished one, so the removals repeat on later calls, while mFinished keeps the
    // cues off even if song time were to drop back.
    if (!mAudition && t >= static_cast<float>(mEndTime)) {
        removeIcon(kUpcoming, kP0);
        removeIcon(kUpcoming, kP1);
        removeIcon(kUpcoming, kP2);
        removeIcon(kSpecial, kP2);
        if (mHudMan != nullptr) {
            mHudMan->RemoveElement(mDancer, HUD_CURRENTMOVEICON);
            mHudMan->RemoveElement(mDancer, HUD_UPCOMINGMOVEICON);
            mHudMan->RemoveElement(mDancer, HUD_SPECIALMOVEICON);
        }
        mFinished = true;
    }
    if (mFinished) {
        return;
    }
    updateCurrent();
    updateUpcoming();
    // An improvised dance gets neither flourish nor displacement icons. A null query still lets
    // both steps run; the displacement step then returns before it needs the query.
    if (mQuery == nullptr || !mQuery->m_improvised) {
        updateSpinIcon();
        updateDisplacementIcon();
    }
    updateMetronome();
    updateTrainer();
    checkForSabotages();
    if ((HudGame().GameType() & kEditionBit) != 0) {
        updateEditionIndicators();
    }
    // Runs last so that the icon manager sees the icons created and purged by the steps above in
    // the same update.
    mIcons.update();
}

void DanceHud::updateCurrent() {
    if (const TrainerDemoMsg* demo = FirstMsg<TrainerDemoMsg>()) {
        mDemoHideTrainer = demo->mHide != 0;
        mDemoForceTrainer = demo->mShow != 0;
        mDemoTrainerMode = demo->mMode;
        // The reset happens once, when the message arrives. The demo flags themselves persist
        // until the next demo message, and the blocks below apply them again in each update.
        if (mDemoForceTrainer) {
            resetTrainer(static_cast<TrainerMode>(mDemoTrainerMode));
        }
    }
    if (const MoveIconDemoMsg* demo = FirstMsg<MoveIconDemoMsg>()) {
        mDemoHideGroovyIcon = demo->mHide != 0;
        mDemoShowGroovyIcon = demo->mShow != 0;
        mDemoGroovy = GroovyMove::FromRaw(demo->mSelection);
        mDemoFlourishIcon = demo->mFirstIcon != 0;
        mDemoNoMetronome = demo->mSecondIcon != 0;
    }
    if (mDemoHideTrainer) {
        mTrainerWanted = false;
        mTrainerBeatCount = 0;
    }
    // Renewing the hold in each update outlasts the beat countdown in updateTrainer(): a right
    // beat takes 2 down to 1, and the next update restores 2. Coming after the hide block, a
    // forced trainer wins when both flags are set.
    if (mDemoForceTrainer) {
        mTrainerWanted = true;
        mTrainerHold = 2;
    }
    // Besides removing the icon, this holds mBadBeats at 0. An update adds at most one wrong beat,
    // so the count cannot reach the 2 that would bring the reminder back. The show block below
    // does the same with mGoodBeats to keep the icon up.
    if (mDemoHideGroovyIcon) {
        if (mGroovyIconShown) {
            mGoodBeats = 0;
            mBadBeats = 0;
            mGroovyIconShown = false;
            removeIcon(kUpcoming, kP2);
        } else {
            mBadBeats = 0;
        }
    }
    if (mDemoShowGroovyIcon) {
        if (!mGroovyIconShown) {
            mGoodBeats = 0;
            mBadBeats = 0;
            mGroovyIconShown = true;
            cVKString name;
            getMoveType(mDemoGroovy, name);
            createIcon(kUpcoming, kP2, name, true);
        } else {
            mGoodBeats = 0;
        }
    }

    // The groovy reminder: back after two wrong beats, gone after two right
    // ones. A groovy off the tempo is the right move.
    const GroovyMove target = targetGroovy();
    // While the flourish icon is up, the reminder's counting pauses and keeps its state.
    if (target.IsValid() && !mSpinShown) {
        const int32_t status = groovyStatus();
        // The flag gathers a whole beat: it is set to true at each counted beat, and one bad
        // update before the next beat is enough to clear it. A flourish in progress counts as
        // wrong. Too slow, too fast and far off leave it set.
        if (mFlourishInProgress || status == MoveQuery::kGroovyNone ||
            status == MoveQuery::kGroovyWrong) {
            mGroovyRightThisBeat = false;
        }
        // During a countdown the slot shows the coming move, so the counts stand still. Otherwise,
        // with the icon up, a right beat, a wrong one and two right ones take mGoodBeats through
        // 1, 0, 1 and 2, and the icon goes at the last.
        if (!mCountdownPending && beat() != nullptr) {
            if (mGroovyIconShown) {
                if (mGroovyRightThisBeat) {
                    if (++mGoodBeats >= 2) {
                        mGoodBeats = 0;
                        mBadBeats = 0;
                        mGroovyIconShown = false;
                        removeIcon(kUpcoming, kP2);
                    }
                } else {
                    mGoodBeats = 0;
                }
            } else if (mGroovyRightThisBeat) {
                mBadBeats = 0;
            } else if (++mBadBeats >= 2) {
                mGoodBeats = 0;
                mBadBeats = 0;
                mGroovyIconShown = true;
                cVKString name;
                getMoveType(target, name);
                createIcon(kUpcoming, kP2, name, true);
            }
            mGroovyRightThisBeat = true;
        }
    }

    // Icon events: the target timeline passed a groovy, a trigger or a
    // sequence begin.
    const MoveTimeline::Iterator next = getNextIconEvent();
    // Events are told apart by time alone. A different time means that the stored event has been
    // passed, and the copy taken below tells which kind it was.
    if (next.GetTime() != mNextIconEvent.GetTime()) {
        const MoveTimeline::Iterator previous = mNextIconEvent;
        bool passed = false;
        if (next.IsValid()) {
            mNextIconEvent = next;
            mNoMoreIconEvents = false;
            passed = true;
        } else if (!mNoMoreIconEvents) {
            // After the last event mNextIconEvent keeps its old value, so the times go on
            // differing in later updates. This flag makes the last event count as passed just
            // once.
            mNoMoreIconEvents = true;
            passed = true;
        }
        if (passed) {
            mCountdownPending = false;
            if (previous.AtSequenceTrigger()) {
                // The ball hides during the combo.
                mComboFlag = false;
                // The combo clears the reminder and flourish slots. The build-up icon uses the
                // slot of priority 0, where the end of this dancer's charge removes it; a sequence
                // with a short lead-in gets none.
                removeIcon(kUpcoming, kP2);
                removeIcon(kUpcoming, kP1);
                if (!previous.GetSequence().m_shortLeadIn) {
                    createIcon(kUpcoming, kP0, cVKString("BuildUp"));
                }
            } else if (previous.AtGroovy()) {
                // A new groovy starts with clean counts, so beats danced to the old one do not
                // weigh on it. The resync restarts the ball's two-beat cycle on the next beat, and
                // clearing mCountdownAnnounced lets updateUpcoming() announce the groovy after
                // this one.
                mGoodBeats = 0;
                mBadBeats = 0;
                mGroovyRightThisBeat = true;
                mMetronomeResync = true;
                // The countdown icon stays on as the reminder.
                mGroovyIconShown = true;
                mCountdownAnnounced = false;
                HudDance().PlayCueSound(mDancer, kGroovyCueSound);
            }
        }
    }

    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        // Messages with mEnded at 0 report a charge still under way and must not remove any icons.
        if (msg.mEnded == 0) {
            return;
        }
        if (msg.mDancer == mDancer) {
            removeIcon(kUpcoming, kP0);
            removeIcon(kUpcoming, kP1);
            removeIcon(kUpcoming, kP2);
        }
        // Whichever dancer the message names.
        if (msg.mSuccess == 0 && !mCountdownPending) {
            // A failed combo leaves the dancer with the target groovy, so its reminder returns,
            // unless a countdown is pending for the next move.
            showTargetGroovyIcon();
        }
    });
}

void DanceHud::updateUpcoming() {
    const sBeatMsg* onBeat = beat();
    if (onBeat == nullptr || !mNextIconEvent.AtGroovy()) {
        return;
    }
    // The subtraction is unsigned. An event at 10000 ms and a beat at 8000 ms give a lead of 2000,
    // but an event at 7900 ms wraps to about 4.29 billion, far above four beats, so an event
    // already behind the beat starts no countdown.
    const uint32_t beatTime = static_cast<uint32_t>(onBeat->mSongTimeMs);
    const float lead =
        static_cast<float>(static_cast<uint32_t>(mNextIconEvent.GetTime()) - beatTime);
    const float beatLength = static_cast<float>(onBeat->mBeatLengthMs);
    // With a lead of 2000 ms and beats of 500 ms the quotient is exactly 4, which is enough to
    // start. The length test guards the division, and the flag limits this to one announcement per
    // groovy.
    if (!mCountdownAnnounced && beatLength > 0.0f && lead / beatLength <= kCountdownBeats) {
        cVKString name;
        getMoveType(mNextIconEvent.GetGroovy(), name);
        createIcon(kUpcoming, kP2, name, true, static_cast<float>(beatTime), lead);
        // The two flags end differently. mCountdownPending holds back the reminder until any icon
        // event is passed; mCountdownAnnounced keeps the ticks going and blocks a second
        // announcement until a groovy is passed.
        mCountdownAnnounced = true;
        mCountdownPending = true;
    }
    if (mCountdownAnnounced && HudGame().GetSongTime() > kFirstTickTime) {
        HudDance().PlayCueSound(mDancer, kCountdownTickSound);
    }
}

void DanceHud::updateSpinIcon() {
    const int32_t time = now();
    // An ending icon is closed here, ahead of the messages, once its minimum time is over. Shown
    // at 5000 ms and marked as ending at 5040 ms, it goes in the first update at or after 5120 ms,
    // and the groovy reminder may then return.
    if (mSpinEnding && time >= mSpinEndTime) {
        removeIcon(kUpcoming, kP1);
        mSpinShown = false;
        mSpinEnding = false;
        mSpinEndTime = -1;
        if (!mCountdownPending) {
            showTargetGroovyIcon();
        }
    }
    const cVKString flourish("Flourish");
    ForEachMsg<FlourishTriggerStartMsg>([&](const FlourishTriggerStartMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        mFlourishInProgress = true;
        // The flourish can start before a status message has shown the icon. It is then created
        // here, with the same minimum time, so that the dancer still sees it.
        if (!mSpinShown) {
            createIcon(kUpcoming, kP1, flourish, false, static_cast<float>(time), 0.0f);
            mSpinShown = true;
            mSpinEndTime = time + kSpinMinimumMs;
            resetTrainer(kTrainerFlourish);
        }
    });
    ForEachMsg<FlourishTriggerCompleteMsg>([this](const FlourishTriggerCompleteMsg& msg) {
        if (msg.mDancer == mDancer) {
            mFlourishInProgress = false;
        }
    });
    const sBeatMsg* onBeat = beat();
    if (onBeat == nullptr) {
        return;
    }
    const float beatTime = static_cast<float>(static_cast<uint32_t>(onBeat->mSongTimeMs));
    // The early return keeps status messages from ending a demo icon. The trainer switches to
    // flourish unless the demo forces another trainer mode, which must not be overridden.
    if (mDemoFlourishIcon) {
        if (!mSpinShown) {
            createIcon(kUpcoming, kP1, flourish, false, beatTime);
            mSpinShown = true;
            if (!(mDemoForceTrainer && mDemoTrainerMode != kTrainerFlourish)) {
                resetTrainer(kTrainerFlourish);
            }
        }
        return;
    }
    ForEachMsg<FlourishStatusMsg>([&](const FlourishStatusMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        if (msg.mCanTrigger != 0 && !mSpinShown) {
            createIcon(kUpcoming, kP1, flourish, false, beatTime);
            mSpinShown = true;
            mSpinEndTime = time + kSpinMinimumMs;
            resetTrainer(kTrainerFlourish);
        } else if (msg.mCanTrigger == 0 && mSpinShown) {
            // Only marks the icon; the check at the top of this method removes it in a later
            // update, so the minimum time holds even if the chance passes at once.
            mSpinEnding = true;
        }
    });
}

void DanceHud::updateDisplacementIcon() {
    ForEachMsg<SequenceCompleteMsg>([this](const SequenceCompleteMsg& msg) {
        if (msg.mDancer == mDancer) {
            mComboJustCompleted = true;
        }
    });
    // Completion is remembered until a target groovy exists, because the two need not fall in the
    // same update. mCharging stays set meanwhile and keeps the displacement hints off.
    if (mComboJustCompleted && targetGroovy().IsValid()) {
        mComboJustCompleted = false;
        mCharging = false;
        resetTrainer(kTrainerGroovy);
    }
    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        if (msg.mEnded != 0 && msg.mSuccess == 0) {
            mCharging = false;
            mComboJustCompleted = false;
            if (!(mDemoForceTrainer && mDemoTrainerMode != kTrainerGroovy)) {
                resetTrainer(kTrainerGroovy);
            }
        } else if (msg.mEnded == 0 && !mCharging) {
            // Forgetting the shown displacement along with its icon matters: otherwise the
            // comparison further down would find the same move after the charge and not draw it
            // again.
            removeIcon(kSpecial, kP2);
            mShownDisplacement = DisplacementMove();
            mCharging = true;
        }
    });
    // A charge suppresses displacement hints, except in events of the audition type.
    if (mCharging && HudDance().CurrentEventType() != kAuditionEventType) {
        return;
    }
    if (mQuery == nullptr) {
        return;
    }
    const t2Vector zero(0.0f, 0.0f);
    if (const sBeatMsg* onBeat = beat()) {
        const float beatTime = static_cast<float>(static_cast<uint32_t>(onBeat->mSongTimeMs));
        const bool ok = mQuery->IsInOkPosition(zero);
        const bool onTarget = mQuery->IsInTargetPosition(zero);
        if (!ok && !onTarget) {
            const DisplacementMove m =
                DisplacementMove::GetMoveForOffset(HudDance().OffsetToTarget(mDancer));
            // The icon is made anew only when the needed move changes, not on each beat. The added
            // "b" gives this correcting icon a different name from the ready icon for the same
            // move.
            if (!(m == mShownDisplacement)) {
                cVKString name;
                getMoveType(m, name);
                name += "b";
                createIcon(kSpecial, kP2, name, false, beatTime);
                mShownDisplacement = m;
            }
        }
        const MoveTimeline::Iterator ready = mQuery->GetNextReadyDisplacement();
        if (ready.IsValid()) {
            const bool same =
                mReadyDisplacement.IsValid() && mReadyDisplacement.GetTime() == ready.GetTime();
            // The ready icon appears once per displacement, recognised by its time, and only for a
            // dancer who is in place. It runs until the move is due: ready at 9000 ms with a beat
            // at 8000 ms gives 1000 ms.
            if (ok && onTarget && !same) {
                mReadyDisplacement = ready;
                cVKString name;
                getMoveType(ready.GetDisplacement(), name);
                createIcon(kSpecial, kP2, name, false, beatTime,
                           static_cast<float>(ready.GetTime()) - beatTime);
            }
        } else if (mReadyDisplacement.IsValid() && onTarget) {
            removeIcon(kSpecial, kP2);
            mReadyDisplacement = MoveTimeline::Iterator();
            mShownDisplacement = DisplacementMove();
        }
        if (mShownDisplacement.IsValid() && mQuery->IsInOkPosition(zero)) {
            removeIcon(kSpecial, kP2);
            mShownDisplacement = DisplacementMove();
        }
    }
    // Not tied to the beat, so the ready icon goes as soon as the dancer moves while in an
    // acceptable position.
    ForEachMsg<PlayerMoveMsg>([&](const PlayerMoveMsg& msg) {
        if (msg.mDancer == mDancer && mReadyDisplacement.IsValid() &&
            mQuery->IsInOkPosition(zero)) {
            removeIcon(kSpecial, kP2);
            mReadyDisplacement = MoveTimeline::Iterator();
            mShownDisplacement = DisplacementMove();
        }
    });
}

void DanceHud::updateMetronome() {
    const GroovyMove groovy = targetGroovy();
    // Messages that hide the ball are read before those that bring it back. If a move both starts
    // and ends within one update, the ball therefore stays visible.
    ForEachMsg<PlayerMoveMsg>([this](const PlayerMoveMsg& msg) {
        if (msg.mDancer == mDancer) {
            mMoveFlag = false;
        }
    });
    ForEachMsg<FlourishStatusMsg>([this](const FlourishStatusMsg& msg) {
        if (msg.mDancer == mDancer && msg.mCanTrigger != 0) {
            mFlourishFlag = false;
        }
    });
    ForEachMsg<PlayerEndMoveMsg>([this](const PlayerEndMoveMsg& msg) {
        if (msg.mDancer == mDancer) {
            mMoveFlag = true;
        }
    });
    ForEachMsg<FlourishTriggerCompleteMsg>([this](const FlourishTriggerCompleteMsg& msg) {
        if (msg.mDancer == mDancer) {
            mFlourishFlag = true;
        }
    });
    ForEachMsg<FlourishTriggerMissMsg>([this](const FlourishTriggerMissMsg& msg) {
        if (msg.mDancer == mDancer) {
            mFlourishFlag = true;
        }
    });
    ForEachMsg<SequenceCompleteMsg>([this](const SequenceCompleteMsg& msg) {
        if (msg.mDancer == mDancer) {
            forceMetronomeVisible();
        }
    });
    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        if (msg.mDancer == mDancer && msg.mEnded != 0 && msg.mSuccess == 0) {
            forceMetronomeVisible();
        }
    });

    if (const sBeatMsg* onBeat = beat()) {
        // The resync flag is cleared only once the element has been sent, so beats without a
        // target groovy keep the counter at 0. After that, counts 0 and 2 send the element and
        // count 1 does not.
        mBeatCounter = mMetronomeResync ? 0 : mBeatCounter + 1;
        // The ball's cycle is two beats: it is re-sent on every other beat.
        if (groovy.IsValid() && mBeatCounter % 2 == 0 && !mDemoNoMetronome) {
            if (mHudMan != nullptr) {
                mHudMan->DisplayElement(mDancer, HUD_METRONOME,
                                        tUniVar32(static_cast<int32_t>(groovy.GetMetronomeType())),
                                        tUniVar32(onBeat->mBeatLengthMs));
            }
            mMetronomeResync = false;
        }
    }
    // The cast is unchecked and relies on this id holding a metronome element. The ball's type is
    // written in each update, not just on beats, so it follows the dancer's status between beats;
    // without a target the element is told to leave.
    if (auto* ball = static_cast<cHUDElement_Metronome*>(element(HUD_METRONOME))) {
        if (groovy.IsValid()) {
            ball->mBallType = isMetronomeBallVisible() ? getGroovyFeedbackBallType()
                                                       : cHUDElement_Metronome::kBallHidden;
            ball->mSabotaged = isMetronomeSabotaged() ? 1 : 0;
        } else {
            playOutro(HUD_METRONOME);
        }
    }
}

void DanceHud::updateTrainer() {
    if (mTrainerMode == kTrainerNone && targetGroovy().IsValid()) {
        mTrainerMode = kTrainerGroovy;
    }
    // The trainer depends on the metronome: without it no messages are read and no beats counted,
    // and the state stays as it was.
    if (!hasElement(HUD_METRONOME)) {
        return;
    }
    ForEachMsg<FlourishTriggerStartMsg>([this](const FlourishTriggerStartMsg& msg) {
        if (msg.mDancer == mDancer) {
            resetTrainer(kTrainerNone);
        }
    });
    // A flourish that completes or is missed returns the trainer to the groovy, but must not break
    // off coaching for a charge already under way.
    auto flourishOver = [this](int32_t dancer) {
        if (dancer == mDancer && mTrainerMode != kTrainerCharge) {
            resetTrainer(kTrainerGroovy);
        }
    };
    ForEachMsg<FlourishTriggerCompleteMsg>(
        [&](const FlourishTriggerCompleteMsg& msg) { flourishOver(msg.mDancer); });
    ForEachMsg<FlourishTriggerMissMsg>(
        [&](const FlourishTriggerMissMsg& msg) { flourishOver(msg.mDancer); });
    ForEachMsg<ChargeMsg>([this](const ChargeMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        if (msg.mEnded != 0 && msg.mSuccess == 0) {
            resetTrainer(kTrainerGroovy);
        }
        // With all sections full, such as 4 of 4, there is nothing left to coach, so the trainer
        // goes off even before the charge ends. The amount is stored only by a message that
        // reaches the last branch.
        if (msg.GetNumFullSections() == msg.GetNumChargeableSections() &&
            mTrainerMode != kTrainerNone) {
            resetTrainer(kTrainerNone);
        } else if (msg.mEnded != 0 && msg.mSuccess != 0) {
            resetTrainer(kTrainerNone);
        } else if (msg.mEnded == 0 && mTrainerMode != kTrainerCharge) {
            resetTrainer(kTrainerCharge);
        } else {
            mChargeAmount = msg.GetAmount();
        }
    });

    // This mode keeps the trainer wanted in each update, without waiting for a beat.
    if (mTrainerMode == kTrainerCombo) {
        mTrainerWanted = true;
        mTrainerHold = 4;
        return;
    }
    if (beat() == nullptr) {
        return;
    }
    switch (mTrainerMode) {
        case kTrainerGroovy: {
            const int32_t status = groovyStatus();
            if (status == MoveQuery::kGroovyNone || status == MoveQuery::kGroovyWrong ||
                status == MoveQuery::kGroovyFarOff) {
                // Two wrong beats call the trainer, and right beats in between do not reset that
                // count. Each right beat lowers the hold, so from 4 the trainer leaves on the
                // fourth, unless two more wrong beats renew it. Far off counts as wrong here,
                // unlike for the reminder icon.
                if (++mTrainerBeatCount >= 2) {
                    mTrainerBeatCount = 0;
                    mTrainerHold = 4;
                    mTrainerWanted = true;
                    mTrainerShownCount += 1;
                }
            } else if (status == MoveQuery::kGroovyGood || status == MoveQuery::kGroovyTooFast ||
                       status == MoveQuery::kGroovyTooSlow) {
                if (--mTrainerHold <= 0) {
                    mTrainerHold = 0;
                    mTrainerWanted = false;
                }
            }
            break;
        }
        case kTrainerCharge:
            // Compares with the amount at the previous beat: 0.50 to 0.55 is stuck, 0.50 to 0.75
            // is not. Four stuck beats call the trainer, and two moving beats then use up its hold
            // of 2.
            if (std::fabs(mChargeAmount - mPreviousChargeAmount) <= kStuckCharge) {
                if (++mTrainerBeatCount >= 4 && !mTrainerWanted) {
                    mTrainerBeatCount = 0;
                    mTrainerWanted = true;
                    mTrainerHold = 2;
                }
            } else if (--mTrainerHold <= 0) {
                mTrainerHold = 0;
                mTrainerWanted = false;
            }
            mPreviousChargeAmount = mChargeAmount;
            break;
        case kTrainerFlourish:
            mTrainerBeatCount += 1;
            // The trainer appears on the third beat without a flourish, or on the first when the
            // demo shows the flourish icon. This case has no way to hide it; that takes a
            // resetTrainer() or the demo's hide flag.
            if (mDemoFlourishIcon || (mTrainerBeatCount >= 3 && !mTrainerWanted)) {
                mTrainerBeatCount = 0;
                mTrainerWanted = true;
                mTrainerHold = 4;
            }
            break;
        default:
            break;
    }
}

void DanceHud::checkForSabotages() {
    // Only the window's first sabotage counts, whoever it targets.
    if (const SabotageMsg* sabotage = FirstMsg<SabotageMsg>()) {
        if (sabotage->mKind == kSabotagePhotoFlash) {
            enablePhotoFlashSabotage(sabotage);
        } else if (sabotage->mKind == kSabotageItchingPowder) {
            enableItchingPowderSabotage(sabotage);
        }
    }
    // Expiry is checked after the new sabotage is taken in, so one whose end has already passed
    // starts and ends within this call and still posts its ended message.
    const float t = HudGame().GetSongTime();
    auto postEnded = [this](int32_t kind) {
        if (cMsgBus::ms_instance != nullptr) {
            SabotageEndedMsg ended;
            ended.mKind = kind;
            ended.mDancer = mDancer;
            cMsgBus::ms_instance->WriteMsg(ended);
        }
    };
    if (mItchingPowder && t > mItchingPowderEnd) {
        disableItchingPowderSabotage();
        postEnded(kSabotageItchingPowder);
    }
    if (mPhotoFlash && t > mPhotoFlashEnd) {
        disablePhotoFlashSabotage();
        postEnded(kSabotagePhotoFlash);
    }
}

void DanceHud::updateEditionIndicators() {
    ForEachMsg<DanceMetersMsg>([this](const DanceMetersMsg& msg) {
        if (msg.mDancer != mDancer) {
            return;
        }
        // The order of the tests sets the priority: with both the sequence and the groovy meter at
        // 2, kind is 3 and the hint is "BuildUp". With no meter at 2 it stays 0, meaning no hint.
        int32_t kind = 0;
        if (msg.mSequenceMeter == 2) {
            kind = 3;
        } else if (msg.mGroovyMeter == 2) {
            kind = 1;
        } else if (msg.mDisplacementMeter == 2) {
            kind = 2;
        }
        // An unchanged hint returns early, so its icon is not created again with each meter
        // message.
        if (kind == mEditionHint) {
            return;
        }
        // The slot is purged only if a hint was up, because the flourish icon uses the same type
        // and priority.
        if (mEditionHint != 0) {
            removeIcon(kUpcoming, kP1);
        }
        if (kind != 0) {
            createIcon(kUpcoming, kP1, cVKString(kEditionHintNames[kind]));
        }
        mEditionHint = kind;
    });
}
