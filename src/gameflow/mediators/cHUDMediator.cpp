#include "gameflow/mediators/cHUDMediator.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "characters/rider/Rider.h"
#include "core/message/MsgBus.h"
#include "core/xml/StrICmp.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/Sequence.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/game/iGameEvent.h"
#include "hud/DanceFeedbackHud.h"
#include "hud/DanceHud.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "ui/vex/VexRuntime.h"

namespace {

// Game-type bits and the values events are built with.
constexpr uint32_t kDanceBit = 1;
constexpr uint32_t kKaraokeBit = 2;
constexpr uint32_t kEditionBit = 64;
constexpr uint32_t kTutorialType = 9;
constexpr uint32_t kPracticeType = 17;
constexpr uint32_t kCutSceneType = 32;

// The HUD movie's functions in the in-game overlay movie.
constexpr const char* kInitHud = "ROZEVE.initHUD";
constexpr const char* kIsLoaded = "ROZEVE.isLoaded";
constexpr const char* kReleaseHud = "ROZEVE.releaseHUD";

iHUDMediatorLinks gDefaultLinks;
iHUDMediatorLinks* gLinks = &gDefaultLinks;

// The score of the player's latest score message of the read window; -1.0
// when the player has none.
float LatestScore(int32_t player) {
    const cMsgBus* bus = cMsgBus::ms_instance;
    float score = -1.0f;
    if (bus == nullptr) {
        return score;
    }
    for (const ScoreStatusMsg* msg = bus->ReadFrameMsg<ScoreStatusMsg>(); msg != nullptr;
         msg = bus->NextReadFrameMsg(msg)) {
        if (msg->mPlayer == player) {
            score = msg->mScore;
        }
    }
    return score;
}

const sBeatMsg* FirstBeat() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    return bus != nullptr ? bus->ReadFrameMsg<sBeatMsg>() : nullptr;
}

}  // namespace

bool iHUDMediatorLinks::CallMovieFunction(const char* function, int count,
                                          const char* const* arguments, char* answer,
                                          size_t answerSize) {
    if (answer != nullptr && answerSize > 0) {
        answer[0] = '\0';
    }
    return VexCallFunctionArgs(function, answer, answerSize, nullptr, count, arguments) != 0;
}

void iHUDMediatorLinks::UpdateMovieRuntime(uint32_t elapsedMs) {
    VexUpdate(elapsedMs);
}

bool iHUDMediatorLinks::IsSongLooping() {
    const Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    const Audio::cQoxMusic* music = audio != nullptr ? audio->GetQoxMusic() : nullptr;
    return music != nullptr && music->IsLooping();
}

iHUDMediatorLinks& HUDMediatorLinks() {
    return *gLinks;
}

void SetHUDMediatorLinks(iHUDMediatorLinks* links) {
    gLinks = links != nullptr ? links : &gDefaultLinks;
}

cHUDMediator::cHUDMediator() {
    m_type = kMediatorHUD;
}

cHUDMediator::~cHUDMediator() {
    purgeDanceHud(kDancerFirst);
    purgeDanceHud(kDancerSecond);
    purgeDanceFeedbackHud();
}

cHUDMan* cHUDMediator::hud() const {
    return m_pHUDMan != nullptr && m_pHUDMan == cHUDMan::HUDMan ? m_pHUDMan : nullptr;
}

tBEGameType cHUDMediator::gameType() const {
    return m_pEvent != nullptr ? m_pEvent->m_gameType : kGameTypeInvalid;
}

uint32_t cHUDMediator::numContestants() const {
    return m_pEvent != nullptr ? m_pEvent->m_numContestants : 0;
}

DanceHud* cHUDMediator::getDanceHud(int dancer) const {
    return dancer >= 0 && dancer < kNumDancers ? m_pDanceHuds[dancer] : nullptr;
}

void cHUDMediator::init(iGameEvent* event) {
    m_pEvent = event;
    // There is one HUD manager at a time, the one the game module made.
    m_pHUDMan = cHUDMan::HUDMan;
    m_bEnabled = false;
    m_bDisplayed = false;
    createHudName();

    const uint32_t g = static_cast<uint32_t>(gameType());
    const bool replay = event != nullptr && event->m_bIsReplay;
    const bool overlayOnly = g == kCutSceneType || g == kPracticeType || g == kTutorialType;
    m_bReplay = replay;
    m_bKaraoke = !replay && (g & kKaraokeBit) != 0;
    m_bDanceHud = !replay && (g & kDanceBit) != 0 && g != kPracticeType;
    m_bEdition = !replay && (g & kEditionBit) != 0;
    m_bFlourish = !replay && !overlayOnly && (g & kKaraokeBit) == 0;
    m_bCountdown = !replay && !overlayOnly;
    m_bSabotage = !replay && !overlayOnly;
    m_bPractice = !replay && g == kPracticeType;

    m_bMovieLoaded = false;
    m_bMovieInitialised = false;
    loadFEHUD();
}

