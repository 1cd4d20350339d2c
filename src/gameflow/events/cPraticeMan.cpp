#include "gameflow/events/cPraticeMan.h"

#include <string>

#include "core/message/MsgBus.h"
#include "dance/stage/MoveMan.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "hud/HUDMan.h"
#include "world/world_log.h"

namespace {

constexpr int32_t kHelpGroovyScreen = 3;
constexpr int32_t kHelpComboScreen = 4;
constexpr int32_t kInstructorCharacter = 6;
constexpr int32_t kGroovyHelpBeats = 12;
constexpr int32_t kComboHelpMisses = 2;

MoveMan* DancerMoves(int32_t dancer) {
    const eDancer who = static_cast<eDancer>(dancer);
    return MoveMan::CanGet(who) ? MoveMan::Get(who) : nullptr;
}

}  // namespace

// The default links: the move manager of dancer 0 and the HUD manager.
void iPracticeLinks::AddGroovyToTarget(const GroovyMove& groovy) {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->AddGroovyToTarget(groovy, 0.0f);
    }
}
void iPracticeLinks::AddGroovyToPlayer(const GroovyMove& groovy) {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->AddGroovyToPlayer(groovy);
    }
}
void iPracticeLinks::AddIdle() {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->AddIdle();
    }
}
void iPracticeLinks::AddSequenceTrigger(const Sequence& sequence) {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->AddSequenceTrigger(sequence, 0.0f);
    }
}
void iPracticeLinks::SetTimelineStyle(DanceStyle style) {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->GetPlayerTimeline().m_danceStyle = style;
        moves->GetTargetTimeline().m_danceStyle = style;
    }
}
void iPracticeLinks::SetPlayerGroovyVelocity(float velocity) {
    if (MoveMan* moves = DancerMoves(Dancer())) {
        moves->GetQuery().m_playerGroovyVelocity = velocity;
    }
}
MoveQuery::eGroovyStatus iPracticeLinks::GroovyStatus() {
    MoveMan* moves = DancerMoves(Dancer());
    return moves != nullptr ? moves->GetQuery().GetGroovyStatus() : MoveQuery::kGroovyNoTarget;
}
bool iPracticeLinks::OngoingTargetGroovyValid() {
    MoveMan* moves = DancerMoves(Dancer());
    return moves != nullptr && moves->GetQuery().GetOngoingTargetGroovy().IsValid();
}
int32_t iPracticeLinks::PlayerTimeMs() {
    MoveMan* moves = DancerMoves(Dancer());
    return moves != nullptr ? moves->GetQuery().m_playerIt.GetTime() : 0;
}
bool iPracticeLinks::CurrentSequence(int32_t* swings) {
    MoveMan* moves = DancerMoves(0);
    if (moves == nullptr) {
        return false;
    }
    const MoveQuery::Iterator it = moves->GetQuery().GetCurrentSequenceIterator();
    if (!it.IsValid()) {
        return false;
    }
    *swings = it.GetSequence().GetNumSwings();
    return true;
}
MoveQuery::eSwingStatus iPracticeLinks::SwingStatus(int32_t index) {
    MoveMan* moves = DancerMoves(0);
    if (moves == nullptr) {
        return MoveQuery::kSwingWaiting;
    }
    const MoveQuery& query = moves->GetQuery();
    return query.GetSwingStatus(query.GetCurrentSequenceIterator(), index);
}
SwingId iPracticeLinks::SequenceSwing(int32_t index) {
    MoveMan* moves = DancerMoves(Dancer());
    if (moves == nullptr) {
        return kSwingNone;
    }
    return moves->GetQuery().GetCurrentSequenceIterator().GetSequence().GetSwing(index).GetId();
}
void iPracticeLinks::DisplayElement(int32_t player, int32_t element, int32_t a, int32_t b) {
    if (cHUDMan* hud = cHUDMan::HUDMan) {
        hud->DisplayElement(player, static_cast<eHUDElementID>(element), tUniVar32(a),
                            tUniVar32(b));
    }
}
void iPracticeLinks::RemoveElement(int32_t player, int32_t element) {
    if (cHUDMan* hud = cHUDMan::HUDMan) {
        hud->RemoveElement(player, static_cast<eHUDElementID>(element));
    }
}

