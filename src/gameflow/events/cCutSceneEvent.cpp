#include "gameflow/events/cCutSceneEvent.h"

#include <cmath>
#include <cstdio>

#include "characters/rider/Rider.h"
#include "core/memory/MemorySystem.h"
#include "dance/stage/Stage.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/mediators/cCameraMediator.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/mediators/cWorldMediator.h"
#include "world/world_log.h"

namespace {

constexpr float kTwoPi = 6.2831855f;

void CopyUnits(char16_t* to, const char16_t* from, int32_t units) {
    int32_t i = 0;
    for (; from != nullptr && i < units - 1 && from[i] != u'\0'; ++i) {
        to[i] = from[i];
    }
    for (; i < units; ++i) {
        to[i] = u'\0';
    }
}

}  // namespace

cCutSceneEvent::~cCutSceneEvent() {
    delete m_pCutSceneDB;
}

t4Vector cCutSceneEvent::FacingFor(const t4Vector& stageDirection, float heading) {
    const float angle = std::fmod(heading, kTwoPi);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return t4Vector(stageDirection.x * c - stageDirection.y * s,
                    stageDirection.x * s + stageDirection.y * c, stageDirection.z, 0.0f);
}

void cCutSceneEvent::contestantName(int32_t slot, char16_t* name, int32_t units) const {
    const char16_t* text = nullptr;
    if (slot >= 0 && static_cast<uint32_t>(slot) < m_numContestants && slot < kMaxRiders) {
        const RiderDefinition& rider = m_riders[slot];
        if (rider.bCustomCharacter) {
            const tBECustomCharacterData* custom =
                cCommonBE::getCustomCharacterBySlot(rider.customCharacterSlot);
            text = custom != nullptr ? custom->name : nullptr;
            // A profile made without a name goes by its base character's
            // name, as the show's screens call it, so a line never greets
            // nobody ("Welcome, !").
            if (custom != nullptr && custom->name[0] == u'\0') {
                text = RosterName(custom->character);
            }
        } else {
            text = RosterName(rider.character);
        }
    }
    CopyUnits(name, text, units);
}

const char16_t* cCutSceneEvent::RosterName(eCharacter character) {
    if (character < 0 || character >= kCharacterCount) {
        return nullptr;
    }
    const char16_t* text = cCommonBE::getLocalizedCharacterNameByID(character);
    if (text != nullptr && text[0] != u'\0') {
        return text;
    }
    // The show's own roster names, which its screens show.
    char key[32];
    std::snprintf(key, sizeof(key), "~SHOW_CONTESTANT_%d", static_cast<int>(character));
    return GameDataServices().GetStringByName(key, true);
}

void cCutSceneEvent::init() {
    iChallengeLinks& links = ChallengeLinks();
    m_danceStyle = 0;
    for (iMediator* mediator : m_mediators) {
        mediator->init(this);
    }
    delete m_pCutSceneDB;
    m_pCutSceneDB = new (Memory::kAllocMem2) IGCDB(m_cutSceneType);
    if (m_pCutSceneDB == nullptr) {
        WorldReport("cCutSceneEvent: no memory for cut scene %d; it ends at once\n",
                    static_cast<int>(m_cutSceneType));
    }

    auto* characters = dynamic_cast<cCharacterMediator*>(m_pCharacterMediator);
    const int32_t contestants =
        static_cast<int32_t>(m_numContestants < kMaxRiders ? m_numContestants : kMaxRiders);
    for (int32_t slot = 0; slot < contestants; ++slot) {
        links.AddRiderDefinition(*this, slot);
    }
    const int32_t actors = m_pCutSceneDB != nullptr ? m_pCutSceneDB->mActorCount : 0;
    if (characters != nullptr) {
        for (int32_t actor = contestants; actor < actors; ++actor) {
            characters->addNPCToLoad(m_pCutSceneDB->mActors[actor]->mCustomCharacter.character);
        }
    }
    links.LoadCharacters(*this);

    if (m_pCutSceneDB != nullptr) {
        char16_t names[kMaxTagNames][kCustomCharacterNameUnits * 4];
        const char16_t* tags[kMaxTagNames];
        for (int32_t slot = 0; slot < kMaxTagNames; ++slot) {
            contestantName(slot, names[slot], kCustomCharacterNameUnits * 4);
            tags[slot] = names[slot];
        }
        m_pCutSceneDB->InitTags(tags, kMaxTagNames);
    }
    castActors();

    if (auto* hud = dynamic_cast<cHUDMediator*>(m_pHUDMediator)) {
        hud->linkToRider(0, characters != nullptr ? characters->getContestantRider(0) : nullptr);
    }
    links.LinkToStage(*this);
    if (auto* camera = dynamic_cast<cCameraMediator*>(m_pCameraMediator)) {
        camera->linkToStage(links.EventStage(*this));
    }
    m_bInitialised = true;
}

