#include "gameflow/events/cPracticeEvent.h"

#include "characters/rider/Rider.h"
#include "core/app/app_man.h"
#include "core/message/MsgBus.h"
#include "dance/control/control_services.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/event_queue.h"
#include "gameflow/events/milestones.h"
#include "gameflow/events/practice_control_game_links.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/score/cScoreMediator.h"
#include "hud/DanceHud.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "world/world_log.h"

namespace {

constexpr int32_t kMetronomeElement = 18;

cHUDElement* PlayerElement(int32_t player, int32_t element) {
    const cHUDMan* hud = cHUDMan::HUDMan;
    if (hud == nullptr || player < 0 || player > 1 || hud->mPlayerHUD[player] == nullptr) {
        return nullptr;
    }
    return hud->mPlayerHUD[player]->GetElement(static_cast<eHUDElementID>(element));
}

bool IconSlot(int32_t type, int32_t priority) {
    return type >= 0 && type < MoveIconManager::kTypes && priority >= 0 &&
           priority < MoveIconManager::kPriorities;
}

}  // namespace

cRider* cPracticeEventLinks::instructor() const {
    return mCharacters != nullptr ? mCharacters->getContestantRider(0) : nullptr;
}

int32_t cPracticeEventLinks::ControlState() {
    const cRider* rider = instructor();
    return rider != nullptr ? GamePopulation().GetControlState(rider) : 0;
}

int32_t cPracticeEventLinks::Dancer() {
    cRiderControlBody body;
    body.bind(instructor());
    return instructor() != nullptr ? body.peepIndex() : 0;
}

bool cPracticeEventLinks::IsInstructorCharacter() {
    cRiderControlBody body;
    body.bind(instructor());
    return instructor() == nullptr || body.character() == cPracticeEvent::kInstructor;
}

bool cPracticeEventLinks::IsGuy() {
    const cRider* rider = instructor();
    return rider != nullptr && rider->isGuy();
}

void cPracticeEventLinks::PlayGroovy(const GroovyMove& groovy, GroovyAnimType type,
                                     float beatSeconds, float blend, float phase) {
    cRider* rider = instructor();
    if (rider == nullptr) {
        return;
    }
    cRiderControlBody body;
    body.bind(rider);
    groovy.PlayAnimation(&body, rider->isGuy(), type, beatSeconds, blend, phase);
}

void cPracticeEventLinks::PlayAnimation(int32_t anim) {
    cRider* rider = instructor();
    if (rider == nullptr) {
        return;
    }
    cRiderControlBody body;
    body.bind(rider);
    body.play(anim, false, -1.0f);
}

bool cPracticeEventLinks::HasElement(int32_t player, int32_t element) {
    return PlayerElement(player, element) != nullptr;
}

void cPracticeEventLinks::SetMetronomeFeedback(int32_t ball) {
    auto* metronome = dynamic_cast<cHUDElement_Metronome*>(PlayerElement(0, kMetronomeElement));
    if (metronome != nullptr) {
        metronome->mBallType = ball;
        metronome->mSabotaged = 0;
    }
}

MoveIconManager* cPracticeEventLinks::icons() {
    if (mHud == nullptr) {
        return nullptr;
    }
    if (DanceHud* dancer = mHud->getDanceHud(0)) {
        return &dancer->mIcons;
    }
    if (mOwnIcons == nullptr) {
        mOwnIcons = std::make_unique<MoveIconManager>(static_cast<eDancer>(0));
    }
    return mOwnIcons.get();
}

void cPracticeEventLinks::CreateMoveIcon(int32_t type, int32_t priority, const char* text,
                                         bool flagged, float start, float duration) {
    MoveIconManager* manager = icons();
    if (manager != nullptr && IconSlot(type, priority)) {
        manager->createMoveIcon(static_cast<MoveIconManager::eMoveIconType>(type),
                                static_cast<MoveIconManager::eMoveIconPriority>(priority),
                                cVKString(text != nullptr ? text : ""), flagged, start, duration);
    }
}

void cPracticeEventLinks::RemoveMoveIcon(int32_t type, int32_t priority) {
    MoveIconManager* manager = icons();
    if (manager != nullptr && IconSlot(type, priority)) {
        manager->purgeMoveIcon(static_cast<MoveIconManager::eMoveIconType>(type),
                               static_cast<MoveIconManager::eMoveIconPriority>(priority));
    }
}

void cPracticeEventLinks::UpdateMoveIcons() {
    if (mOwnIcons != nullptr) {
        mOwnIcons->update();
    }
}

void cPracticeEventLinks::ShowHelpScreen(int32_t screen) {
    const char* name = cScreensBE::getScreenName(static_cast<eFEScreen>(screen));
    mHelpShown = name != nullptr && GameStandIns().DisplayScreen(name, 0, false, false);
    if (!mHelpShown) {
        WorldReport("practice: help screen %d cannot be shown; the practice goes on unpaused\n",
                    static_cast<int>(screen));
    }
}

void cPracticeEventLinks::PauseGame() {
    // A help screen that did not show could never close: the game would
    // stay paused for good.
    if (!mHelpShown) {
        return;
    }
    mHelpShown = false;
    if (cGame* game = cGame::Current()) {
        game->onPauseFocus();
    }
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
        dynamic_cast<const cCharacterMediator*>(m_pCharacterMediator),
        dynamic_cast<const cHUDMediator*>(m_pHUDMediator));
    InstallPracticeControlGameLinks();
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
