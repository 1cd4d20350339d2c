/*
 * Owns the event's stage and keeps the dancers' places on it. init builds the stage, puts the
 * dancers on their default cells and reports the world as loaded; update then moves them by the
 * frame's move messages. A cut scene gets a stage but no default positions, and purge frees the
 * stage.
 */
#include "gameflow/mediators/cWorldMediator.h"

#include <cstdio>

#include "core/message/MsgBus.h"
#include "dance/stage/Stage.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/game/kBE_StagesName.h"

cWorldMediator::~cWorldMediator() {
    delete m_pStage;
}

bool cWorldMediator::isCutScene() const {
    return m_pEvent != nullptr && m_pEvent->getGameType() == kGameTypeCutScene;
}

void cWorldMediator::init(iGameEvent* event) {
    m_pEvent = event;
    // Frees the stage of an earlier init; deleting null does nothing on the first run.
    delete m_pStage;
    const bool twoDancers = event != nullptr && event->m_numContestants > 1;
    m_pStage = new cStage(twoDancers, !isCutScene());
    const eStage stage = cCommonBE::Data.stage;
    const char* name = StageName(stage);
    if (name == nullptr) {
        std::fprintf(stderr, "world: stage %d is not one of the %d stages; the stage has no name\n",
                     static_cast<int>(stage), static_cast<int>(kStageCount));
        // An unknown stage is reported and loading goes on with an empty name, so setName never
        // receives null.
        name = "";
    }
    m_pStage->setName(name);
    m_pStage->setType(event != nullptr ? event->m_stage : stage);
    const t2Vector grid(kGridCells, kGridCells);
    m_pStage->createStage(grid, t4Vector(0.0f, 0.0f, 0.0f, 1.0f), t4Vector(1.0f, 0.0f, 0.0f, 0.0f),
                          kCellSize);
    m_pStage->setStageGridSize(grid);
    // Needs the new stage, so it comes after creation; mission control is told last, when the
    // dancers are already placed.
    reset();
    if (cMissionControl::TheMissionControl != nullptr) {
        cMissionControl::TheMissionControl->finishLoadingWorld();
    }
}

void cWorldMediator::reset() {
    if (!isCutScene()) {
        setDefaultStagePositions();
    }
}

void cWorldMediator::setDefaultStagePositions() {
    if (m_pStage == nullptr) {
        return;
    }
    // A missing event counts as one dancer, matching the choice init makes for the stage.
    if (m_pEvent == nullptr || m_pEvent->m_numContestants <= 1) {
        m_pStage->setDancerInitialPosition(kDancerFirst,
                                           cStage::getDancerDefaultInitialPositionSingle(), true);
        return;
    }
    m_pStage->setDancerInitialPosition(kDancerFirst,
                                       cStage::getDancerDefaultInitialPositionMulti1(), true);
    m_pStage->setDancerInitialPosition(kDancerSecond,
                                       cStage::getDancerDefaultInitialPositionMulti2(), true);
}

void cWorldMediator::setInitialStagePosition(eDancer dancer, const t2Vector& position) {
    if (m_pStage != nullptr) {
        m_pStage->setDancerInitialPosition(dancer, position, true);
    }
}

void cWorldMediator::update() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr || m_pStage == nullptr) {
        return;
    }
    // Messages are applied in the order read, so if a dancer has two in one frame, the cell of the
    // later one stands.
    for (const PlayerMoveMsg* move = bus->ReadFrameMsg<PlayerMoveMsg>(); move != nullptr;
         move = bus->NextReadFrameMsg(move)) {
        m_pStage->setDancerCurrentPosition(static_cast<eDancer>(move->mDancer), move->mCellAfter,
                                           true);
    }
}

void cWorldMediator::purge() {
    delete m_pStage;
    // The null lets update and the position setters return early after a purge, and keeps the
    // destructor from deleting the stage twice.
    m_pStage = nullptr;
}
