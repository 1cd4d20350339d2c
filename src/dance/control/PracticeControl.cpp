/*
 * Drives a character through practice. Each update reads the dancer's input record, lets it act on
 * the current state, then walks the choreography's events up to the present, which may change that
 * state. A combo trigger starts a charge, a completely filled charge starts the combo, and the
 * combo's swings are recorded in the player's timeline. Input comes before choreography, so a
 * charge triggered in one update gets its charger from the input of a later one. The scorer's
 * answers return as bus messages.
 */
#include "dance/control/PracticeControl.h"

#include <algorithm>

#include "core/message/MsgBus.h"
#include "dance/control/practice_control_links.h"
#include "dance/control/sequence_search.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "gamedata/itemdb/ItemDB.h"

using namespace control;

cPracticeControl::cPracticeControl() : cControl(kControlPractice) {}

// Gives null when the body has no valid index or no move manager exists for it, so callers must
// test the result. The cast is needed because body() is not const.
MoveMan* cPracticeControl::moveMan() const {
    const int32_t peep = const_cast<cPracticeControl*>(this)->body().peepIndex();
    const auto d = static_cast<eDancer>(peep);
    return peep >= 0 && MoveMan::CanGet(d) ? MoveMan::Get(d) : nullptr;
}

int32_t cPracticeControl::dancer() {
    return body().peepIndex();
}

int32_t cPracticeControl::currentTime() const {
    const MoveMan* mm = moveMan();
    return mm != nullptr ? mm->GetQuery().m_playerIt.GetTime() : 0;
}

float cPracticeControl::songBeatLength() const {
    const MoveMan* mm = moveMan();
    return mm != nullptr ? mm->GetQuery().m_playerIt.GetSongBeatLength() : 0.0f;
}

// Falls back to an empty sequence, which is why beginCharger and the combo's start test IsValid
// before using it.
Sequence cPracticeControl::targetSequence() const {
    const MoveMan* mm = moveMan();
    if (mm == nullptr) {
        return Sequence();
    }
    const MoveTimeline::Iterator it = mm->GetQuery().GetCurrentTargetSequenceIterator();
    return it.IsValid() ? it.GetSequence() : Sequence();
}

// Puts the control into a known start: it reads the mode, places the character on its first cell,
// clears what the last run left and starts the idle.
void cPracticeControl::gainFocus(eControlState) {
    iControlBody& b = body();
    // An invalid cursor makes updateChoreographyState start at the present target position, so
    // events from before the control took over are not acted on.
    m_choreoCursor = MoveTimeline::Iterator();
    const MoveMan* mm = moveMan();
    m_improvised = mm != nullptr && mm->IsImprovised();
    m_danceState = kGroovy;

    m_stage = b.stage();
    m_karaokeSinger = b.brainType() == kBrainSinger;
    if (m_stage != nullptr) {
        m_stageCell = m_stage->getDancerInitialPosition(static_cast<eDancer>(dancer()));
        t4Vector position = m_stage->getWorldPositionFromStagePosition(m_stageCell);
        position.w = 1.0f;
        b.setPosition(position);
    }
    m_targetCell = m_stageCell;

    m_category12 = false;
    m_pendingSequence = Sequence();
    m_sequenceStartTime = -1;
    m_viseme = kNoViseme;

    b.resetDanceState();
    resetFacialExpression();
    resetIdle();
    // The state is already groovy by now; the call is needed for the pad labels it forbids to a
    // local dancer.
    goToGroovyState();

    // Practice has no entrance animation: this tells the character mediator
    // to begin the move managers' updates.
    if (cMsgBus* bus = DanceStageHost().bus()) {
        GameEntryAnimCompleteMsg msg;
        msg.mKind = 1;
        bus->WriteMsg(msg);
    }
}

void cPracticeControl::loseFocus(eControlState) {
    resetAllStates();
    body().resetDanceState();
    // As the dance control does, the charge's loop sound does not outlive
    // the control's part.
    m_charger.EndChargeSfx();
}

// The end of the game is tested first, and when it comes nothing else runs in this update, since
// the exit control has been chosen.
void cPracticeControl::update() {
    if (checkForGameEnd()) {
        return;
    }
    if (cMsgBus* bus = DanceStageHost().bus()) {
        for (const InputFrameResults* m = bus->ReadFrameMsg<InputFrameResults>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (static_cast<int32_t>(m->mDancer) == dancer()) {
                updateDance(m);
                // One input record per update is enough; further ones for this dancer in the same
                // frame are not read.
                break;
            }
        }
    }
    updateChoreographyState();
}

