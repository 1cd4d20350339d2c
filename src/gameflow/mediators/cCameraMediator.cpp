#include "gameflow/mediators/cCameraMediator.h"

#include <new>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "dance/stage/MoveMan.h"
#include "dance/stage/Stage.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/render/cGameViewMan.h"
#include "world/camera/FreeCameraController.h"
#include "world/camera/GameCameraController.h"
#include "world/camera/IGCCameraController.h"
#include "world/camera/KaraokeCameraController.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_host.h"

namespace {

// What the cameras read of the running event while its camera exists: the
// event's game type, the dancers' start cells (their move managers', else the
// event's stage's) and the song player's singer. The population's dancers,
// the free camera's input and the render-state refresh keep the base
// answers.
class cEventCameraHost final : public iCameraHost {
public:
    int32_t currentEventGameType() const override {
        return mEvent != nullptr ? static_cast<int32_t>(mEvent->getGameType()) : -1;
    }
    t2Vector initialDancerCell(int32_t dancer) const override {
        const eDancer which = dancer == 1 ? kDancerSecond : kDancerFirst;
        if (MoveMan::CanGet(which)) {
            return MoveMan::Get(which)->GetInitialDancerPosition();
        }
        if (mStage != nullptr) {
            return mStage->getDancerInitialPosition(which);
        }
        return iCameraHost::initialDancerCell(dancer);
    }
    int32_t currentSingingPlayer() const override {
        Audio::cQoxAudio* root = Audio::cQoxAudio::mAudio;
        Audio::cQoxMusic* music = root != nullptr ? root->GetQoxMusic() : nullptr;
        return music != nullptr ? static_cast<int32_t>(music->getCurrentSingingPlayer())
                                : iCameraHost::currentSingingPlayer();
    }

    // The character in population slot `index`, wrapped for the cameras (the
    // co-op karaoke camera hides the dancer that stands in front of the
    // singer).
    iCameraDancer* populationDancer(int32_t index) const override {
        if (!Population::cPopulationMan::m_initialized ||
            Population::cPopulationMan::m_peeps == nullptr || index < 0 ||
            index >= Population::cPopulationMan::m_maxPeeps || index >= kPopulationTargets) {
            return nullptr;
        }
        const Population::cPeep* peep =
            Population::cPopulationMan::m_peeps[static_cast<size_t>(index)];
        const cBaseBrain* brain = peep != nullptr ? peep->getBrain() : nullptr;
        cRider* rider = brain != nullptr ? brain->getRider() : nullptr;
        if (rider == nullptr) {
            return nullptr;
        }
        mPopulationTargets[index].m_pRider = rider;
        return &mPopulationTargets[index];
    }

    const iGameEvent* mEvent = nullptr;
    const cStage* mStage = nullptr;

private:
    static constexpr int32_t kPopulationTargets = Population::cPopulationMan::kMaxPeeps;
    mutable cCameraMediator::tRiderTarget mPopulationTargets[kPopulationTargets];
};

cEventCameraHost gEventHost;
// The mediator whose event the host answers for; only it takes the host down.
const cCameraMediator* gHostOwner = nullptr;

void ReleaseHost(const cCameraMediator* mediator) {
    if (gHostOwner == mediator) {
        SetCameraHost(nullptr);
        gEventHost.mEvent = nullptr;
        gEventHost.mStage = nullptr;
        gHostOwner = nullptr;
    }
}

cGameViewMan* ViewMan() {
    cGame* game = cGame::Current();
    return game != nullptr ? game->m_viewMan : nullptr;
}

// The game and karaoke cameras follow the stage and fly the intro.
bool FollowsStage(QoxCamControllerType type) {
    return type == kQoxCamGame || type == kQoxCamKaraoke;
}

}  // namespace