cPraticeMan::cPraticeMan(iPracticeLinks* links) : m_links(links) {}

void cPraticeMan::init() {
    static constexpr int32_t kAnims[6] = {176, 177, 178, 179, 180, 181};
    for (int i = 0; i < 6; ++i) {
        m_swingAnims[i] = kAnims[i];
    }
}

int32_t cPraticeMan::groovyBeats() const {
    const GroovyMove groovy(m_groovyId);
    return groovy.IsValid() ? groovy.GetBeatCount() : 0;
}

void cPraticeMan::update() {
    if (m_links->ControlState() != kPracticeControl) {
        return;
    }
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (const sBeatMsg* beat = bus != nullptr ? bus->ReadFrameMsg<sBeatMsg>() : nullptr) {
        m_beatFrame = m_links->UpdateFrame();
        m_beatLength = static_cast<float>(beat->mBeatLengthMs) / 1000.0f;
        m_lastBeat = beat->mBeat;
        if (m_waitBeats > 0) {
            --m_waitBeats;
        }
        if (m_lastBeat >= m_startBeat) {
            TriggerMove();
        }
    }
    if (m_lastBeat < m_startBeat || m_beatLength == -1.0f) {
        return;
    }
    if (!m_bSequenceRunning && m_moveType == 0) {
        UpdateMetronome();
    }
    if (m_waitBeats == 0) {
        if (m_bSequenceRunning || m_moveType == 1) {
            updateInputsForSequences();
        } else if (m_moveType == 0) {
            updateInputsForGroovyMoves();
        }
    }
    if (NeedToDisplayHelp()) {
        DisplayHelp();
    }
    m_links->UpdateMoveIcons();
}

void cPraticeMan::TriggerMove() {
    const tPrepareFlow& choice = cFeBE::Data.prepareFlow;
    if (m_bPaused || choice.danceMoveType != m_moveType || choice.groovyId != m_groovyId ||
        choice.sequenceId != m_sequenceId || choice.danceStyle != m_lessonDanceStyle) {
        setCurrentMove(choice.danceMoveType, choice.groovyId, choice.sequenceId,
                       static_cast<DanceStyle>(choice.danceStyle));
    }
    if (!m_bTriggerMove || m_waitBeats != 0 || m_bSequenceRunning) {
        return;
    }
    if (m_moveType == 0) {
        const GroovyMove groovy(m_groovyId);
        const float phase = m_beatLength > 0.0f
                                ? static_cast<float>(m_links->UpdateFrame() - m_beatFrame) *
                                      0.016666668f / m_beatLength
                                : 0.0f;
        m_links->PlayGroovy(
            groovy, m_links->IsInstructorCharacter() ? kGroovyAnimInstructor : kGroovyAnimDance,
            m_beatLength, 0.23f, phase);
        m_bTriggerMove = false;
        if (!m_bMetronomeShown) {
            DisplayMetronome(groovy);
        }
        m_links->AddGroovyToTarget(groovy);
        ShowGroovyIcon(groovy);
    } else {
        const Sequence sequence = Sequence::GetSequence(static_cast<eDancer>(m_links->Dancer()),
                                                        m_sequenceLevel, m_lessonDanceStyle);
        m_links->AddSequenceTrigger(sequence);
        m_bTriggerMove = false;
        m_swingIndex = 0;
        m_bSwingDone = true;
        HideGroovyIcon();
        m_bSequenceRunning = true;
        for (int32_t player = 0; player < 2; ++player) {
            m_links->DisplayElement(player, kHelpBar, 0, 40);
        }
        m_links->CreateMoveIcon(1, 0, "BuildUp", false, 0.0f, 0.0f);
    }
}

