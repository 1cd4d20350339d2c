/*
 * Drives a dancing character from beat messages, its own InputFrameResults record and the
 * choreography timeline. An update first handles the song's exit and the beat, then passes the
 * input to updateDance, and last walks the timeline events, which switch m_danceState. That state,
 * together with m_stepping, m_chargerActive and the flourish flag, decides whether groovy moves
 * and steps may act. Moves are recorded in the dancer's MoveMan, while animations go through
 * body(). gainFocus must run before the first update, because it places the dancer and clears the
 * beat.
 */
#include "dance/control/DanceControl.h"

#include <algorithm>
#include <cmath>

#include "core/message/MsgBus.h"
#include "dance/moves/DisplacementMove.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"

using namespace control;

namespace {

// One 60 Hz update in seconds, as the float32 the phase sums use.
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr float kBlendGroovy = 0.5f;
constexpr float kBlendAfterStep = 0.23f;
constexpr float kBlendIdle = 2.0f;
constexpr float kBiasPadWeight = 3.0f;
constexpr float kFitFloor = 0.15f;
constexpr float kFitCeil = 0.85f;
// Idle beats of one pass of the audition idle, for a male and a female dancer.
constexpr float kAuditionIdleBeatsGuy = 8.0f;
constexpr float kAuditionIdleBeatsGirl = 4.0f;
// The crowd reaction when the song's outro begins.
constexpr int32_t kCrowdValue = 1;

const t2Vector kSteps[4] = {t2Vector(1.0f, 0.0f), t2Vector(-1.0f, 0.0f), t2Vector(0.0f, 1.0f),
                            t2Vector(0.0f, -1.0f)};

}  // namespace

cDanceControl::cDanceControl() : cControl(kControlDance) {}

MoveMan* cDanceControl::moveMan() const {
    // body() binds the adapter and so is not const, hence the cast. A negative index or a dancer
    // without a MoveMan gives null, which callers must check.
    const int32_t peep = const_cast<cDanceControl*>(this)->body().peepIndex();
    const auto d = static_cast<eDancer>(peep);
    return peep >= 0 && MoveMan::CanGet(d) ? MoveMan::Get(d) : nullptr;
}

int32_t cDanceControl::dancer() {
    return body().peepIndex();
}

int32_t cDanceControl::currentTime() const {
    const MoveMan* mm = moveMan();
    return mm != nullptr ? mm->GetQuery().m_playerIt.GetTime() : 0;
}

float cDanceControl::beatPhase() const {
    if (m_beatLength <= 0.0f) {
        return 0.0f;
    }
    // Time since the beat as a share of its length: 15 updates at half a second a beat give 0.25 /
    // 0.5 = 0.5.
    return static_cast<float>(m_updateCounter - m_beatUpdate) * kFrameSeconds / m_beatLength;
}

void cDanceControl::gainFocus(eControlState) {
    iControlBody& b = body();
    m_choreoCursor = MoveTimeline::Iterator();
    const MoveMan* mm = moveMan();
    m_improvised = mm != nullptr && mm->IsImprovised();
    m_audition = mm != nullptr && mm->IsAudition();
    m_improvisedSequenceTriggered = false;
    m_improvisedSequenceDone = false;
    m_beatsAfterImprovisedSequence = -1;
    m_improvisedSequence = Sequence();
    m_sequencePending = false;
    m_sequenceOutro = false;
    m_chargeHold = 0;
    m_idleCountdown = 0;
    m_currentGroovy = GroovyMove();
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

    m_lastStepEnd = 0;
    // One short of what updatePlayerPosition asks for, so an improvised dancer may first step
    // after one more beat message.
    m_beatsSinceImprovisedStep = 4;
    m_lastStepCheckFrame = 0;
    m_stepping = false;
    m_chargeAnimStarted = false;
    m_chargeTransition = false;
    m_category12 = false;
    m_starsAvailable = 0;
    m_sequenceAnimStart = -1;
    m_pendingSequence = Sequence();
    m_immunityEnd = -1;
    initFlourish();
    m_stepDuration = 0.0f;
    m_viseme = kNoViseme;
    // Marks the beat as unknown; update holds dance and choreography back until a sBeatMsg
    // arrives.
    m_beatLength = -1.0f;
    m_lastBeat = false;
    m_beatZero = false;
    m_updateCounter = 0;
    m_beatUpdate = 0;

    b.resetDanceState();
    resetFacialExpression();
    resetIdle();
    m_svmEnabled = true;
}

