/*
 * Runs the audition lesson as a state machine that counts beats. update() takes the event from the
 * intro overlay through loading to play and then to the outro; during play updateTutorial counts
 * beats, tests the player's move and calls Continue, which picks the next stage or phase and calls
 * resetStage. The constant tables are parallel and indexed by stage(), so one column across them
 * defines a stage. resetStage prepares moves and demos at once, while resetHUD runs in a later
 * update once the overlay exists, and reads the error counters of the previous try before clearing
 * them.
 */
#include "gameflow/events/cTutorialEvent.h"

#include "core/message/MsgBus.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/milestones.h"
#include "gameflow/events/tutorial_links.h"
#include "gameflow/score/cScoreMediator.h"

// clang-format off
const char* const cTutorialEvent::StageMainTextID[kStages] = {
    "AUDITION_SELMA_WELCOME", "AUDITION_SELMA_METRONOME", "AUDITION_SELMA_ONBEAT",
    "AUDITION_SELMA_TOOSLOW", "AUDITION_SELMA_TOOFAST", "AUDITION_SELMA_WRONGMOVE",
    "AUDITION_SELMA_INCOMING_ROLLER", "AUDITION_SELMA_ROLLER_PERFORM", "AUDITION_SELMA_CRISSCROSS",
    "AUDITION_SELMA_SWING", "AUDITION_SELMA_POINT", "AUDITION_SELMA_SPIN", "AUDITION_SELMA_SPIN",
    "AUDITION_SELMA_CHARGE", "AUDITION_SELMA_CHARGE", "AUDITION_SELMA_COMBO",
    "AUDITION_SELMA_COMBO", "AUDITION_SELMA_SPOTLIGHT", "AUDITION_SELMA_SPOTLIGHT",
    "AUDITION_SELMA_END", "AUDITION_SELMA_END"};