bool cPraticeMan::setCurrentMove(int32_t moveType, int32_t groovyId, int32_t sequenceId,
                                 DanceStyle style) {
    const ItemDB* items = ItemDB::Instance();
    if (items == nullptr || sequenceId < 0 || sequenceId >= items->GetNumSequences()) {
        WorldReport("cPraticeMan: sequence %d is outside the item database; the lesson stays\n",
                    static_cast<int>(sequenceId));
        return false;
    }
    m_moveType = moveType;
    m_groovyId = groovyId;
    m_sequenceId = sequenceId;
    m_sequenceLevel = items->GetSequence(sequenceId)->mLevel;
    m_lessonDanceStyle = style;
    m_bTriggerMove = true;
    m_missedMoves = 0;
    m_bPaused = false;
    if (style != m_timelineDanceStyle) {
        m_links->SetTimelineStyle(style);
        m_timelineDanceStyle = style;
    }
    return true;
}

void cPraticeMan::SetCurrentSequence(DanceStyle style, int32_t level) {
    m_moveType = 1;
    m_lessonDanceStyle = style;
    m_sequenceLevel = level;
    m_bTriggerMove = true;
    m_missedMoves = 0;
}

void cPraticeMan::SetCurrentGroovyMove(int32_t groovyId) {
    m_moveType = 0;
    m_groovyId = groovyId;
    m_bTriggerMove = true;
    m_missedMoves = 0;
}

void cPraticeMan::updateInputsForGroovyMoves() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    const InputFrameResults* input = bus->ReadFrameMsg<InputFrameResults>();
    while (input != nullptr && input->mDancer != m_links->Dancer()) {
        input = bus->NextReadFrameMsg(input);
    }
    if (input == nullptr) {
        return;
    }
    if (input->mGroovyVelocity > 0.0f) {
        m_links->SetPlayerGroovyVelocity(input->mGroovyVelocity);
    }
    const GroovyMove danced(input->mGroovyId);
    if (danced.IsValid() && input->mIdle == 0) {
        m_links->AddGroovyToPlayer(danced);
        m_bTriggerMove = true;
        m_bMissedGroovy = false;
    } else {
        ++m_missedMoves;
        m_bMissedGroovy = true;
        m_links->AddIdle();
    }
    m_waitBeats = groovyBeats();
}

void cPraticeMan::comboEnded() {
    m_bTriggerMove = true;
    m_bSequenceRunning = false;
    m_links->PlayAnimation(kIdleAnim);
    for (int32_t player = 0; player < 2; ++player) {
        m_links->DisplayElement(player, kHelpBar, 0, 100);
    }
}

void cPraticeMan::updateInputsForSequences() {
    UpdateSwingAnimations();
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    const int32_t dancer = m_links->Dancer();
    for (const ChargeMsg* charge = bus->ReadFrameMsg<ChargeMsg>(); charge != nullptr;
         charge = bus->NextReadFrameMsg(charge)) {
        if (charge->mDancer != dancer || charge->mEnded == 0) {
            continue;
        }
        if (charge->mSuccess != 0 && charge->mNumFullSections == m_sequenceLevel) {
            m_links->PlayAnimation(kIdleAnim);
        } else {
            // The charge fell short: show the combo again a little later.
            ++m_missedMoves;
            m_waitBeats = kPauseBeats;
            comboEnded();
        }
        m_links->RemoveMoveIcon(1, 0);
    }
    for (const SequenceCompleteMsg* done = bus->ReadFrameMsg<SequenceCompleteMsg>();
         done != nullptr; done = bus->NextReadFrameMsg(done)) {
        if (done->mDancer != dancer) {
            continue;
        }
        if (done->mResult == SequenceCompleteMsg::kFailed ||
            done->mResult == SequenceCompleteMsg::kApproved) {
            ++m_missedMoves;
        }
        m_waitBeats = kComboDoneBeats;
        comboEnded();
    }
}

