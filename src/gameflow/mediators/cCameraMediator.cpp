#include "gameflow/mediators/cCameraMediator.h"

#include <new>

#include "characters/rider/Rider.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/MemoryTypes.h"
#include "dance/stage/Stage.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/game/cGame.h"
#include "gameflow/render/cGameViewMan.h"
#include "world/camera/FreeCameraController.h"
#include "world/camera/GameCameraController.h"
#include "world/camera/IGCCameraController.h"
#include "world/camera/KaraokeCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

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

void cCameraMediator::init(iGameEvent* event) {
    m_pEvent = event;
    releaseController();
    releaseCamera();
    m_pCamera = new QoxCamera(0);
    m_pCamera->init(kGameCameraFOV, kNearClip, kFarClip, 0);
    if (cGameViewMan* views = ViewMan()) {
        views->registerCamera(m_pCamera);
    }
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
}

void cCameraMediator::releaseCamera() {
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
