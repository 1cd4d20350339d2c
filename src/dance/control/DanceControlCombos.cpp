// The dance control's combos: the charge before a combo, the combo itself,
// flourishes, and the improvised mode in which the dancer triggers combos of
// its own.

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/control/DanceControl.h"
#include "dance/control/sequence_search.h"
#include "dance/moves/FlourishMove.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/itemdb/ItemDB.h"

using namespace control;

namespace {

// Beats from a combo's begin to its performing animation, the animation's
// length, and the length of its completion.
constexpr int32_t kComboLeadBeats = 2;
constexpr int32_t kComboBeats = 12;
constexpr int32_t kCompletionBeats = 4;

// Finds the beat that timeMs belongs to, steps on by the count and converts back, so the result is
// the time of a beat and not a fixed distance from timeMs. The beat lookup takes an unsigned time,
// so a negative one is raised to 0 first; otherwise it would wrap to a huge value.
int32_t BeatTimeAfter(int32_t timeMs, int32_t beats) {
    const iSongBeats& song = SongBeats();
    const int beat = song.getBeatNumber(static_cast<uint32_t>(std::max(timeMs, 0)));
    return SaturateToInt(song.BeatNumberToMs(beat + beats));
}

}  // namespace

// Runs only while charging and between steps. It starts the charge animation, opens the charger
// through beginCharger, and on later updates feeds it the player's charge amount.
void cDanceControl::updateChargeInput(const InputFrameResults* input) {
    if (m_danceState != kSequenceCharge || m_stepping) {
        return;
    }
    iControlBody& b = body();
    // A flourish still playing keeps the body, so the charge animation waits for a later update.
    // The flag makes it start once per charge; updateChargeFrame clears it when the charge ends.
    if (!m_chargeAnimStarted && !m_flourishInProgress) {
        b.play(kAnimSequenceCharge, false, -1.0f);
        b.setAnimTimescale(1.0f);
        m_chargeAnimStarted = true;
    }
    if (!m_chargeTriggerSeen && input->mChargeTrigger != 0) {
        ensureSvmDisabled();
        m_chargeTriggerSeen = true;
    }
    // The amount reaches the charger only after the trigger has been seen. beginCharger clears
    // that flag, so a trigger seen on the opening update must be seen again on a later one.
    if (m_chargerActive) {
        if (m_chargeTriggerSeen) {
            m_charger.SetCurrentStrength(input->ShortToFloat(input->mChargeAmount, 0.0f, 1.0f));
        }
    } else {
        m_sequencePending = false;
        beginCharger();
    }
}

// Opens the charger for the time between the combo's trigger and its begin. Without a move manager
// m_chargerActive stays false, and updateChargeInput tries again on its next run.
void cDanceControl::beginCharger() {
    MoveMan* mm = moveMan();
    if (mm == nullptr) {
        return;
    }
    const MoveQuery& query = mm->GetQuery();
    // A copy, because the search moves the iterator it is given and the query's own target
    // position must stay where it is.
    MoveTimeline::Iterator begin = query.m_targetIt;
    const bool found = FindSequenceBeginForward(begin);
    const int32_t beginTime = found ? begin.GetTime() : 0;
    const int32_t triggerTime =
        SequenceTriggerTimeBackward(m_improvised ? begin : query.m_targetIt);
    updateNumStarsAvailable();
    Sequence sequence = m_improvisedSequence;
    if (!m_improvised) {
        const MoveTimeline::Iterator it = query.GetCurrentTargetSequenceIterator();
        sequence = it.IsValid() ? it.GetSequence() : Sequence();
    }
    // The combo's level caps both the stars and the skill passed to the charger. With 2 stars
    // available, skill 1 and a level 3 combo they are 2 and 1; with 5 stars and skill 4 both
    // become 3.
    const int level = sequence.GetLevel();
    const bool preCharged = sequence.m_shortLeadIn;
    m_charger.Begin(static_cast<eDancer>(dancer()), kChargerSequence,
                    std::min(m_starsAvailable, level), std::min(body().skillLevel(), level),
                    kChargeNeededForSequence, static_cast<float>(beginTime - triggerTime),
                    m_karaokeSinger || preCharged, sequence.m_chargeTag, preCharged);
    m_chargerActive = true;
    // updateChargeFrame measures elapsed time from here. Left at its old value, the first step
    // would include all the time since the previous charge.
    m_lastChargeTime = static_cast<float>(currentTime());
    m_chargeTriggerSeen = false;
}

