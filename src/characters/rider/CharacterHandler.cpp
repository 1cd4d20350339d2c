#include "characters/rider/CharacterHandler.h"

#include "characters/anim/RiderAnim.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "gamedata/backend/CommonBE.h"
#include "world/cFocusMan.h"
#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"
#include "world/character_space_record.h"

namespace {

constexpr int32_t kGameTypePractice = 17;

}  // namespace

cCharacterHandler::cCharacterHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain)
    : m_rider(rider), m_brain(std::move(brain)) {
    m_rider->m_facialState = cRiderFacialState{};
}

cCharacterHandler::~cCharacterHandler() = default;

void cCharacterHandler::resetTeleport(const tRiderInitializer* init) {
    m_rider->teleportRider(init->position, init->direction, t4Vector(0.0f, 0.0f, 1.0f, 0.0f),
                           init->velocity, init->resetType, true);
}

void cCharacterHandler::setResetParams(const t4Vector& position, const t4Vector& direction,
                                       const t4Vector& up, const t4Vector& velocity,
                                       eResetType type, bool flag) {
    if (m_resetControl != nullptr) {
        m_resetControl->setResetParams(position, direction, up, velocity, type, flag);
    }
}

void cCharacterHandler::stepMotion() {
    m_rider->m_motion = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    m_rider->updateOrientationImplicit();
}

void cCharacterHandler::resolveMotion() {
    m_rider->updateBoundBox(nullptr);
}

void cCharacterHandler::loseControlState(eControlState next) {
    if (m_currentControl != nullptr) {
        m_currentControl->loseFocus(next);
    }
}

void cCharacterHandler::gainControlState(eControlState previous) {
    if (m_currentControl != nullptr) {
        m_currentControl->gainFocus(previous);
    }
}

void cCharacterHandler::attachToRider(bool spineEnabled) {
    m_rider->setViewIndex(-1);
    m_rider->m_handler = this;
    m_rider->m_lod = 0;
    m_rider->m_visible = false;
    m_rider->m_brain = m_brain.get();
    m_rider->m_spineEnabled = spineEnabled;
}

void cCharacterHandler::link(cRiderControl* control) {
    if (control != nullptr) {
        control->m_handler = this;
        control->m_rider = m_rider;
    }
}

void cCharacterHandler::bindCharacter(const tRiderInitializer* init, int32_t slot, bool focusBox,
                                      uint8_t modelFlags) {
    cRider& rider = *m_rider;
    rider.m_overlapList = new cOverlapList(ObjectServices().m_nash);
    if (focusBox) {
        rider.m_focusBox = new cFocusBox;
        // The focus manager exists while a game is loaded; the tools place
        // characters without one.
        if (cFocusMan::m_initialized) {
            cFocusMan::addbox(rider.m_focusBox);
        }
        rider.m_focusBox->setPosition(init->position);
    }
    rider.m_anim = new cRiderAnim;
    rider.m_anim->m_rider = &rider;
    rider.m_anim->m_filter =
        static_cast<uint32_t>(cRiderAnim::getGenericAnimFilter(init->character));
    if (m_brain != nullptr) {
        m_brain->linkToRider(&rider);
    }
    rider.m_peepIndex = Population::cPopulationMan::addPeep(&rider);
    rider.m_modelSlot = slot;
    rider.m_aiTickStamp = Population::cTimerMan::m_AITick;

    rider.m_model = new cRiderAnimModel;
    // The NPCs name their character through the brain's link; both reach
    // the same character.
    cRider* named =
        m_brain != nullptr && m_brain->getRider() != nullptr ? m_brain->getRider() : &rider;
    named->m_character = init->character;
    iRiderModelSource& models = RiderModelSource();
    rider.m_model->setWiiIPAnimModel(models.getModel(slot), rider.m_anim);
    rider.m_model->m_flags[1] = modelFlags;
    rider.m_model->m_flags[2] = modelFlags;
    rider.m_model->setClothData(models.getClothData(slot));
    rider.m_model->m_desiredLODSlot = 0;
    rider.m_model->m_currentLODSlot = rider.m_model->m_desiredLODSlot;
    rider.m_model->selectCurrentLODRecord();
    // No blending between clips below the finest level of detail.
    rider.m_anim->setBlendTimeScale(rider.m_model->m_currentLODSlot == 0 ? 1.0f : 0.0f);
    rider.updateBoundBox(&init->position);
    // In the game's hash from here on, where the others' lists find it.
    rider.m_spaceRecord = new tCharacterSpaceRecord;
    rider.m_spaceRecord->m_owner = &rider;
    FileCharacterRecord(*rider.m_spaceRecord, ObjectServices().m_nash, rider.m_bound);
    rider.updateOverlapList();
    rider.initAttributes(init);
}