void cCutSceneEvent::castActors() {
    auto* characters = dynamic_cast<cCharacterMediator*>(m_pCharacterMediator);
    if (m_pCutSceneDB == nullptr || characters == nullptr) {
        return;
    }
    const cStage* stage = ChallengeLinks().EventStage(*this);
    const t4Vector stageDirection =
        stage != nullptr ? stage->getDirection() : t4Vector(0.0f, 1.0f, 0.0f, 0.0f);
    const int32_t contestants =
        static_cast<int32_t>(m_numContestants < kMaxRiders ? m_numContestants : kMaxRiders);
    // With fewer actors than contestants the others keep their places and
    // play no actor.
    for (int32_t actor = 0; actor < m_pCutSceneDB->mActorCount; ++actor) {
        cIGCActor* cast = m_pCutSceneDB->mActors[actor];
        tPosition placement;
        placement.position = cast->mLocator.position;
        placement.position.w = 1.0f;
        placement.direction = FacingFor(stageDirection, cast->mLocator.rotation);
        placement.scale = 1.0f;
        placement.resetType = 0;
        cRider* rider = nullptr;
        if (actor < contestants) {
            characters->placePlayerAt(actor, placement);
            rider = characters->getContestantRider(actor);
        } else {
            characters->placeNPCAt(actor - contestants, placement);
            rider = characters->getNPC(actor - contestants);
        }
        cast->mRider = rider;
        if (rider != nullptr) {
            rider->m_shadowEnabled = false;
        }
    }
}

void cCutSceneEvent::start() {
    if (auto* camera = dynamic_cast<cCameraMediator*>(m_pCameraMediator)) {
        camera->setCameraType(static_cast<QoxCamControllerType>(kCameraCutScene));
        if (m_pCutSceneDB != nullptr) {
            camera->initializeCamera(m_pCutSceneDB->getInitialCameraPos(),
                                     m_pCutSceneDB->getInitialCameraDir());
            camera->setupCutSceneInformation(m_pCutSceneDB);
        }
    }
    if (auto* characters = dynamic_cast<cCharacterMediator*>(m_pCharacterMediator)) {
        characters->startIntro();
    }
    m_state = kEventIntro;
    Milestones().EventState(*this);
}

void cCutSceneEvent::update() {
    if (m_bPaused) {
        return;
    }
    iChallengeLinks& links = ChallengeLinks();
    if (m_pCameraMediator != nullptr) {
        m_pCameraMediator->update();
    }
    if (m_pHUDMediator != nullptr) {
        m_pHUDMediator->update();
    }
    if (m_state == kEventIntro) {
        const auto* hud = dynamic_cast<const cHUDMediator*>(m_pHUDMediator);
        if (hud != nullptr && hud->isMovieInitialised() && hud->isMovieLoaded()) {
            links.EnableHUD(*this);
            m_state = kEventPlaying;
            Milestones().EventState(*this);
        }
    }
    if (m_state == kEventPlaying) {
        if (m_pCutSceneDB == nullptr || m_pCutSceneDB->isDone()) {
            m_state = kEventOutro;
            links.DisableHUD(*this);
            lockControllerForOutroOverlay();
            links.ShowOverlay(*this, false);
            Milestones().EventState(*this);
        } else {
            m_pCutSceneDB->Update();
        }
        return;
    }
    if (m_state == kEventOutro && links.IsFinishedShowingOverlay(*this)) {
        end();
    }
}

void cCutSceneEvent::end() {
    m_state = kEventEnded;
    Milestones().EventState(*this);
}

void cCutSceneEvent::purge() {
    delete m_pCutSceneDB;
    m_pCutSceneDB = nullptr;
    iGameEvent::purge();
}

void cCutSceneEvent::skipEvent() {
    if (m_pCutSceneDB != nullptr && m_state == kEventPlaying) {
        m_pCutSceneDB->end();
    }
}

void cCutSceneEvent::lockControllerForOutroOverlay() {
    const tStarShow show = cGameBE::getStarShow();
    if (!show.over || show.currentChallenge < 0 || show.currentChallenge >= 3) {
        return;
    }
    const tChallenge& challenge = show.challenges[show.currentChallenge];
    if (challenge.currentEvent < 0 || challenge.currentEvent >= 4) {
        return;
    }
    const tChallengeEvent& event = challenge.events[challenge.currentEvent];
    if (event.controllerIds[0] != -1 && event.controllerIds[1] == -1) {
        iChallengeLinks& links = ChallengeLinks();
        links.ClearLockedControllers();
        links.SetLockedController(0, event.controllerIds[0]);
    }
}