// Advances the charger by the time the player's timeline has moved, in milliseconds: from 10000 to
// 10016 is a step of 16. It then looks for the message that ends this dancer's charge and picks
// the next state from it.
void cDanceControl::updateChargeFrame() {
    const float now = static_cast<float>(currentTime());
    m_charger.Update(now - m_lastChargeTime);
    m_lastChargeTime = now;
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr) {
        return;
    }
    for (const ChargeMsg* m = bus->ReadFrameMsg<ChargeMsg>(); m != nullptr;
         m = bus->NextReadFrameMsg(m)) {
        if (m->mDancer != dancer() || m->mEnded == 0) {
            continue;
        }
        m_chargeAnimStarted = false;
        m_chargeTransition = true;
        // A successful charge leads to the combo unless it was for the charge alone; that case and
        // a failed charge both go to the improvised state. The state test keeps a second ending
        // message in the same frame from starting the combo twice.
        if (m->mSuccess != 0 && m->mChargeOnly == 0) {
            if (m_danceState == kSequenceCharge) {
                goToSequenceState(m->GetNumFullSections());
            }
        } else {
            goToImprovState();
        }
    }
}

// Enters the combo and sets up all that goes with it: the timeline entry, the delayed animation,
// the HUD, the reserved cell and the immunity. If the combo state is already set, that setup is
// skipped, so the combo is recorded once.
void cDanceControl::goToSequenceState(int level) {
    leaveStateFor(kSequence);
    if (m_danceState != kSequence) {
        MoveMan* mm = moveMan();
        const auto d = static_cast<eDancer>(dancer());
        Sequence sequence;
        // A level of 0 or more, or improvised mode, looks the combo up by dancer, level and dance
        // style. A negative level in a choreographed song takes the combo at the current place in
        // the timeline instead, or an empty one if there is none.
        if (level > -1 || m_improvised) {
            sequence = Sequence::GetSequence(d, level,
                                             mm != nullptr ? mm->GetDanceStyle() : kDanceStyleNone);
        } else if (mm != nullptr) {
            const MoveTimeline::Iterator it = mm->GetQuery().GetCurrentSequenceIterator();
            sequence = it.IsValid() ? it.GetSequence() : Sequence();
        }
        if (!m_audition && ItemDB::Instance() != nullptr) {
            ItemDB::Instance()->PickRandomSequenceMoveSetIndex(d, sequence.GetId());
        }
        if (mm != nullptr) {
            mm->AddSequenceBegin(sequence);
        }
        // The animation starts later, so the combo is kept until updateSequenceMoves finds that
        // the player's time has reached m_sequenceAnimStart. Entered during beat 40, it starts at
        // the time of beat 42.
        m_pendingSequence = sequence;
        m_sequenceAnimStart = BeatTimeAfter(currentTime(), kComboLeadBeats);
        if (!ControlGame().isReplay()) {
            ControlGame().displayHud(dancer(), kHudComboElements, sequence.GetLevel(),
                                     m_karaokeSinger ? 1 : 0);
        }
        // Holds the dancer's present cell for the length of the combo; updateSequenceMoves frees
        // it when the combo's result arrives.
        if (m_stage != nullptr) {
            m_stage->setDancerReservedPosition(d, m_stage->getDancerCurrentPosition(dancer()));
        }
        if (cMsgBus* bus = DanceStageHost().bus()) {
            SequenceImmunityMsg msg;
            msg.mDancer = dancer();
            msg.mImmune = 1;
            bus->WriteMsg(msg);
        }
    }
    m_danceState = kSequence;
}