// Clears the dance's effects, charge loop and recognition pause, which would otherwise carry on
// after the control has lost focus.
void cDanceControl::loseFocus(eControlState) {
    resetAllStates();
    body().setSpineForce();
    body().resetDanceState();
    m_charger.EndChargeSfx();
    ensureSvmEnabled();
}

void cDanceControl::update() {
    ++m_updateCounter;
    if (m_karaokeSinger && HasFace(body().character())) {
        updateFacialExpression();
    }
    if (checkForGameEnd()) {
        return;
    }
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr) {
        return;
    }
    if (const sBeatMsg* beat = bus->ReadFrameMsg<sBeatMsg>()) {
        m_beatLength = static_cast<float>(static_cast<uint32_t>(beat->mBeatLengthMs)) / 1000.0f;
        m_lastBeat = beat->mLastBeat != 0;
        m_beatZero = beat->mBeat == 0;
        // beatPhase and playBeatFittedAnim measure from this update, so the counter must already
        // be advanced, as it is at the top.
        m_beatUpdate = m_updateCounter;
        ++m_beatsSinceImprovisedStep;
        if (m_beatsAfterImprovisedSequence != -1) {
            ++m_beatsAfterImprovisedSequence;
        }
    }
    // Nothing moves before the song's beat is known, on beat 0 or at a tempo
    // slower than a second a beat.
    if (m_beatLength == -1.0f || m_beatLength > 1.0f || m_beatZero) {
        return;
    }
    const InputFrameResults* input = nullptr;
    for (const InputFrameResults* m = bus->ReadFrameMsg<InputFrameResults>(); m != nullptr;
         m = bus->NextReadFrameMsg(m)) {
        if (static_cast<int32_t>(m->mDancer) == dancer()) {
            input = m;
            break;
        }
    }
    if (input != nullptr) {
        updateDance(input);
    }
    // Runs after the input, so this update's input is still handled in the old state; a timeline
    // event changes the state for the next one.
    updateChoreographyState();
    // A step in progress must go on without input, or the dancer would stop between two cells.
    if (input == nullptr && m_stepping) {
        updatePlayerPosition(nullptr);
    }
}

void cDanceControl::updateDance(const InputFrameResults* input) {
    iControlBody& b = body();
    const bool idleFamily = b.getCurrentAnimCategory(kBodyLayer) == kCategoryIdleFamily;
    // m_category12 remembers the last update, so the idle is started once on entry into that
    // family and not again on each update.
    if (idleFamily && !m_category12) {
        resetIdle();
    }
    m_category12 = idleFamily;
    // -1 means no immunity is running; clearing the end time makes the message go out once.
    if (m_immunityEnd != -1 && currentTime() >= m_immunityEnd) {
        m_immunityEnd = -1;
        if (cMsgBus* bus = DanceStageHost().bus()) {
            SequenceImmunityMsg msg;
            msg.mDancer = dancer();
            msg.mImmune = 0;
            bus->WriteMsg(msg);
        }
    }
    if (m_chargeTransition && b.getCurrentAnimCategory(kBodyLayer) != kCategoryNone) {
        m_chargeTransition = false;
    }
    updateImprovisedMode(input);
    // A pending sequence holds back flourishes, sequence moves, groovy moves and steps; the charge
    // input below is still read.
    if (!m_sequencePending) {
        updateFlourish(input);
        updateSequenceMoves(input);
        updateGroovyMoves(input);
        updatePlayerPosition(input);
    }
    updateChargeInput(input);
}