const char* cHUDMediator::hudNameGameType() const {
    switch (static_cast<uint32_t>(gameType())) {
        case 1:
        case 5:
            return "Dance";
        case 2:
        case 6:
            return "Karaoke";
        case kTutorialType:
            return "Audition";
        case kPracticeType:
            return "Practice";
        case kCutSceneType:
            return "CutScene";
        case 65:
        case 69:
            return "Edition";
        default:
            return "";
    }
}

const char* cHUDMediator::hudNameIsMultiplayer() const {
    return numContestants() >= 2 ? "Multiplayer" : "";
}

const char* cHUDMediator::hudNameIsWideScreen() const {
    return HudGraphics().GetTVDisplayFormat() == 1 ? "Widescreen" : "";
}

void cHUDMediator::createHudName() {
    m_hudName = "Hud";
    m_hudName += hudNameGameType();
    // A cut scene's HUD is the same whoever watches and on any screen.
    if (static_cast<uint32_t>(gameType()) != kCutSceneType) {
        m_hudName += hudNameIsMultiplayer();
        m_hudName += hudNameIsWideScreen();
    }
}

bool cHUDMediator::askMovie(const char* function, int count, const char* const* arguments) {
    char answer[kAnswerSize] = {};
    if (!HUDMediatorLinks().CallMovieFunction(function, count, arguments, answer, sizeof(answer))) {
        return false;
    }
    answer[sizeof(answer) - 1] = '\0';
    return stricmp(answer, "true") == 0;
}

void cHUDMediator::loadFEHUD() {
    if (!m_bMovieInitialised) {
        const char* name = m_hudName.c_str();
        m_bMovieInitialised = askMovie(kInitHud, 1, &name);
        return;
    }
    if (!m_bMovieLoaded) {
        m_bMovieLoaded = askMovie(kIsLoaded, 0, nullptr);
    }
}

void cHUDMediator::linkToRider(int player, cRider* rider) {
    if (player < 0 || player >= kNumDancers) {
        return;
    }
    if (cHUDMan* man = hud()) {
        if (cHUDFXMan* list = man->mPlayerHUD[player]) {
            list->LinkToRider(rider);
        }
    }
    m_bSecondPlayerHuman = player == 1 && rider != nullptr && rider->isHuman();
}

void cHUDMediator::enableHUD() {
    cHUDMan* man = hud();
    if (man == nullptr || m_bEnabled) {
        return;
    }
    man->EnableAllElements(-1);
    man->ShowFlashHUD();
    m_bEnabled = true;
    m_bDisplayed = false;
}

void cHUDMediator::disableHUD() {
    cHUDMan* man = hud();
    if (man == nullptr || !m_bEnabled) {
        return;
    }
    man->DisableAllElements(-1);
    man->HideFlashHUD();
    m_bEnabled = false;
    m_bDisplayed = false;
}

void cHUDMediator::reset() {
    if (m_bEnabled) {
        disableHUD();
    }
}

void cHUDMediator::display(int player, int element, int32_t a, int32_t b) {
    if (cHUDMan* man = hud()) {
        man->DisplayElement(player, static_cast<eHUDElementID>(element), tUniVar32(a),
                            tUniVar32(b));
    }
}