void cPraticeMan::UpdateSwingAnimations() {
    int32_t swings = 0;
    if (!m_links->CurrentSequence(&swings)) {
        return;
    }
    const MoveQuery::eSwingStatus status =
        m_swingIndex < swings ? m_links->SwingStatus(m_swingIndex) : MoveQuery::kSwingWaiting;
    if (status == MoveQuery::kSwingRight || status == MoveQuery::kSwingWrong) {
        m_bSwingDone = true;
        ++m_swingIndex;
    } else if (status == MoveQuery::kSwingOpen && m_bSwingDone) {
        const int32_t swing = static_cast<int32_t>(m_links->SequenceSwing(m_swingIndex));
        m_bSwingDone = false;
        if (swing >= 0 && swing < 6) {
            m_links->PlayAnimation(m_swingAnims[swing]);
        }
    }
}

void cPraticeMan::DisplayMetronome(const GroovyMove& groovy) {
    m_links->DisplayElement(0, kMetronome, groovy.GetMetronomeType(),
                            static_cast<int32_t>(1000.0f * m_beatLength));
    SetMetronomeFeedback(GetGroovyFeedbackBallType());
    m_bMetronomeShown = true;
}

void cPraticeMan::SetMetronomeFeedback(int32_t ball) {
    m_links->SetMetronomeFeedback(ball);
}

void cPraticeMan::UpdateMetronome() {
    if (m_links->HasElement(0, kMetronome) && m_links->OngoingTargetGroovyValid() &&
        m_lastBeat % 2 == 0) {
        SetMetronomeFeedback(GetGroovyFeedbackBallType());
    }
}

int32_t cPraticeMan::GetGroovyFeedbackBallType() const {
    if (m_bMissedGroovy) {
        return 4;
    }
    switch (m_links->GroovyStatus()) {
        case MoveQuery::kGroovyGood:
            return 0;
        case MoveQuery::kGroovyWrong:
            return 4;
        case MoveQuery::kGroovyTooFast:
            return 2;
        case MoveQuery::kGroovyTooSlow:
            return 1;
        case MoveQuery::kGroovyFarOff:
            return 3;
        case MoveQuery::kGroovyNone:
            return 5;
        default:
            return 6;
    }
}

int32_t cPraticeMan::GetMaxMissedMoves() const {
    return m_moveType == 0 ? kGroovyHelpBeats : kComboHelpMisses;
}

bool cPraticeMan::NeedToDisplayHelp() const {
    if (m_moveType == 0) {
        return m_missedMoves * groovyBeats() > kGroovyHelpBeats;
    }
    return m_missedMoves >= kComboHelpMisses;
}

void cPraticeMan::DisplayHelp() {
    const int32_t screen =
        cFeBE::Data.prepareFlow.danceMoveType != 0 ? kHelpComboScreen : kHelpGroovyScreen;
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(screen);
    cScreensBE::Data.secondScreen = 2;
    cScreensBE::Data.pauseMenu = true;
    m_links->ShowHelpScreen(screen);
    m_missedMoves = 0;
    m_links->PauseGame();
}

void cPraticeMan::ShowGroovyIcon(const GroovyMove& groovy) {
    m_links->RemoveMoveIcon(0, 2);
    const std::string text = "Groovy" + std::to_string(groovy.GetId());
    m_links->CreateMoveIcon(0, 2, text.c_str(), true, static_cast<float>(m_links->PlayerTimeMs()),
                            0.0f);
}

void cPraticeMan::HideGroovyIcon() {
    m_links->RemoveMoveIcon(0, 2);
}

void cPraticeMan::Pause() {
    m_waitBeats = kPauseBeats;
    m_links->PlayAnimation(kIdleAnim);
    if (m_moveType == 0) {
        m_links->RemoveElement(0, kMetronome);
        m_bMetronomeShown = false;
        HideGroovyIcon();
    } else {
        m_links->RemoveElement(0, kComboElement);
    }
    m_bPaused = true;
}