void cDanceControl::updateChoreographyState() {
    MoveMan* mm = moveMan();
    if (mm == nullptr) {
        return;
    }
    const MoveTimeline::Iterator now = mm->GetQuery().m_targetIt;
    if (!m_choreoCursor.IsValid()) {
        m_choreoCursor = now;
    }
    // Walks the events one by one instead of testing just the current position, so an event
    // between two updates still takes effect.
    for (;;) {
        if (m_choreoCursor.AtSequenceTrigger()) {
            goToSequenceChargeState();
        } else if (m_danceState == kSequenceCharge && m_choreoCursor.AtSequenceBegin()) {
            // At the sequence's begin a running charge is closed and reports its full sections;
            // with none started the dancer improvises instead.
            if (m_chargerActive) {
                m_charger.End();
            } else {
                goToImprovState();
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

void cDanceControl::leaveStateFor(eDanceState next) {
    // Must run before m_danceState changes, as it compares the two; re-entering the same state
    // leaves recognition untouched.
    if (next == m_danceState) {
        return;
    }
    if (m_improvised && next == kImprovised && m_improvisedSequenceTriggered) {
        m_improvisedSequenceTriggered = false;
        m_improvisedSequenceDone = true;
    }
    if (requiresSvm(next)) {
        ensureSvmEnabled();
    } else {
        ensureSvmDisabled();
    }
}

// The flag follows the dance state for each kind of brain, but only a local dancer's recognition
// is resumed. The early return keeps pause and resume calls paired.
void cDanceControl::ensureSvmEnabled() {
    if (m_svmEnabled) {
        return;
    }
    m_svmEnabled = true;
    if (body().brainType() == kBrainLocalDancer) {
        body().resumeRecognition();
    }
}

void cDanceControl::ensureSvmDisabled() {
    if (!m_svmEnabled) {
        return;
    }
    m_svmEnabled = false;
    if (body().brainType() == kBrainLocalDancer) {
        body().pauseRecognition();
    }
}

void cDanceControl::goToGroovyState() {
    leaveStateFor(kGroovy);
    if (m_danceState == kSequence) {
        // Forgetting the move makes the next input count as new for AddGroovy, and -1 lets
        // updateGroovyMoves play the idle at once without recording AddIdle.
        m_currentGroovy = GroovyMove();
        m_idleCountdown = -1;
    }
    m_danceState = kGroovy;
}

void cDanceControl::goToImprovState() {
    leaveStateFor(kImprovised);
    if (m_danceState == kSequence) {
        m_currentGroovy = GroovyMove();
        m_idleCountdown = -1;
    }
    m_danceState = kImprovised;
}

void cDanceControl::goToSequenceChargeState() {
    leaveStateFor(kSequenceCharge);
    m_danceState = kSequenceCharge;
    // Until a charge starts, groovy moves and steps stay allowed in this state.
    m_chargerActive = false;
}

void cDanceControl::updateNumStarsAvailable() {
    if (m_karaokeSinger) {
        m_starsAvailable = 99;
        return;
    }
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr) {
        return;
    }
    for (const ScoreStatusMsg* m = bus->ReadFrameMsg<ScoreStatusMsg>(); m != nullptr;
         m = bus->NextReadFrameMsg(m)) {
        if (m->mPlayer == dancer()) {
            m_starsAvailable = m->mStars;
        }
    }
}

void cDanceControl::initFlourish() {
    m_flourishEnabled = true;
    m_flourished = false;
    m_flourishInProgress = false;
}

void cDanceControl::resetFacialExpression() {
    m_facialState = cRiderFacialState{0, 2, 2, 12};
}

bool cDanceControl::checkForGameEnd() {
    cMsgBus* bus = DanceStageHost().bus();
    if (bus == nullptr || bus->ReadFrameMsg<GameExitAnimBeginMsg>() == nullptr) {
        return false;
    }
    resetAllStates();
    ControlGame().crowdSound(kCrowdValue);
    body().setControlState(kControlExit);
    return true;
}

void cDanceControl::resetAllStates() {
    iControlBody& b = body();
    if (b.getCurrentAnimCategory(kBodyLayer) == kCategorySequence) {
        b.comboChargeState(0);
    }
    b.onFireStop(true, false);
    b.luminaroStop(false);
    if (b.brainType() == kBrainLocalDancer) {
        b.clearVibrations();
    }
    resetIdle();
}

void cDanceControl::resetIdle() {
    body().play(IdleAnimForStyle(ControlGame().danceStyle()), false, -1.0f);
}

void cDanceControl::playStyleIdle(float blend) {
    body().play(IdleAnimForStyle(ControlGame().danceStyle()), false, blend);
}

void cDanceControl::updateGroovyMoves(const InputFrameResults* input) {
    // Groovy moves run in the charge state only until the charger starts, and not at all during
    // the sequence.
    if (m_flourishInProgress || m_chargeTransition ||
        (m_danceState == kSequenceCharge && m_chargerActive) ||
        (m_danceState != kGroovy && m_danceState != kImprovised &&
         m_danceState != kSequenceCharge)) {
        return;
    }
    MoveMan* mm = moveMan();
    iControlBody& b = body();
    // Taken before the stepping test, so the velocity is kept up to date during a step.
    if (input->mGroovyVelocity > 0.0f && mm != nullptr) {
        mm->GetQuery().m_playerGroovyVelocity = input->mGroovyVelocity;
    }
    if (m_stepping) {
        return;
    }
    if (!m_improvised && b.brainType() == kBrainLocalDancer && mm != nullptr) {
        b.biasPad(mm->GetQuery().GetOngoingTargetGroovy(), kBiasPadWeight);
    }
    // On the last beat a default move replaces the input's, so the input can no longer start or
    // record a new one.
    const GroovyMove g = m_lastBeat ? GroovyMove() : GroovyMove(input->mGroovyId);
    if (m_beatLength > 0.0f && g.IsValid()) {
        if (g != m_currentGroovy && input->mIdle == 0) {
            if (mm != nullptr) {
                mm->AddGroovy(g);
            }
            m_currentGroovy = g;
            if (m_improvised && m_improvisedSequenceDone) {
                m_beatsAfterImprovisedSequence = 0;
            }
        }
        // Called on each update with a valid move, not just on a change; beatPhase ties the
        // animation to the beat.
        g.PlayAnimation(&b, b.isGuy(), m_flourished ? kGroovyAnimFlourish : kGroovyAnimDance,
                        m_beatLength, kBlendGroovy, beatPhase());
    }
    if (input->mIdle == 0) {
        m_idleCountdown = kIdleCountdown;
        return;
    }
    // Idle input must last kIdleCountdown updates: the step to 0 records AddIdle once, then the
    // count rests at -1 while the idle keeps playing.
    m_idleCountdown = std::max(m_idleCountdown - 1, -1);
    if (m_idleCountdown > 0) {
        return;
    }
    if (m_idleCountdown == 0) {
        m_currentGroovy = GroovyMove();
        if (mm != nullptr) {
            mm->AddIdle();
        }
    }
    playStyleIdle(kBlendIdle);
    if (ControlGame().danceStyle() == 1 && m_audition) {
        const iSongBeats& beats = SongBeats();
        const float beatSeconds = beats.getBeatLength(beats.getBeatNumber(
                                      static_cast<uint32_t>(std::max(currentTime(), 0)))) /
                                  1000.0f;
        const float pass =
            beatSeconds * (b.isGuy() ? kAuditionIdleBeatsGuy : kAuditionIdleBeatsGirl);
        // At 500 ms a beat a male pass lasts 0.5 * 8 = 4 s, so a 6 s animation runs at scale 1.5.
        if (pass > 0.0f) {
            b.setAnimTimescale(b.getCurrentAnimLength(kBodyLayer) / pass);
        }
    }
}

// Accepts one of the four direct neighbours: from (2, 1), cell (3, 1) passes and (3, 2) does not.
// Cells off the stage are refused and, with two dancers, so are the other's current and reserved
// cells. An accepted check with `remember` makes further checks in the same app frame fail, so a
// frame yields one step at most.
bool cDanceControl::canDancerMoveTo(const t2Vector& cell, bool remember) {
    if (m_stage == nullptr || !m_stage->isInside(cell)) {
        return false;
    }
    const uint32_t frame = ControlGame().appFrame();
    if (frame == m_lastStepCheckFrame) {
        return false;
    }
    const t2Vector step(cell.x - m_stageCell.x, cell.y - m_stageCell.y);
    bool adjacent = false;
    for (const t2Vector& s : kSteps) {
        adjacent = adjacent || (step.x == s.x && step.y == s.y);
    }
    if (!adjacent) {
        return false;
    }
    if (m_stage->isTwoDancers()) {
        const auto other = static_cast<eDancer>(dancer() == 1 ? 0 : 1);
        const t2Vector reserved = m_stage->getDancerReservedPosition(other);
        const t2Vector current = m_stage->getDancerCurrentPosition(other);
        if ((cell.x == reserved.x && cell.y == reserved.y) ||
            (cell.x == current.x && cell.y == current.y)) {
            return false;
        }
    }
    if (remember) {
        m_lastStepCheckFrame = frame;
    }
    return true;
}

void cDanceControl::updatePlayerPosition(const InputFrameResults* input) {
    if (m_flourishInProgress || m_chargeTransition ||
        (m_danceState == kSequenceCharge && m_chargerActive) || m_danceState == kSequence) {
        return;
    }
    iControlBody& b = body();
    MoveMan* mm = moveMan();
    if (m_stepping) {
        if (m_stage == nullptr) {
            m_stepping = false;
            return;
        }
        // The finished share of the step: frame 15 of a 0.5 s step gives 0.5. A duration of zero
        // or less finishes at once, which avoids the division.
        const float p = m_stepDuration > 0.0f
                            ? static_cast<float>(m_stepFrame) * kFrameSeconds / m_stepDuration
                            : 1.0f;
        const t4Vector from = m_stage->getWorldPositionFromStagePosition(m_stageCell);
        const t4Vector to = m_stage->getWorldPositionFromStagePosition(m_targetCell);
        b.setInStepPosition(from + (to - from) * p);
        if (p >= 1.0f) {
            if (cMsgBus* bus = DanceStageHost().bus()) {
                PlayerEndMoveMsg msg;
                msg.mDancer = dancer();
                bus->WriteMsg(msg);
            }
            m_lastStepEnd = m_updateCounter;
            m_stepping = false;
            // Only now does the target become the dancer's cell, because the interpolation above
            // needs the start cell up to the end.
            m_stageCell = m_targetCell;
            t4Vector position = to;
            position.w = 1.0f;
            b.setPosition(position);
            if (m_currentGroovy.IsValid()) {
                m_currentGroovy.PlayAnimation(&b, b.isGuy(), kGroovyAnimDance, m_beatLength,
                                              kBlendAfterStep, beatPhase());
            } else {
                playStyleIdle(0.0f);
            }
            m_stage->freeDancerReservedPosition(static_cast<eDancer>(dancer()));
        } else {
            b.setAnimPosition(p);
            ++m_stepFrame;
        }
        return;
    }
    if (input == nullptr || mm == nullptr) {
        return;
    }
    // m_lastStepEnd is 0 until a first step ends, so that one needs no rest; later ones wait
    // kStepRest updates.
    if (m_lastStepEnd > 0 && m_updateCounter <= m_lastStepEnd + kStepRest) {
        return;
    }
    // An improvised step needs more than 4 beat messages since the last one, and none is taken
    // once the improvised sequence is done.
    if (m_improvised && (m_beatsSinceImprovisedStep <= 4 || m_improvisedSequenceDone)) {
        return;
    }
    if (!mm->DoesBeatExist(4)) {
        return;
    }
    const DisplacementMove move(static_cast<ePlayerMovement>(input->mDisplacement));
    if (m_audition) {
        const t2Vector& hint = mm->GetMoveHint();
        // In an audition only a step in the hinted direction counts; others are dropped before the
        // cell check uses up the frame.
        if (!(DisplacementMove::GetMoveForOffset(hint) == move)) {
            return;
        }
    }
    if (input->mDPadStep == 0 || !move.IsValid()) {
        return;
    }
    const t2Vector offset = move.GetOffset();
    const t2Vector cell(m_stageCell.x + offset.x, m_stageCell.y + offset.y);
    if (!canDancerMoveTo(cell, true)) {
        return;
    }
    // Settled before the step state changes, so a move without an animation leaves no reserved
    // cell behind.
    const int32_t anim = move.GetMovementAnim(mm->GetDanceStyle());
    if (anim == kAnimNone) {
        return;
    }
    m_stepping = true;
    m_stepFrame = 0;
    m_targetCell = cell;
    if (m_stage != nullptr) {
        m_stage->setDancerReservedPosition(static_cast<eDancer>(dancer()), cell);
    }
    if (m_improvised) {
        m_beatsSinceImprovisedStep = 0;
    }
    m_stepDuration = playBeatFittedAnim(anim, -1.0f);
    if (cMsgBus* bus = DanceStageHost().bus()) {
        PlayerMoveMsg msg;
        msg.mStepDuration = m_stepDuration;
        msg.mDancer = dancer();
        msg.mCellBefore = m_stageCell;
        msg.mCellAfter = cell;
        msg.mBumped = 0;
        bus->WriteMsg(msg);
    }
    mm->AddDisplacement(move);
}

float cDanceControl::playBeatFittedAnim(int32_t anim, float blend) {
    iControlBody& b = body();
    b.play(anim, true, blend);
    const float length = b.getCurrentAnimLength(kBodyLayer);
    if (m_beatLength <= 0.0f) {
        return length;
    }
    const float since = static_cast<float>(m_updateCounter - m_beatUpdate) * kFrameSeconds;
    const float x = (length + since) / m_beatLength;
    const float whole = std::floor(x);
    const float f = x - whole;
    // Rounds the end to a beat or half beat. With length 0.75, 0.1 s since the beat and 0.5 s
    // beats, x is 1.7 and becomes 1.5, so the duration is 1.5 * 0.5 - 0.1 = 0.65 s and the
    // animation runs about 1.15 times as fast. A fraction below 0.15 goes down to the whole beat,
    // one above 0.85 goes up.
    const float beats = f < kFitFloor ? whole : f > kFitCeil ? std::ceil(x) : whole + 0.5f;
    const float duration = beats * m_beatLength - since;
    if (duration > 0.0f) {
        b.setAnimTimescale(length / duration);
    }
    return duration;
}

void cDanceControl::updateFacialExpression() {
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
        // Singer 0 or 1 gives the phoneme to that dancer and closes the other's mouth; 2 gives it
        // to both and 3 closes both. m_viseme then holds until the next message.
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
    if (m_viseme != kNoViseme) {
        const int32_t anim =
            m_viseme >= 0 && m_viseme <= 9 ? kVisemeAnims[m_viseme] : kAnimFacialNeutral;
        // The test keeps a held viseme from restarting its animation on each update; the graft
        // mask is set again with each new one.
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