void cCharacterHandler::releaseCharacter() {
    cRider& rider = *m_rider;
    delete rider.m_viewInfo;
    rider.m_viewInfo = nullptr;
    delete rider.m_anim;
    rider.m_anim = nullptr;
    if (rider.m_focusBox != nullptr) {
        cFocusMan::removebox(rider.m_focusBox);
        delete rider.m_focusBox;
        rider.m_focusBox = nullptr;
    }
    delete rider.m_overlapList;
    rider.m_overlapList = nullptr;
    if (rider.m_spaceRecord != nullptr) {
        UnfileCharacterRecord(*rider.m_spaceRecord);
        delete rider.m_spaceRecord;
        rider.m_spaceRecord = nullptr;
    }
    delete rider.m_model;
    rider.m_model = nullptr;
    RiderModelSource().purgeModel(rider.m_modelSlot);
    rider.m_brain = nullptr;
    m_brain.reset();
    rider.m_handler = nullptr;
    m_currentControl = nullptr;
}

// Dancers.

cDancerHandler::cDancerHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain)
    : cCharacterHandler(rider, std::move(brain)) {
    attachToRider(true);
    iRiderControlFactory& factory = RiderControlFactory();
    m_resetControl = factory.createResetControl(false);
    m_voidControl = factory.createControl(kControlVoid);
    if (cCommonBE::Data.gameType == kGameTypePractice) {
        m_practiceControl = factory.createControl(kControlPractice);
    } else {
        m_danceControl = factory.createControl(kControlDance);
    }
    m_entranceControl = factory.createControl(kControlEntrance);
    m_exitControl = factory.createControl(kControlExit);
}

cDancerHandler::~cDancerHandler() {
    releaseCharacter();
}

void cDancerHandler::initHandlerAndCharacter(const tRiderInitializer* init, int32_t slot) {
    for (cRiderControl* control :
         {static_cast<cRiderControl*>(m_resetControl.get()), m_voidControl.get(),
          m_danceControl.get(), m_practiceControl.get(), m_entranceControl.get(),
          m_exitControl.get()}) {
        link(control);
    }
    m_currentControl = m_voidControl.get();
    bindCharacter(init, slot, true, 1);
    m_rider->m_lookInput[0] = m_rider->m_lookInput[1] = 0.0f;
    m_rider->setupSpineOverride();
}

cRiderControl* cDancerHandler::control(eControlState state) const {
    switch (state) {
        case kControlVoid:
            return m_voidControl.get();
        case kControlReset:
            return m_resetControl.get();
        case kControlDance:
            return m_danceControl.get();
        case kControlPractice:
            return m_practiceControl.get();
        case kControlEntrance:
            return m_entranceControl.get();
        case kControlExit:
            return m_exitControl.get();
    }
    return nullptr;
}

void cDancerHandler::setControlState(eControlState state) {
    loseControlState(state);
    const eControlState old =
        m_currentControl != nullptr ? m_currentControl->m_state : kControlVoid;
    if (cRiderControl* next = control(state)) {
        m_currentControl = next;
    }
    gainControlState(old);
}

void cDancerHandler::updateControl() {
    if (m_currentControl != nullptr) {
        m_currentControl->update();
    }
}

// Non-playing characters.

cNPCHandler::cNPCHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain)
    : cCharacterHandler(rider, std::move(brain)) {
    attachToRider(false);
    iRiderControlFactory& factory = RiderControlFactory();
    m_resetControl = factory.createResetControl(true);
    m_voidControl = factory.createControl(kControlVoid);
}

cNPCHandler::~cNPCHandler() {
    releaseCharacter();
}

void cNPCHandler::initHandlerAndCharacter(const tRiderInitializer* init, int32_t slot) {
    link(m_resetControl.get());
    link(m_voidControl.get());
    m_currentControl = m_voidControl.get();
    bindCharacter(init, slot, false, 0);
}

void cNPCHandler::setControlState(eControlState state) {
    loseControlState(state);
    const eControlState old =
        m_currentControl != nullptr ? m_currentControl->m_state : kControlVoid;
    if (state == kControlReset) {
        m_currentControl = m_resetControl.get();
    } else if (state == kControlVoid) {
        m_currentControl = m_voidControl.get();
    }
    gainControlState(old);
}