// Starts the delayed combo animation, reacts to the scorer's result, then records the swings the
// player makes. The state is tested only at the top, so a change to groovy on the way does not
// stop this update's swings from being recorded.
void cDanceControl::updateSequenceMoves(const InputFrameResults* input) {
    if (m_danceState != kSequence) {
        return;
    }
    iControlBody& b = body();
    MoveMan* mm = moveMan();
    const int32_t now = currentTime();
    // A start time of -1 means no animation is waiting. It is set back to -1 below, so the
    // animation and the cue sound play once per combo.
    if (m_sequenceAnimStart != -1 && now >= m_sequenceAnimStart) {
        b.comboChargeState(1);
        m_pendingSequence.PlayAnimation(&b, kSequenceAnimCombo, static_cast<float>(now),
                                        static_cast<float>(BeatTimeAfter(now, kComboBeats)), -1.0f);
        m_pendingSequence.PlayCueSound(dancer());
        m_pendingSequence = Sequence();
        m_sequenceAnimStart = -1;
    }
    if (cMsgBus* bus = DanceStageHost().bus()) {
        for (const SequenceCompleteMsg* m = bus->ReadFrameMsg<SequenceCompleteMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mDancer != dancer()) {
                continue;
            }
            SequenceAnimType type = kSequenceAnimCompleted;
            // A failure changes the animation as well as the charge state. Results 1 to 3 add a
            // strike to the completed animation, and other results play that animation without
            // one.
            if (m->mResult == SequenceCompleteMsg::kFailed) {
                type = kSequenceAnimFailed;
                b.comboChargeState(3);
            } else if (m->mResult >= 1 && m->mResult <= 3) {
                b.comboStrike();
            }
            // The combo is rebuilt from the message because m_pendingSequence was emptied when the
            // performing animation began.
            const Sequence done =
                Sequence::FromRaw(m->mSequence.mFlag0 != 0, m->mSequence.mFlag1 != 0,
                                  m->mSequence.mId, m->mSequence.mDancer);
            done.PlayAnimation(&b, type, static_cast<float>(now),
                               static_cast<float>(BeatTimeAfter(now, kCompletionBeats)), -1.0f);
            if (m_stage != nullptr) {
                m_stage->freeDancerReservedPosition(static_cast<eDancer>(dancer()));
            }
            m_immunityEnd = BeatTimeAfter(now, kCompletionBeats);
            // Tells updateImprovisedMode to wait for the closing animation before it returns the
            // dancer to the improvised state.
            m_sequenceOutro = true;
            if (m_audition) {
                goToGroovyState();
            }
        }
    }
    if (mm == nullptr) {
        return;
    }
    const MoveQuery& query = mm->GetQuery();
    // A groovy move under way in the choreography ends the combo state. An improvised dancer is
    // exempt and leaves through the outro in updateImprovisedMode.
    if (query.GetOngoingTargetGroovy().IsValid() && !m_improvised) {
        goToGroovyState();
    }
    const MoveTimeline::Iterator seqIt = query.GetCurrentSequenceIterator();
    if (!seqIt.IsValid()) {
        return;
    }
    const Sequence sequence = seqIt.GetSequence();
    const iSongBeats& song = SongBeats();
    const float beatMs =
        song.getBeatLength(song.getBeatNumber(static_cast<uint32_t>(std::max(now, 0))));
    for (int i = 0; i < sequence.GetNumSwings(); ++i) {
        const SwingMove swing = sequence.GetSwing(i);
        // Validity is tested first because the swing's id indexes the input array. A swing that is
        // no longer open is passed over.
        if (!swing.IsValid() || query.GetSwingStatus(seqIt, i) != MoveQuery::kSwingOpen ||
            input->mSwings[swing.GetId()] == 0) {
            continue;
        }
        // A pose is held: it counts only once its beat has passed.
        if (swing.IsPose() &&
            static_cast<float>(now) <= static_cast<float>(query.GetSwingTime(seqIt, i)) + beatMs) {
            // For a pose at 12000 with a beat of 500 ms, input up to and including 12500 is passed
            // over; the first update after that can record it.
            continue;
        }
        mm->AddSwing(swing);
    }
}