void cPracticeControl::updateDance(const InputFrameResults* input) {
    iControlBody& b = body();
    const bool idleFamily = b.getCurrentAnimCategory(kBodyLayer) == kCategoryIdleFamily;
    // The idle restarts only on the update in which the body enters this category. Without the
    // remembered flag it would restart on every update and never get past its beginning.
    if (idleFamily && !m_category12) {
        resetIdle();
    }
    m_category12 = idleFamily;
    updateImprovisedMode(input);
    updateSequenceMoves(input);
    updatePlayerRotation();
    updateChargeInput(input);
    if (HasFace(b.character())) {
        updateFacialExpression();
    }
}

void cPracticeControl::updateImprovisedMode(const InputFrameResults*) {
    const MoveMan* mm = moveMan();
    if (mm != nullptr && mm->IsTimelineNearlyFull()) {
        PracticeControlLinks().skipCurrentEvent();
    }
}

// Walks the cursor over the events between its last place and the present target position, so that
// several events passed in one update are each acted on in order.
void cPracticeControl::updateChoreographyState() {
    MoveMan* mm = moveMan();
    if (mm == nullptr) {
        return;
    }
    const MoveTimeline::Iterator now = mm->GetQuery().m_targetIt;
    if (!m_choreoCursor.IsValid()) {
        m_choreoCursor = now;
    }
    for (;;) {
        if (m_choreoCursor.AtSequenceTrigger()) {
            goToSequenceChargeState();
        } else if (m_danceState == kSequenceCharge && m_choreoCursor.AtSequenceBegin()) {
            // The combo's begin is the deadline for the charge. The charger is ended but stays
            // marked active, so updateChargeFrame below still runs and can read the result.
            if (m_chargerActive) {
                m_charger.End();
            }
        } else if (m_danceState == kImprovised && m_choreoCursor.AtGroovy()) {
            goToGroovyState();
        }
        if (!m_choreoCursor.MoveToNextEvent(now)) {
            break;
        }
    }
    if (m_danceState == kSequenceCharge && m_chargerActive) {
        updateChargeFrame();
    }
}

// The first call after a trigger opens the charger; the calls after it pass on the charge amount.
// Unlike the dance control, practice does not wait for the trigger input.
void cPracticeControl::updateChargeInput(const InputFrameResults* input) {
    if (m_danceState != kSequenceCharge) {
        return;
    }
    if (m_chargerActive) {
        m_charger.SetCurrentStrength(input->ShortToFloat(input->mChargeAmount, 0.0f, 1.0f));
    } else {
        beginCharger();
    }
}

void cPracticeControl::beginCharger() {
    MoveMan* mm = moveMan();
    const Sequence sequence = targetSequence();
    // Without a combo to charge for there is nothing to fill: no charger
    // (the choreography's next trigger starts over).
    if (mm == nullptr || !sequence.IsValid()) {
        return;
    }
    const MoveQuery& query = mm->GetQuery();
    // The lambda searches with its own copy of the iterator, which leaves the query's position
    // alone. With a trigger at 8000 and a begin at 12000, the charge gets 4000 ms.
    const int32_t beginTime = [&] {
        MoveTimeline::Iterator it = query.m_targetIt;
        return FindSequenceBeginForward(it) ? it.GetTime() : 0;
    }();
    const int32_t triggerTime = SequenceTriggerTimeBackward(query.m_targetIt);
    const int level = sequence.GetLevel();
    // Both limits are the combo's own level, so neither stars nor skill hold back a practice
    // charge.
    m_charger.Begin(static_cast<eDancer>(dancer()), kChargerSequence, level, level,
                    kChargeNeededForSequence, static_cast<float>(beginTime - triggerTime), false,
                    false, false);
    m_chargerActive = true;
    m_lastChargeTime = static_cast<float>(currentTime());
    iControlBody& b = body();
    b.play(b.character() == kTrainerCharacter ? kTrainerChargeAnim : kChargeAnim, false, -1.0f);
    b.setAnimTimescale(1.0f);
}

