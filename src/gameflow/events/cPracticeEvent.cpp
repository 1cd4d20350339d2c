#include "gameflow/events/cPracticeEvent.h"

#include "core/app/app_man.h"
#include "core/message/MsgBus.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/event_queue.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/score/cScoreMediator.h"

int32_t cPracticeEventLinks::ControlState() {
    const cRider* instructor =
        mCharacters != nullptr ? mCharacters->getContestantRider(0) : nullptr;
    return instructor != nullptr ? GamePopulation().GetControlState(instructor) : 0;
}

uint32_t cPracticeEventLinks::UpdateFrame() {
    return cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0;
}

void cPracticeEvent::init() {
    iChallengeLinks& links = ChallengeLinks();
    // The practice always plays song 0 on the training stage, whatever the
    // front end set.
    m_stage = kStage;
    m_songId = 0;
    for (iMediator* mediator : m_mediators) {
        mediator->init(this);
    }
    links.AddRiderDefinition(*this, 0);
    links.LoadCharacters(*this);
    links.LinkToStage(*this);
    links.LinkHudToRiders(*this);
    m_pPracticeLinks = std::make_unique<cPracticeEventLinks>(
        dynamic_cast<const cCharacterMediator*>(m_pCharacterMediator));
    m_pPracticeManager = std::make_unique<cPraticeMan>(m_pPracticeLinks.get());
    m_pPracticeManager->init();
    m_choreographyMode = kChoreographyImprovised;
    m_bInitialised = true;
    m_bSkipRequested = false;
}

void cPracticeEvent::start() {
    iChallengeLinks& links = ChallengeLinks();
    // No waiting state: the intro shows at once.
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

void cPracticeEvent::startLoading() {
    iChallengeLinks& links = ChallengeLinks();
    links.LoadDefaultCharacterPositions(*this);
    links.SetInitialStagePositions(*this);
    links.PlacePlayers(*this);
    links.StartIntro(*this);
    links.LoadSvmBanks(*this);
    links.LoadSong(*this);
}

void cPracticeEvent::startPlaying() {
    iChallengeLinks& links = ChallengeLinks();
    links.ProcessLoadedSong(*this);
    links.LoadChoreographies(*this);
    links.ProcessSvmBanks(*this);
    links.StartMusic(*this);
    if (auto* score = dynamic_cast<cScoreMediator*>(m_pScoreMediator)) {
        score->linkToDancerMoveQueries(m_numContestants);
    }
    // The character mediator gives the instructor the practice control.
    links.StartGame(*this);
    links.EnableHUD(*this);
    m_state = kEventPlaying;
    Milestones().EventState(*this);
    Milestones().MusicStarted(m_songId);
}

void cPracticeEvent::update() {
    if (m_bSkipRequested) {
        // Skipping a practice leaves the game, not just the event.
        cGameFlowMan::get()->exit();
        return;
    }
    if (m_bPaused) {
        return;
    }
    iChallengeLinks& links = ChallengeLinks();
    for (iMediator* mediator : m_mediators) {
        mediator->update();
    }
    const cMsgBus* bus = cMsgBus::ms_instance;
    switch (m_state) {
        case kEventIntro:
            if (!m_bIntroClosed && links.IsFinishedShowingOverlay(*this)) {
                m_bIntroClosed = true;
                startLoading();
            }
            if (m_bIntroClosed && links.EntryAnimationCompleted(*this)) {
                startPlaying();
            }
            break;
        case kEventPlaying:
            if (bus != nullptr && bus->ReadFrameMsg<MusicEndedMsg>() != nullptr) {
                links.StartOutro(*this);
                links.DisableHUD(*this);
                if (auto* score = dynamic_cast<cScoreMediator*>(m_pScoreMediator)) {
                    score->publishToBe();
                }
                m_state = kEventOutro;
                Milestones().MusicEnded(m_songId);
                Milestones().EventState(*this);
            }
            // The lesson runs through the update the song ended in.
            if (m_pPracticeManager != nullptr) {
                m_pPracticeManager->update();
            }
            break;
        case kEventOutro:
            if (bus != nullptr && bus->ReadFrameMsg<GameExitAnimCompleteMsg>() != nullptr) {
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

void cPracticeEvent::end() {
    m_state = kEventEnded;
    Milestones().EventState(*this);
}

cPracticeEvent* QueuePracticeSequence(int32_t songId, int32_t choreographyMode, int32_t danceStyle,
                                      int32_t skillLevel) {
    auto* event = new cPracticeEvent();
    event->m_stage = cPracticeEvent::kStage;
    event->addPlayer(0, cPracticeEvent::kInstructor, kBrainLocalDancer, -1);
    event->m_songId = songId;
    event->m_choreographyMode = static_cast<eChoreographyMode>(choreographyMode);
    event->m_danceStyle = danceStyle;
    event->setSkillLevel(0, static_cast<ePlayerSkillLevel>(skillLevel));
    StartSequenceWith(event, cPracticeEvent::kStage, true);
    return event;
}