// Handles one flourish at a time: it first watches for the end of a running one, and otherwise
// reads the scorer's statuses to begin a new one and to switch the fire and luminaro effects.
void cDanceControl::updateFlourish(const InputFrameResults* input) {
    if (!m_flourishEnabled || m_stepping) {
        return;
    }
    iControlBody& b = body();
    cMsgBus* bus = DanceStageHost().bus();
    // The flourish is over once the body layer shows another kind of animation. The return leaves
    // the next flourish to a later update.
    if (m_flourishInProgress && b.getCurrentAnimCategory(kBodyLayer) != kCategoryFlourish) {
        m_flourishInProgress = false;
        if (bus != nullptr) {
            FlourishTriggerCompleteMsg msg;
            msg.mDancer = dancer();
            bus->WriteMsg(msg);
        }
        return;
    }
    // During a combo charge a flourish may begin only until the charger opens.
    const bool stateAllows = m_danceState == kGroovy || m_danceState == kImprovised ||
                             (m_danceState == kSequenceCharge && !m_chargerActive);
    if (m_flourishInProgress || m_lastBeat || !stateAllows || bus == nullptr) {
        return;
    }
    for (const FlourishStatusMsg* m = bus->ReadFrameMsg<FlourishStatusMsg>(); m != nullptr;
         m = bus->NextReadFrameMsg(m)) {
        if (m->mDancer != dancer()) {
            continue;
        }
        // The scorer writes a status at each step of the timelines, so one
        // frame may hold several: one press begins one flourish.
        if (!m_flourishInProgress && m->mCanTrigger != 0 &&
            (input->mFlourishTrigger != 0 || m_improvised)) {
            beginFlourishTrigger(input, m->mStarLevel);
        }
        const bool onFire = m->mStarLevelIsOne != 0;
        const bool luminaro = m->mStarLevelIsTwoOrMore != 0;
        if (onFire) {
            b.onFireStart();
        } else {
            b.onFireStop(!luminaro, true);
        }
        if (luminaro) {
            b.luminaroStart();
        } else {
            b.luminaroStop(true);
        }
        m_flourished = m->mFlourished != 0;
    }
}

void cDanceControl::beginFlourishTrigger(const InputFrameResults*, int starLevel) {
    MoveMan* mm = moveMan();
    const FlourishMove flourish(kFlourish0, starLevel);
    // With a step close by in the timeline the animation is left out, but the flourish is still
    // recorded and announced below.
    if (mm == nullptr || !mm->GetQuery().GetNextCloseByDisplacement().IsValid()) {
        playBeatFittedAnim(flourish.GetAnimId(), -1.0f);
    }
    m_flourishInProgress = true;
    if (mm != nullptr) {
        mm->AddFlourish(flourish);
    }
    if (cMsgBus* bus = DanceStageHost().bus()) {
        FlourishTriggerStartMsg msg;
        msg.mDancer = dancer();
        bus->WriteMsg(msg);
    }
}

void cDanceControl::updateImprovisedMode(const InputFrameResults* input) {
    if (!m_improvised) {
        return;
    }
    updateNumStarsAvailable();
    // Counts up while the trigger is held and down while it is released, within 0 and 20. From 0
    // it takes 20 held updates to fill; one released update at 12 drops it to 11, so a short slip
    // does not lose the whole hold.
    m_chargeHold = input->mChargeTrigger != 0 ? std::min(m_chargeHold + 1, kChargeHold)
                                              : std::max(m_chargeHold - 1, 0);
    MoveMan* mm = moveMan();
    // A new combo needs a resting dancer in the groovy state, at least one star, a full hold and
    // enough beats left in the song. The triggered flag keeps a hold that goes on from adding a
    // second combo.
    if (!m_stepping && !m_improvisedSequenceTriggered && !m_flourishInProgress &&
        m_danceState == kGroovy && m_starsAvailable > 0 && mm != nullptr &&
        mm->DoesBeatExist(kImprovisedComboBeats) && m_chargeHold == kChargeHold) {
        iControlGame& game = ControlGame();
        const int level = (game.gameType() & kGameTypeEditionBit) != 0
                              ? game.editedChoreographyLevel()
                              : body().skillLevel();
        // Kept in a field because beginCharger reads the improvised combo from here and not from
        // the choreography.
        m_improvisedSequence =
            Sequence::GetSequence(static_cast<eDancer>(dancer()), level, mm->GetDanceStyle());
        mm->AddSequenceTrigger(m_improvisedSequence, 0.0f);
        m_sequencePending = true;
        m_improvisedSequenceTriggered = true;
    }
    // Waits until the closing animation has left the body layer, so the change of state does not
    // cut it short.
    if (m_sequenceOutro && body().getCurrentAnimCategory(kBodyLayer) != kCategorySequence) {
        goToImprovState();
        m_sequenceOutro = false;
    }
    // The done flag stays up through beat count 4 and is dropped at 5 or more; the count then goes
    // back to -1.
    if (m_improvisedSequenceDone && m_beatsAfterImprovisedSequence > 4) {
        m_improvisedSequenceDone = false;
        m_beatsAfterImprovisedSequence = -1;
    }
}