// Steps the charger by the elapsed timeline time and acts on each ending message for this dancer.
void cPracticeControl::updateChargeFrame() {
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
        if (m->mSuccess == 0) {
            goToImprovState();
            continue;
        }
        // Only a completely filled charge starts the combo; a partial one
        // leaves the control charging until the next trigger.
        const Sequence sequence = targetSequence();
        // A level 3 combo needs exactly 3 full sections; with 2 the state stays as it is.
        if (m_danceState == kSequenceCharge && sequence.IsValid() &&
            m->GetNumFullSections() == sequence.GetLevel()) {
            goToSequenceState(m->GetNumFullSections());
        }
    }
}

// Outside a charge the local dancer's pad must not report the charge or lasso gestures, so both
// labels are forbidden along with the change of state.
void cPracticeControl::goToGroovyState() {
    iControlBody& b = body();
    if (b.brainType() == kBrainLocalDancer) {
        PracticeControlLinks().forbidLabel(m_rider, cNWiiPadDevice::kSvmLabelCharge, true);
        PracticeControlLinks().forbidLabel(m_rider, cNWiiPadDevice::kSvmLabelLasso, true);
    }
    m_danceState = kGroovy;
}

void cPracticeControl::goToSequenceChargeState() {
    if (body().brainType() == kBrainLocalDancer) {
        PracticeControlLinks().forbidLabel(m_rider, cNWiiPadDevice::kSvmLabelCharge, false);
    }
    m_danceState = kSequenceCharge;
    // Makes the next updateChargeInput open a new charger, also when a trigger arrives while an
    // earlier charge is still marked active.
    m_chargerActive = false;
}

void cPracticeControl::goToImprovState() {
    m_danceState = kImprovised;
}

void cPracticeControl::goToSequenceState(int level) {
    const Sequence sequence = targetSequence();
    // The state test keeps a combo that is already running from being recorded again.
    if (m_danceState != kSequence && level >= 1 && sequence.IsValid()) {
        const auto d = static_cast<eDancer>(dancer());
        if (ItemDB* items = ItemDB::Instance()) {
            items->PickRandomSequenceMoveSetIndex(d, sequence.GetId());
        }
        if (MoveMan* mm = moveMan()) {
            mm->AddSequenceBegin(sequence);
        }
        // Kept for the cue sound, which updateSequenceMoves plays when the start time below is
        // reached. At 10000 with beats of 500 ms that is 11000.
        m_pendingSequence = sequence;
        // The cue is two beats of the song from now, not on a beat.
        m_sequenceStartTime = currentTime() + static_cast<int32_t>(2.0f * songBeatLength());
        ControlGame().displayHud(dancer(), kHudComboElements, sequence.GetLevel(),
                                 m_karaokeSinger ? 1 : 0);
    }
    m_danceState = kSequence;
}

// Plays the delayed cue, reacts to the combo's result and records the player's swings. Practice
// plays no combo animation from here, only the cue sound and the charge and strike effects.
void cPracticeControl::updateSequenceMoves(const InputFrameResults* input) {
    if (m_danceState != kSequence) {
        return;
    }
    iControlBody& b = body();
    const int32_t now = currentTime();
    if (m_sequenceStartTime != -1 && now >= m_sequenceStartTime) {
        b.comboChargeState(1);
        m_pendingSequence.PlayCueSound(dancer());
        m_pendingSequence = Sequence();
        m_sequenceStartTime = -1;
    }
    if (cMsgBus* bus = DanceStageHost().bus()) {
        for (const SequenceCompleteMsg* m = bus->ReadFrameMsg<SequenceCompleteMsg>(); m != nullptr;
             m = bus->NextReadFrameMsg(m)) {
            if (m->mDancer != dancer()) {
                continue;
            }
            if (m->mResult == SequenceCompleteMsg::kFailed) {
                b.comboChargeState(3);
            } else if (m->mResult >= 1 && m->mResult <= 3) {
                b.comboStrike();
            }
            // Only an improvised dancer leaves the combo on its result; otherwise the state lasts
            // until the choreography reaches a groovy move.
            if (m_improvised) {
                goToImprovState();
            }
        }
    }
    MoveMan* mm = moveMan();
    if (mm == nullptr) {
        return;
    }
    const MoveQuery& query = mm->GetQuery();
    if (query.GetOngoingTargetGroovy().IsValid()) {
        goToGroovyState();
    }
    const MoveTimeline::Iterator seqIt = query.GetCurrentSequenceIterator();
    if (!seqIt.IsValid()) {
        return;
    }
    const Sequence sequence = seqIt.GetSequence();
    const float beat = songBeatLength();
    for (int i = 0; i < sequence.GetNumSwings(); ++i) {
        const SwingMove swing = sequence.GetSwing(i);
        // The id is used as an index into the input, so validity is tested before it.
        if (!swing.IsValid() || query.GetSwingStatus(seqIt, i) != MoveQuery::kSwingOpen ||
            input->mSwings[swing.GetId()] == 0) {
            continue;
        }
        // A pose is held: it counts only once its beat has passed.
        if (swing.IsPose() &&
            static_cast<float>(now) <= static_cast<float>(query.GetSwingTime(seqIt, i)) + beat) {
            continue;
        }
        mm->AddSwing(swing);
    }
}