// 1 marks a stage the player must perform, 0 one that only explains. Continue starts a 1 in
// kFirstTry and a 0 in kExplanation.
const int32_t cTutorialEvent::StageType[kStages] =
    {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
// Stage 14's timeout is the eight beats from a combo's trigger to its
// begin, and two more.
const int32_t cTutorialEvent::StageTimeout[kStages] =
    {0, 0, 0, 0, 0, 0, 0, 32, 32, 32, 32, 0, 16, 0, 8 + 2, 0, 28, 0, 32, 32, 0};
// Beats during which input stays blocked at the start of a try: in stage 8 it opens once four
// beats have been counted.
const int32_t cTutorialEvent::StageStartDelay[kStages] =
    {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0};
// Read in two ways: after a success it is the number of beats before moving on; outside a try,
// unless help was opened, it is the number of beats before continue is offered. Stage 7 waits six
// beats in both cases.
const int32_t cTutorialEvent::StageEndDelay[kStages] =
    {4, 6, 8, 8, 8, 8, 8, 6, 6, 6, 6, 4, 8, 4, 4, 4, 8, 4, 6, 0, 0};
const int32_t cTutorialEvent::StageNbFeedbackIcons[kStages] =
    {0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 0, 1, 0, 1, 0, 1, 0, 4, 0, 0};
// Stages 6 and 7 share move 27: the explanation already puts it on the target, and resetStage does
// not add it again for the try.
const int32_t cTutorialEvent::StageGroovyID[kStages] =
    {-1, -1, -1, -1, -1, -1, 27, 27, 25, 26, 28, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
const int32_t cTutorialEvent::StageIcon[kStages] =
    {0, 0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 9, 9, 10, 10, 0, 0, 17, 17, 0, 0};
// Chooses the reaction to a failed try: 0 opens help, 1 shows a text for the stage, 2 skips
// straight to kExplainFailure, 3 picks help or the tempo text from the error counters, and 4 has
// no reaction of its own.
const int32_t cTutorialEvent::StageFailType[kStages] =
    {4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 4, 1, 4, 1, 4, 0, 4, 2, 4, 4};
// clang-format on

namespace {

constexpr DanceStyle kTutorialStyle = kDanceStyleHipHop;
constexpr int32_t kTutorialMetronomeElement = 18;
constexpr int32_t kTutorialFlourishElement = 16;
constexpr int32_t kGroovyHelpScreen = 3;
constexpr int32_t kComboHelpScreen = 4;
constexpr int32_t kHelpResumeBeats = 4;
constexpr int32_t kGoodBeatsToPass = 4;
constexpr int32_t kSpotlightSteps = 4;
// Trainer modes of the dance HUD.
constexpr int32_t kTrainerGroovy = 0;
constexpr int32_t kTrainerCharge = 1;
constexpr int32_t kTrainerSpin = 2;
constexpr int32_t kTrainerIdle = 3;
constexpr int32_t kTrainerSequence = 4;

template <typename T>
const T* FirstMsg() {
    return cMsgBus::ms_instance != nullptr ? cMsgBus::ms_instance->ReadFrameMsg<T>() : nullptr;
}

// Needs a message obtained from FirstMsg or NextMsg; a non-null one implies that the bus exists,
// which is why it is not tested here.
template <typename T>
const T* NextMsg(const T* message) {
    return cMsgBus::ms_instance->NextReadFrameMsg(message);
}

template <typename T>
void Post(const T& message) {
    if (cMsgBus::ms_instance != nullptr) {
        cMsgBus::ms_instance->WriteMsg(message);
    }
}

void PostTrainerDemo(bool hide, bool show, int32_t mode) {
    TrainerDemoMsg message;
    message.mHide = hide ? 1 : 0;
    message.mShow = show ? 1 : 0;
    message.mMode = mode;
    Post(message);
}

void PostMoveIconDemo(bool hide, bool show, int32_t groovy, bool first, bool second) {
    MoveIconDemoMsg message;
    message.mHide = hide ? 1 : 0;
    message.mShow = show ? 1 : 0;
    message.mSelection = groovy;
    message.mFirstIcon = first ? 1 : 0;
    message.mSecondIcon = second ? 1 : 0;
    Post(message);
}

void PostFlourishDemo(bool reset, bool triggerable, bool onFire, int32_t value) {
    FlourishDemoMsg message;
    message.mResetGauge = reset ? 1 : 0;
    message.mForceTriggerable = triggerable ? 1 : 0;
    message.mForceFirstStar = onFire ? 1 : 0;
    message.mValue = value;
    Post(message);
}

// The overlay's icon of a combo's swing.
int32_t SwingIcon(int32_t swing) {
    switch (swing) {
        case 0:
            return 11;
        case 1:
            return 12;
        case 2:
            return 13;
        case 3:
            return 15;
        case 4:
            return 16;
        case 5:
            return 14;
        default:
            return 0;
    }
}

}  // namespace

int32_t cTutorialEvent::stage() const {
    // Keeps the result a valid table index: with 21 entries, -1 becomes 0 and 21 becomes 20.
    // Continue relies on it, reading StageType before it checks for kEndStage.
    return m_tutorialStage < 0 ? 0 : (m_tutorialStage >= kStages ? kStages - 1 : m_tutorialStage);
}

void cTutorialEvent::init() {
    iChallengeLinks& links = ChallengeLinks();
    m_stage = kStage;
    for (iMediator* mediator : m_mediators) {
        mediator->init(this);
    }
    links.AddRiderDefinition(*this, 0);
    links.LoadCharacters(*this);
    links.LinkToStage(*this);
    links.LinkHudToRiders(*this);
    m_songId = 0;
    m_choreographyMode = kChoreographyAudition;
    m_bInitialised = true;
    m_bHUDReady = false;
}

void cTutorialEvent::start() {
    iChallengeLinks& links = ChallengeLinks();
    m_state = kEventIntro;
    m_bIntroClosed = false;
    m_bOutroShown = false;
    links.SetCameraType(*this, kCameraGame);
    links.InitializeCameras(*this);
    Milestones().EventState(*this);
    if (!links.IsShowingOverlay(*this)) {
        links.ShowOverlay(*this, true);
    }
}

// Called once from update(), when the intro overlay has finished. startPlaying later processes the
// song and banks requested here, so the two must run in this order.
void cTutorialEvent::startLoading() {
    iChallengeLinks& links = ChallengeLinks();
    links.LoadDefaultCharacterPositions(*this);
    links.SetInitialStagePositions(*this);
    links.PlacePlayers(*this);
    links.StartIntro(*this);
    links.LoadSvmBanks(*this);
    links.LoadSong(*this);
}

void cTutorialEvent::startPlaying() {
    iChallengeLinks& links = ChallengeLinks();
    links.ProcessLoadedSong(*this);
    links.LoadChoreographies(*this);
    links.ProcessSvmBanks(*this);
    links.StartMusic(*this);
    if (auto* score = dynamic_cast<cScoreMediator*>(m_pScoreMediator)) {
        score->linkToDancerMoveQueries(1);
    }
    links.StartGame(*this);
    links.EnableHUD(*this);
    // Playing has to be set before resetStage below, which reports the stage as a milestone only
    // in this state.
    m_state = kEventPlaying;
    Milestones().EventState(*this);
    Milestones().MusicStarted(m_songId);
    m_tutorialStage = 0;
    m_phase = kExplanation;
    m_beatCount = 0;
    m_bContinueAllowed = false;
    m_failedSwing = kNoSwing;
    resetStage();
}

void cTutorialEvent::update() {
    // A pause also holds back the mediators and, since no beat is counted, the lesson's delays and
    // timeouts.
    if (m_bPaused) {
        return;
    }
    iChallengeLinks& links = ChallengeLinks();
    for (iMediator* mediator : m_mediators) {
        mediator->update();
    }
    switch (m_state) {
        case kEventIntro:
            // The flag makes loading start once. Both tests can pass in one update, so play may
            // begin right after loading if the entry animation has already completed.
            if (!m_bIntroClosed && links.IsFinishedShowingOverlay(*this)) {
                m_bIntroClosed = true;
                startLoading();
            }
            if (m_bIntroClosed && links.EntryAnimationCompleted(*this)) {
                startPlaying();
            }
            break;
        case kEventPlaying:
            updateTutorial();
            break;
        case kEventOutro:
            if (FirstMsg<GameExitAnimCompleteMsg>() != nullptr) {
                links.ShowOverlay(*this, false);
                m_bOutroShown = true;
            }
            if (m_bOutroShown && links.IsFinishedShowingOverlay(*this)) {
                end();
            }
            break;
        default:
            break;
    }
}

void cTutorialEvent::end() {
    m_state = kEventEnded;
    Milestones().EventState(*this);
}

void cTutorialEvent::launchOutro() {
    ChallengeLinks().StartOutro(*this);
    ChallengeLinks().DisableHUD(*this);
    m_state = kEventOutro;
    Milestones().EventState(*this);
}

void cTutorialEvent::updateTutorial() {
    iTutorialLinks& links = TutorialLinks();
    const int32_t s = stage();
    const bool active = StageType[s] == 1 && trying();
    // The overlay may not exist yet when a stage is reset, so the HUD part waits for it and then
    // runs once per reset.
    if (links.HasOverlay() && !m_bHUDReady) {
        resetHUD();
        m_bHUDReady = true;
    }
    updateMetronome();
    links.BlockInput(!(active && m_beatCount >= StageStartDelay[s]));
    // Tested before this update's beat is counted. A success is latched, so testStageSuccess is
    // not called again and the timeout below no longer applies.
    if (active && !m_bStageSuccess) {
        m_bStageSuccess = testStageSuccess();
        if (m_bStageSuccess) {
            m_successBeats = 0;
        }
    }
    // One beat at most is counted per update. m_goodBeats rises on every beat, and in stages 7 to
    // 10 testStageSuccess takes it back to 0 when the move does not match.
    if (FirstMsg<sBeatMsg>() != nullptr) {
        ++m_beatCount;
        ++m_goodBeats;
        if (m_bStageSuccess) {
            ++m_successBeats;
        }
    }
    if (active) {
        // With a limit of 16, stage 12 fails on the 17th beat; a success in stage 7 still plays on
        // for six beats.
        if (m_bStageSuccess && m_successBeats >= StageEndDelay[s]) {
            Continue(true);
        } else if (!m_bStageSuccess && m_beatCount > StageTimeout[s]) {
            Continue(false);
        }
        return;
    }
    // A help phase goes on by itself at the fifth beat, without a press.
    if (m_bHelpShown) {
        if (m_beatCount > kHelpResumeBeats) {
            Continue(false);
        }
        return;
    }
    if (m_beatCount < StageEndDelay[s]) {
        return;
    }
    if (!m_bContinueAllowed && links.HasOverlay()) {
        links.AllowContinue(true);
        m_bContinueAllowed = true;
        return;
    }
    if (links.ContinuePressed()) {
        Continue(false);
    }
}

void cTutorialEvent::Continue(bool success) {
    // A success, a plain explanation or the final failure text moves on to the next stage. Any
    // other call stays in the stage and steps m_phase, so the order of the phase values matters.
    if (success || m_phase == kExplainFailure || m_phase == kExplanation) {
        ++m_tutorialStage;
        m_phase = StageType[stage()] == 1 ? kFirstTry : kExplanation;
        if (m_tutorialStage >= kEndStage) {
            launchOutro();
        }
    } else {
        ++m_phase;
        // Type 2, used by stage 18, skips the first failure's phase; the next Continue then leaves
        // the stage, so its four steps are asked for only once.
        if (m_phase == kExplainFirstFailure && StageFailType[stage()] == 2) {
            m_phase = kExplainFailure;
        }
    }
    resetStage();
}

void cTutorialEvent::resetStage() {
    iTutorialLinks& links = TutorialLinks();
    // The last Continue starts the outro, whose state is a milestone of its
    // own.
    if (m_state == kEventPlaying) {
        Milestones().TutorialStage(stage(), m_phase);
    }
    m_bHUDReady = false;
    m_bStageSuccess = false;
    m_bHelpShown = false;
    m_beatCount = 0;
    m_goodBeats = 0;
    // The error counters and m_failedSwing are not cleared here: resetHUD still needs them to
    // explain the failed try, and clears them itself.
    m_shownFeedbackIcons = 0;
    const int32_t s = stage();
    const bool tryingNow = trying();
    const GroovyMove groovy(StageGroovyID[s]);
    const bool spin = s == 11 || s == 12;

    if (s == 0) {
        links.SetTimelineStyle(kTutorialStyle);
    }
    if (groovy.IsValid()) {
        // A retry with the same move adds nothing. A change, say from 27 to 25 at stage 8, adds
        // the new move twice, first with 0.0f and then with 2.5f; when no valid move came before,
        // only the 2.5f call is made.
        if (groovy != m_currentGroovy) {
            if (m_currentGroovy.IsValid()) {
                links.AddGroovyToTarget(groovy, 0.0f);
            }
            links.AddGroovyToTarget(groovy, 2.5f);
            m_currentGroovy = groovy;
        }
    } else if (s == 14 && tryingNow) {
        // This combo is kept in m_sequence: stages 15 and 16 show its icons, and stage 16 triggers
        // it again without the charge and with a short lead-in.
        m_sequence = links.FetchSequence(kTutorialStyle);
        m_sequence.m_chargeTag = true;
        m_sequence.m_shortLeadIn = false;
        links.AddSequenceTrigger(m_sequence, 0.0f);
    } else if (s == 16 && tryingNow) {
        if (!m_sequence.IsValid()) {
            m_sequence = links.FetchSequence(kTutorialStyle);
        }
        m_sequence.m_chargeTag = false;
        m_sequence.m_shortLeadIn = true;
        links.AddSequenceTrigger(m_sequence, 1.0f);
    }
    if (s == 17) {
        links.SetForceSpotlight(true);
    } else if (s == 19) {
        links.SetForceSpotlight(false);
    }
    // The first of four steps; testStageSuccess asks for the other three as each one is done.
    if (s == 18 && m_phase == kFirstTry) {
        links.AddDisplacementToTarget(DisplacementMove(3), 2.0f);
        m_displacementSteps = 0;
    }

    const bool later = s > 10;
    if (groovy.IsValid()) {
        PostTrainerDemo(false, true, tryingNow ? kTrainerGroovy : kTrainerIdle);
        PostMoveIconDemo(false, true, groovy.GetId(), false, later);
    } else if (spin) {
        PostTrainerDemo(false, true, tryingNow ? kTrainerSpin : kTrainerIdle);
        PostMoveIconDemo(true, false, -1, true, later);
    } else if (s == 13 || s == 14) {
        PostTrainerDemo(false, true, tryingNow ? kTrainerCharge : kTrainerIdle);
        PostMoveIconDemo(true, false, -1, false, later);
    } else if (s == 16) {
        PostTrainerDemo(false, true, tryingNow ? kTrainerSequence : kTrainerIdle);
        PostMoveIconDemo(true, false, -1, false, later);
    } else {
        PostTrainerDemo(true, false, kTrainerIdle);
        PostMoveIconDemo(true, false, -1, false, later);
    }
    PostFlourishDemo(!spin, spin, false, s > 12 ? 1 : -1);
}

bool cTutorialEvent::testStageSuccess() {
    iTutorialLinks& links = TutorialLinks();
    const int32_t s = stage();
    if (s >= 7 && s <= 10) {
        const int32_t status = links.GroovyStatus();
        // Passing takes four beats in a row with status 1 at each update between them; any other
        // status before that restarts the count. At 4 the status no longer matters. The error
        // counters grow per update, not per beat, and resetHUD only compares them with each other.
        if (m_goodBeats < kGoodBeatsToPass && status != 1) {
            m_goodBeats = 0;
            if (status == 2 || status == 0) {
                ++m_wrongMoves;
            } else {
                ++m_tempoErrors;
            }
        }
        if (links.HasOverlay() && m_shownFeedbackIcons != m_goodBeats) {
            if (m_goodBeats == 0) {
                links.ResetFeedbackIcons(StageNbFeedbackIcons[s]);
                m_shownFeedbackIcons = 0;
            } else {
                while (m_shownFeedbackIcons < m_goodBeats) {
                    links.SetFeedback(true);
                    ++m_shownFeedbackIcons;
                }
            }
        }
        return m_goodBeats >= kGoodBeatsToPass;
    }
    if (s == 12) {
        if (FirstMsg<FlourishTriggerStartMsg>() == nullptr) {
            return false;
        }
        PostTrainerDemo(true, false, kTrainerIdle);
        PostMoveIconDemo(true, false, -1, false, true);
        PostFlourishDemo(false, false, true, 1);
        links.SetFeedback(true);
        return true;
    }
    if (s == 14) {
        for (const ChargeMsg* m = FirstMsg<ChargeMsg>(); m != nullptr; m = NextMsg(m)) {
            if (m->mEnded == 0) {
                continue;
            }
            if (m->mSuccess != 0) {
                links.SetFeedback(true);
                return true;
            }
            links.SetFeedback(false);
        }
        return false;
    }
    if (s == 16) {
        int32_t swings = 0;
        if (links.CurrentSequence(&swings)) {
            // Only the first swing with status 3 is kept, since the loop stops as soon as
            // m_failedSwing is set; displayHelp uses it to choose what to explain.
            for (int32_t i = 0; i < swings && m_failedSwing == kNoSwing; ++i) {
                if (links.SwingStatus(i) == 3) {
                    m_failedSwing = m_sequence.GetSwing(i).GetId();
                }
            }
        }
        for (const SequenceCompleteMsg* m = FirstMsg<SequenceCompleteMsg>(); m != nullptr;
             m = NextMsg(m)) {
            if (m->mResult == SequenceCompleteMsg::kPerfect) {
                links.SetFeedback(true);
                return true;
            }
            links.SetFeedback(false);
        }
        return false;
    }
    if (s == 18) {
        // Indexed by the steps done so far, so entry 0 is never read. With the 3 from resetStage
        // the steps asked for are 3, 2, 0, 1.
        static constexpr int32_t kNextStep[kSpotlightSteps] = {-1, 2, 0, 1};
        for (const PlayerMoveMsg* m = FirstMsg<PlayerMoveMsg>(); m != nullptr; m = NextMsg(m)) {
            links.SetFeedback(true);
            ++m_displacementSteps;
            if (m_displacementSteps >= kSpotlightSteps) {
                return true;
            }
            links.AddDisplacementToTarget(DisplacementMove(kNextStep[m_displacementSteps]), 2.0f);
        }
        return false;
    }
    return false;
}

void cTutorialEvent::updateMetronome() {
    iTutorialLinks& links = TutorialLinks();
    const int32_t s = stage();
    if (s < 1 || s > 5) {
        if (links.HasMetronome()) {
            links.SetMetronomeKeepVisible(false);
        }
        return;
    }
    if (links.HasMetronome()) {
        links.SetMetronomeKeepVisible(true);
    }
    const sBeatMsg* beat = FirstMsg<sBeatMsg>();
    // m_beatCount is still the value before this beat, so the code below acts on a stage's first
    // two beats. If the metronome did not exist, the first beat displays it and the second can
    // send the feedback.
    if (beat == nullptr || m_beatCount > 1) {
        return;
    }
    static constexpr int32_t kBall[6] = {0, 0, 0, 1, 2, 4};
    static constexpr int32_t kDemo[6] = {0, 0, 1, 4, 3, 2};
    const bool existed = links.HasMetronome();
    links.DisplayElement(kTutorialMetronomeElement, beat->mBeatLengthMs, 0);
    if (existed) {
        links.SetMetronomeFeedback(kBall[s]);
        if (kDemo[s] != 0) {
            MetronomeDemoMsg message;
            message.mFeedback = kDemo[s];
            Post(message);
        }
    }
}

void cTutorialEvent::resetHUD() {
    iTutorialLinks& links = TutorialLinks();
    const int32_t s = stage();
    links.AllowContinue(false);
    m_bContinueAllowed = false;
    if (s < 1 || s > 10) {
        links.RemoveElement(kTutorialMetronomeElement);
    }
    if (s == 11 || s == 12) {
        links.DisplayElement(kTutorialFlourishElement, 0, 0);
    } else {
        links.RemoveElement(kTutorialFlourishElement);
    }
    switch (m_phase) {
        case kFirstTry:
        case kExplanation:
            links.SetText(StageMainTextID[s]);
            break;
        case kExplainFirstFailure:
            switch (StageFailType[s]) {
                case 0:
                    displayHelp();
                    break;
                case 1:
                    if (s == 12) {
                        links.SetText("AUDITION_SELMA_SPIN_FAIL");
                    } else if (s == 14) {
                        links.SetText("AUDITION_SELMA_CHARGE_FAIL");
                    }
                    break;
                case 3:
                    // A tie, including no errors at all, counts as bad tempo.
                    if (m_tempoErrors < m_wrongMoves) {
                        displayHelp();
                    } else {
                        links.SetText("AUDITION_SELMA_BADTEMPO");
                    }
                    break;
                default:
                    break;
            }
            break;
        case kExplainFailure:
            links.SetText("AUDITION_SELMA_FAIL");
            break;
        default:
            break;
    }
    m_tempoErrors = 0;
    m_wrongMoves = 0;
    m_failedSwing = kNoSwing;
    if (s == 15 || s == 16) {
        int32_t icons[3];
        for (int32_t i = 0; i < 3; ++i) {
            // Combos shorter than three swings fill up with icon 0; swings beyond the third are
            // not shown.
            icons[i] =
                i < m_sequence.GetNumSwings() ? SwingIcon(m_sequence.GetSwing(i).GetId()) : 0;
        }
        links.SetIcon(icons[0], icons[1], icons[2]);
    } else {
        links.SetIcon(StageIcon[s], 0, 0);
    }
    links.ResetFeedbackIcons(trying() ? StageNbFeedbackIcons[s] : 0);
}

void cTutorialEvent::displayHelp() {
    iTutorialLinks& links = TutorialLinks();
    const int32_t s = stage();
    int32_t screen = -1;
    tAuditionFlow& flow = cFeBE::Data.auditionFlow;
    if (s >= 7 && s <= 10) {
        flow.groovyId = StageGroovyID[s];
        flow.danceMoveType = 0;
        screen = kGroovyHelpScreen;
    } else if (s == 16) {
        // With no swing recorded as failed, the combo's last swing goes into the record instead.
        if (m_failedSwing == kNoSwing && m_sequence.GetNumSwings() > 0) {
            m_failedSwing = m_sequence.GetSwing(m_sequence.GetNumSwings() - 1).GetId();
        }
        flow.groovyId = m_failedSwing;
        flow.danceMoveType = 1;
        screen = kComboHelpScreen;
    }
    // The game pauses only while the screen shows: one the overlay cannot
    // show could never be closed.
    if (screen >= 0 && links.ShowHelpScreen(screen)) {
        links.PauseGame();
    }
    // Set even when no screen was shown, so updateTutorial still moves on after its beats.
    m_bHelpShown = true;
}