void cHUDMediator::displayHUD() {
    if (m_bDisplayed || !m_bMovieLoaded || hud() == nullptr) {
        return;
    }
    const uint32_t g = static_cast<uint32_t>(gameType());
    const bool two = numContestants() > 1;
    if (m_bReplay) {
        display(0, HUD_WIIBUTTON, 0, 0);
        if (g == kTutorialType) {
            display(0, HUD_AUDITIONOVERLAY, 0, 0);
        }
        m_bDisplayed = true;
        return;
    }
    if (m_bPractice) {
        createDanceFeedbackHud();
    }
    if (m_bKaraoke) {
        display(0, HUD_KARAOKE, 0, two ? 1 : 0);
        display(0, HUD_MICVOLUME, 0, 0);
        createDanceFeedbackHud();
        display(0, HUD_CROWDMETER, 0, 0);
        if (two) {
            display(1, HUD_CROWDMETER, 0, 0);
        }
        display(0, HUD_PLAYERNAMES, 1, 0);
        if (two) {
            display(1, HUD_PLAYERNAMES, 1, 0);
        }
        // Each singer's bubble counts down the seconds to its dancer's next
        // sequence; it draws nothing while none lies ahead.
        display(0, HUD_KARAOKEBUBBLE, kDancerFirst, 0);
        if (two) {
            display(1, HUD_KARAOKEBUBBLE, kDancerSecond, 0);
        }
    }
    if (m_bDanceHud) {
        createDanceFeedbackHud();
        createDanceHud(kDancerFirst);
        if (two) {
            createDanceHud(kDancerSecond);
        }
        if (!m_bEdition) {
            display(0, HUD_REZIVIDUDE, 0, 0);
        }
    }
    if (m_bEdition) {
        display(0, HUD_DANCEMETERS, 0, 0);
        if (two) {
            display(1, HUD_DANCEMETERS, 1, 0);
        }
    }
    if (m_bFlourish) {
        display(0, HUD_FLOURISH, 0, 0);
        if (two) {
            display(1, HUD_FLOURISH, 1, 0);
        }
        display(0, HUD_PLAYERNAMES, 0, 0);
        if (two) {
            display(1, HUD_PLAYERNAMES, 0, 0);
        }
        display(0, HUD_AVATAR, 0, 0);
        if (two) {
            display(1, HUD_AVATAR, 0, 0);
        }
    }
    // A song of no length has nothing to count down to.
    if (m_bCountdown && HudGame().GetSongLength() > 0.0f) {
        display(0, HUD_ENDCOUNTDOWN, 0, 0);
    }
    if (m_bSabotage) {
        display(0, HUD_SABOTAGEICON, 0, 0);
        display(0, HUD_FLASH, 0, 0);
        if (two) {
            display(1, HUD_SABOTAGEICON, 1, 0);
            display(1, HUD_FLASH, 1, 0);
        }
    }
    if (g == kPracticeType) {
        display(0, HUD_PRACTICEHELPBAR, 0, 100);
    }
    if (g == kTutorialType) {
        display(0, HUD_AUDITIONOVERLAY, 0, 0);
    }
    m_bDisplayed = true;
}

void cHUDMediator::createDanceFeedbackHud() {
    if (m_pDanceFeedbackHud != nullptr) {
        return;
    }
    m_pDanceFeedbackHud = new DanceFeedbackHud(
        numContestants() > 1, (static_cast<uint32_t>(gameType()) & kKaraokeBit) != 0,
        HUDMediatorLinks().IsSongLooping());
}

void cHUDMediator::createDanceHud(eDancer dancer) {
    if (dancer < 0 || dancer >= kNumDancers || m_pDanceHuds[dancer] != nullptr) {
        return;
    }
    const bool audition =
        m_pEvent != nullptr && m_pEvent->m_choreographyMode == kChoreographyAudition;
    m_pDanceHuds[dancer] = new DanceHud(dancer, audition);
}

void cHUDMediator::purgeDanceHud(eDancer dancer) {
    if (dancer < 0 || dancer >= kNumDancers) {
        return;
    }
    // The dance HUD's move-icon manager goes with it.
    delete m_pDanceHuds[dancer];
    m_pDanceHuds[dancer] = nullptr;
}

void cHUDMediator::purgeDanceFeedbackHud() {
    delete m_pDanceFeedbackHud;
    m_pDanceFeedbackHud = nullptr;
}

void cHUDMediator::removeTrainer() {
    m_bTrainerPending = false;
    if (cHUDMan* man = hud()) {
        man->RemoveElement(0, HUD_REZIVIDUDE);
    }
}

void cHUDMediator::displayTrainer(eDancer dancer) {
    if (dancer < 0 || dancer >= kNumDancers) {
        return;
    }
    iHUDMediatorLinks& links = HUDMediatorLinks();
    const int other = 1 - static_cast<int>(dancer);
    m_bTrainerPending = false;
    if (m_trainerShown[other] && !m_trainerShown[dancer]) {
        removeTrainer();
    }
    links.SetTrainerId(dancer);
    m_trainerShown[dancer] = true;
    m_trainerShown[other] = false;

    const DanceHud* danceHud = m_pDanceHuds[dancer];
    if (danceHud == nullptr) {
        removeTrainer();
        return;
    }
    switch (danceHud->mTrainerMode) {
        case DanceHud::kTrainerFlourish:
            links.TriggerSpinAnimation();
            display(0, HUD_REZIVIDUDE, m_trainerDancer, 0);
            break;
        case DanceHud::kTrainerCharge:
            links.TriggerChargeAnimation();
            display(0, HUD_REZIVIDUDE, m_trainerDancer, 0);
            break;
        case DanceHud::kTrainerIdle:
            links.TriggerIdleAnimation();
            display(0, HUD_REZIVIDUDE, m_trainerDancer, 0);
            break;
        case DanceHud::kTrainerCombo: {
            // The first swing of dancer 0's current sequence still to do.
            SwingMove swing;
            if (MoveMan::CanGet(kDancerFirst)) {
                const MoveQuery& query = MoveMan::Get(kDancerFirst)->GetQuery();
                const MoveTimeline::Iterator it = query.GetCurrentSequenceIterator();
                const Sequence sequence = it.IsValid() ? it.GetSequence() : Sequence();
                for (int i = 0; i < sequence.GetNumSwings(); ++i) {
                    if (query.GetSwingStatus(it, i) == MoveQuery::kSwingOpen) {
                        swing = sequence.GetSwing(i);
                        break;
                    }
                }
            }
            if (swing.IsValid()) {
                links.SetSwingMoveAnimationType(swing);
                display(0, HUD_REZIVIDUDE, m_trainerDancer, 0);
            } else {
                removeTrainer();
            }
            break;
        }
        default: {
            // A groovy move waits for the next beat to be shown.
            const GroovyMove groovy = danceHud->mQuery != nullptr
                                          ? danceHud->mQuery->GetOngoingTargetGroovy()
                                          : GroovyMove();
            if (groovy.IsValid()) {
                m_bTrainerPending = true;
                links.SetMoveAnimationType(groovy);
            } else {
                removeTrainer();
            }
            break;
        }
    }
}