// Turns the character by one step per update for as long as a direction is held on the first pad.
// With both held, the two opposite steps are applied one after the other.
void cPracticeControl::updatePlayerRotation() {
    iPracticeControlLinks& links = PracticeControlLinks();
    if (links.firstPadHeld(kPadRight)) {
        links.rotate(m_rider, kTurnStep);
    }
    if (links.firstPadHeld(kPadLeft)) {
        links.rotate(m_rider, -kTurnStep);
    }
}

// Returns true after switching to the exit control, which tells update to stop there.
bool cPracticeControl::checkForGameEnd() {
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr || bus->ReadFrameMsg<GameExitAnimBeginMsg>() == nullptr) {
        return false;
    }
    resetAllStates();
    body().setControlState(kControlExit);
    return true;
}

void cPracticeControl::resetAllStates() {
    iControlBody& b = body();
    // The charge effect is reset only if a combo animation is still on the body.
    if (b.getCurrentAnimCategory(kBodyLayer) == kCategorySequence) {
        b.comboChargeState(0);
    }
    if (b.brainType() == kBrainLocalDancer) {
        b.clearVibrations();
    }
    resetIdle();
}

void cPracticeControl::resetIdle() {
    iControlBody& b = body();
    b.play(b.character() == kTrainerCharacter ? kTrainerIdleAnim : kIdleAnim, false, -1.0f);
}

void cPracticeControl::resetFacialExpression() {
    m_facialState = cRiderFacialState{0, 2, 2, 12};
}

// Chooses the mouth shape from the newest phoneme seen and sets the rest of the face. Only a
// karaoke singer reads phonemes; m_viseme keeps its value between messages, so a shape holds until
// the next one.
void cPracticeControl::updateFacialExpression() {
    static constexpr int32_t kVisemeAnims[10] = {133, 136, 142, 140, 143, 135, 137, 138, 139, 141};
    static constexpr int32_t kClosedViseme = 9;
    iControlBody& b = body();
    resetFacialExpression();
    cMsgBus* bus = DanceStageHost().bus();
    const PhonemeChangeMsg* phoneme =
        m_karaokeSinger && bus != nullptr ? bus->ReadFrameMsg<PhonemeChangeMsg>() : nullptr;
    if (phoneme != nullptr) {
        const int32_t d = dancer();
        const int32_t s = DanceStageHost().currentSingingPlayer();
        // With singer 0, dancer 0 takes the phoneme and dancer 1 closes the mouth; singer 1 is the
        // reverse. A value of 2 gives both the phoneme, and 3 closes both mouths.
        if ((d == 0 && s == 0) || s == 2) {
            m_viseme = phoneme->mPhoneme;
        }
        if ((d == 1 && s == 1) || s == 2) {
            m_viseme = phoneme->mPhoneme;
        }
        if ((d == 0 && s == 1) || (d == 1 && s == 0)) {
            m_viseme = kClosedViseme;
        }
        if (s == 3) {
            m_viseme = kClosedViseme;
        }
    }
    // A mouth shape already playing stays; the neutral face is for a dancer
    // without one (going back to it whenever the shape plays already would
    // flip the mouth every frame).
    if (m_viseme != kNoViseme) {
        // The range test guards the table of ten. Viseme 3 plays animation 140 and 9 plays 141,
        // while a value outside the table falls back to the neutral face.
        const int32_t anim =
            m_viseme >= 0 && m_viseme <= 9 ? kVisemeAnims[m_viseme] : kAnimFacialNeutral;
        if (b.getCurrentAnimID(iControlBody::kFacialLayer) != anim) {
            b.play(anim, false, -1.0f);
            b.setFacialGraftMask();
        }
    } else if (b.getCurrentAnimID(iControlBody::kFacialLayer) != kAnimFacialNeutral) {
        b.play(kAnimFacialNeutral, false, -1.0f);
        b.setFacialGraftMask();
    }
    b.setFacialState(m_facialState);
}