t4Vector cCameraMediator::tRiderTarget::getPosition() const {
    return m_pRider != nullptr ? m_pRider->getPosition() : t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

t4Vector cCameraMediator::tRiderTarget::getHeightOffset() const {
    return m_pRider != nullptr ? m_pRider->getHeightOffset() : t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void cCameraMediator::tRiderTarget::setHidden(bool hidden) {
    if (m_pRider != nullptr) {
        m_pRider->m_hidden = hidden;
    }
}

cCameraMediator::~cCameraMediator() {
    releaseController();
    releaseCamera();
}

void cCameraMediator::linkToStage(cStage* stage) {
    m_pStage = stage;
    if (gHostOwner == this) {
        gEventHost.mStage = stage;
    }
}

void cCameraMediator::init(iGameEvent* event) {
    m_pEvent = event;
    releaseController();
    releaseCamera();
    m_pCamera = new QoxCamera(0);
    m_pCamera->init(kGameCameraFOV, kNearClip, kFarClip, 0);
    if (cGameViewMan* views = ViewMan()) {
        views->registerCamera(m_pCamera);
    }
    gEventHost.mEvent = event;
    gEventHost.mStage = m_pStage;
    gHostOwner = this;
    SetCameraHost(&gEventHost);
    m_cameraType = kQoxCamFree;
}

void cCameraMediator::setCameraType(QoxCamControllerType type) {
    m_cameraType = type;
    if (m_pCamera == nullptr) {
        return;
    }
    QoxCameraController* controller = nullptr;
    switch (type) {
        case kQoxCamGame: {
            auto* game = new (Memory::kAllocMem2) GameCameraController(m_pCamera);
            if (game != nullptr) {
                game->setStage(m_pStage);
            }
            controller = game;
            break;
        }
        case kQoxCamFree:
            controller = new (Memory::kAllocMem2) FreeCameraController(m_pCamera);
            break;
        case kQoxCamKaraoke: {
            auto* karaoke = new (Memory::kAllocMem2) KaraokeCameraController(m_pCamera);
            if (karaoke != nullptr) {
                karaoke->setStage(m_pStage);
            }
            controller = karaoke;
            break;
        }
        case kQoxCamCutScene:
            controller = new (Memory::kAllocMem2) IGCCameraController(m_pCamera);
            break;
        default:
            // No controller of that kind: the one the event has stays.
            return;
    }
    if (controller == nullptr) {
        return;
    }
    // Only one controller moves the camera; the one it replaces goes.
    releaseController();
    m_pController = controller;
}

void cCameraMediator::initializeCamera(const t4Vector& position, const t4Vector& direction) {
    if (m_pController != nullptr) {
        m_pController->init(position, direction);
    }
}

void cCameraMediator::startIntro() {
    if (m_pController != nullptr && FollowsStage(m_cameraType)) {
        static_cast<GameCameraController*>(m_pController)->triggerIntroSpline();
    }
}

void cCameraMediator::setCameraTarget(int slot, cRider* character) {
    if (m_pController == nullptr || slot < 0 || slot >= QoxCameraTarget::kSlots) {
        return;
    }
    m_targets[slot].m_pRider = character;
    m_pController->targets().setCharacterTarget(slot,
                                                character != nullptr ? &m_targets[slot] : nullptr);
}

void cCameraMediator::setupCutSceneInformation(IGCDB* db) {
    if (db == nullptr) {
        return;
    }
    db->mCameraController = m_cameraType == kQoxCamCutScene
                                ? static_cast<IGCCameraController*>(m_pController)
                                : nullptr;
}

void cCameraMediator::update() {
    if (m_pController != nullptr && m_pController->isActive()) {
        m_pController->update();
    }
}

void cCameraMediator::reset() {
    if (m_pController != nullptr) {
        m_pController->reset();
    }
}

void cCameraMediator::purge() {
    releaseController();
    releaseCamera();
    // The stage goes with the world mediator's purge.
    m_pStage = nullptr;
}

void cCameraMediator::releaseCamera() {
    ReleaseHost(this);
    if (m_pCamera == nullptr) {
        return;
    }
    // The view manager would otherwise draw the next frames through a freed
    // camera.
    cGameViewMan* views = ViewMan();
    if (views != nullptr && views->m_cameras[0] == m_pCamera) {
        views->registerCamera(nullptr);
    }
    delete m_pCamera;
    m_pCamera = nullptr;
}

void cCameraMediator::releaseController() {
    delete m_pController;
    m_pController = nullptr;
}