void cHUDMediator::chooseTrainer() {
    DanceHud* first = m_pDanceHuds[kDancerFirst];
    DanceHud* second = m_pDanceHuds[kDancerSecond];
    if (second != nullptr && m_bSecondPlayerHuman) {
        const bool firstAsks = first != nullptr && first->mTrainerWanted;
        const bool secondAsks = second->mTrainerWanted;
        if (firstAsks && secondAsks) {
            // Both need help: the one doing worse gets it, once both scores
            // are known.
            const float firstScore = LatestScore(0);
            const float secondScore = LatestScore(1);
            if (firstScore >= 0.0f && secondScore >= 0.0f) {
                if (first->mTrainerShownCount > kTrainerShownLimit ||
                    second->mTrainerShownCount > kTrainerShownLimit) {
                    first->mTrainerShownCount = 0;
                    second->mTrainerShownCount = 0;
                }
                m_trainerDancer = secondScore < firstScore ? 1 : 0;
                displayTrainer(static_cast<eDancer>(m_trainerDancer));
            }
        } else if (firstAsks || secondAsks) {
            m_trainerDancer = firstAsks ? 0 : 1;
            displayTrainer(static_cast<eDancer>(m_trainerDancer));
        } else {
            removeTrainer();
        }
    } else if (first != nullptr) {
        m_trainerDancer = 0;
        if (first->mTrainerWanted) {
            displayTrainer(kDancerFirst);
        } else {
            removeTrainer();
        }
    }
}

void cHUDMediator::update() {
    if (!m_bMovieLoaded) {
        loadFEHUD();
        return;
    }
    cHUDMan* man = hud();
    if (man == nullptr) {
        return;
    }
    if (m_bEnabled) {
        displayHUD();
        man->Update();
        const float t = HudGame().GetSongTime();
        const cMsgBus* bus = cMsgBus::ms_instance;
        for (const sBeatMsg* beat = FirstBeat(); beat != nullptr;
             beat = bus->NextReadFrameMsg(beat)) {
            if (beat->mLastBeat != 0) {
                m_trainerEndTime = static_cast<float>(beat->mScheduledTimeMs) / 1000.0f;
            }
        }
        // Past the last beat of a song that ends, the trainer goes and the
        // dance HUDs rest.
        if (!HUDMediatorLinks().IsSongLooping() && m_trainerEndTime > -1.0f &&
            t >= m_trainerEndTime) {
            removeTrainer();
            return;
        }
    }
    chooseTrainer();
    for (DanceHud* danceHud : m_pDanceHuds) {
        if (danceHud != nullptr) {
            danceHud->update();
        }
    }
    if (m_pDanceFeedbackHud != nullptr) {
        m_pDanceFeedbackHud->Update();
    }
    if (m_bTrainerPending && FirstBeat() != nullptr) {
        display(0, HUD_REZIVIDUDE, m_trainerDancer, 0);
        m_bTrainerPending = false;
    }
}

void cHUDMediator::purge() {
    if (m_bMovieInitialised) {
        char answer[kAnswerSize] = {};
        HUDMediatorLinks().CallMovieFunction(kReleaseHud, 0, nullptr, answer, sizeof(answer));
        m_bMovieLoaded = false;
        m_bMovieInitialised = false;
    }
    purgeDanceHud(kDancerFirst);
    purgeDanceHud(kDancerSecond);
    purgeDanceFeedbackHud();
    HUDMediatorLinks().UpdateMovieRuntime(0);
}
