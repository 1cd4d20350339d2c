#include "dance/control/control_services.h"

#include "characters/anim/AnimSequence.h"
#include "characters/anim/AnimSequencer.h"
#include "characters/model/AnimModel.h"
#include "characters/rider/CharacterHandler.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "characters/rider/flourish_support.h"
#include "core/app/app_man.h"
#include "core/hash/Random.h"
#include "dance/brain/Player.h"
#include "dance/moves/GroovyMove.h"
#include "dance/pad/NWiiPadDevice.h"

namespace {

iControlGame gStandInGame;
iControlGame* gGame = nullptr;
iControlHud gStandInHud;
iControlHud* gHud = nullptr;

// Null unless the brain reports itself as the local dancer's, is really a cPlayer, and holds a
// remote of this pad type. In those cases the recognition, clearVibrations and biasPad calls below
// do nothing.
cNWiiPadDevice* LocalRemote(const cRider* rider) {
    if (rider == nullptr || rider->m_brain == nullptr ||
        rider->m_brain->getType() != kBrainLocalDancer) {
        return nullptr;
    }
    auto* player = dynamic_cast<cPlayer*>(rider->m_brain);
    return player != nullptr ? dynamic_cast<cNWiiPadDevice*>(player->getRemote()) : nullptr;
}

}  // namespace

int32_t iControlGame::gameType() const {
    int32_t type = 0;
    int32_t style = 4;
    return GetCurrentEventInfo(&type, &style) ? type : 0;
}

int32_t iControlGame::danceStyle() const {
    int32_t type = 0;
    int32_t style = 4;
    // Style 4 lies outside the 0 to 2 that have entrance animations, so without an event the
    // dancer reset falls back to an idle.
    return GetCurrentEventInfo(&type, &style) ? style : 4;
}

uint32_t iControlGame::appFrame() const {
    return TheAppMan != nullptr ? TheAppMan->getFrameCount() : 0;
}

uint32_t iControlGame::random() const {
    return VKrand();
}

void iControlGame::displayHud(int32_t player, int32_t element, int32_t a, int32_t b) {
    // Asks ControlHud() each time, so an installed game that does not override this still reaches
    // the installed HUD.
    ControlHud().display(player, element, a, b);
}

void iControlGame::removeHud(int32_t player, int32_t element) {
    ControlHud().remove(player, element);
}

bool iControlGame::messageHud(int32_t player, int32_t element, int32_t message, int32_t a,
                              int32_t b) {
    return ControlHud().message(player, element, message, a, b);
}

iControlHud& ControlHud() {
    return gHud != nullptr ? *gHud : gStandInHud;
}

void SetControlHud(iControlHud* hud) {
    gHud = hud;
}

iControlGame& ControlGame() {
    return gGame != nullptr ? *gGame : gStandInGame;
}

void SetControlGame(iControlGame* game) {
    gGame = game;
}

int cRiderControlBody::getCurrentAnimID(int layer) const {
    return m_rider != nullptr && m_rider->m_anim != nullptr
               ? m_rider->m_anim->getCurrentAnimID(layer)
               : kNoAnimation;
}

void cRiderControlBody::play(int animId, bool force, float blendTime) {
    if (m_rider != nullptr && m_rider->m_anim != nullptr) {
        m_rider->m_anim->play(animId, force, blendTime);
    }
}

float cRiderControlBody::getCurrentAnimLength(int layer) const {
    if (m_rider == nullptr || m_rider->m_anim == nullptr) {
        return 0.0f;
    }
    const cAnimSequence* seq = m_rider->m_anim->getCurrentAnimSequence(layer);
    // Duration of the first sub-animation only; the sequence's time scale is not applied.
    return seq != nullptr ? seq->m_sub[0].duration : 0.0f;
}

float cRiderControlBody::getCurrentAnimFramePercent(int layer) const {
    return m_rider != nullptr && m_rider->m_anim != nullptr
               ? m_rider->m_anim->getCurrentAnimFramePercent(layer)
               : 0.0f;
}

void cRiderControlBody::setAnimPosition(float fraction) {
    if (m_rider != nullptr && m_rider->m_anim != nullptr) {
        m_rider->m_anim->setAnimPosition(fraction);
    }
}

void cRiderControlBody::setAnimTimescale(float scale) {
    if (m_rider != nullptr && m_rider->m_anim != nullptr) {
        m_rider->m_anim->setAnimTimescale(scale);
    }
}

int32_t cRiderControlBody::peepIndex() const {
    return m_rider != nullptr ? m_rider->m_peepIndex : -1;
}

int32_t cRiderControlBody::character() const {
    return m_rider != nullptr ? static_cast<int32_t>(m_rider->m_character) : -1;
}

bool cRiderControlBody::isGuy() const {
    return m_rider != nullptr && m_rider->isGuy();
}

int32_t cRiderControlBody::brainType() const {
    return m_rider != nullptr && m_rider->m_brain != nullptr ? m_rider->m_brain->getType()
                                                             : kBrainUnset;
}

int32_t cRiderControlBody::skillLevel() const {
    return m_rider != nullptr ? m_rider->m_skillLevel : 0;
}

cStage* cRiderControlBody::stage() const {
    return m_rider != nullptr ? m_rider->m_stage : nullptr;
}

int cRiderControlBody::getCurrentAnimCategory(int layer) const {
    return m_rider != nullptr && m_rider->m_anim != nullptr
               ? m_rider->m_anim->getCurrentAnimCategory(layer)
               : 0;
}

void cRiderControlBody::freezeAnimation() {
    if (m_rider == nullptr || m_rider->m_anim == nullptr) {
        return;
    }
    // Stops the sequences that are current now, not the controller, so one started later is not
    // held by this.
    for (int layer = 0; layer < 4; ++layer) {
        if (cAnimSequence* seq = m_rider->m_anim->getCurrentAnimSequence(layer)) {
            seq->m_timeScale = 0.0f;
        }
    }
}

void cRiderControlBody::resetAnimation() {
    if (m_rider == nullptr || m_rider->m_anim == nullptr) {
        return;
    }
    m_rider->m_anim->reset();
    // As the handler sets it up: no blending below the finest detail.
    const bool finest = m_rider->m_model == nullptr || m_rider->m_model->m_currentLODSlot == 0;
    // Set after reset, from the detail slot at this moment: slot 0 or no model gives 1, slot 2
    // gives 0. A later change of detail is not followed here.
    m_rider->m_anim->setBlendTimeScale(finest ? 1.0f : 0.0f);
}

void cRiderControlBody::setFacialGraftMask() {
    if (m_rider == nullptr || m_rider->m_anim == nullptr || m_rider->m_model == nullptr ||
        m_rider->m_model->m_model == nullptr) {
        return;
    }
    // The mask belongs to the sequence, not the layer: one that replaces it later does not get it
    // from here.
    if (cAnimSequence* seq = m_rider->m_anim->getCurrentAnimSequence(kFacialLayer)) {
        seq->m_boneMask = m_rider->m_model->m_model->getGraftMask(1, nullptr);
    }
}

void cRiderControlBody::settlePose() {
    if (m_rider == nullptr) {
        return;
    }
    // Works from the animation outward: animation, skeleton, matrices, then bounds, overlap list
    // and focus. Running a later step first would build it on the previous pose. A missing
    // controller or model skips its own step, but the rider's updates still run.
    if (m_rider->m_anim != nullptr) {
        m_rider->m_anim->setupAnimation(
            m_rider->m_model != nullptr ? m_rider->m_model->m_model : nullptr, m_rider->m_character,
            ~uint64_t{0});
    }
    m_rider->updateAnimation(1.0f);
    m_rider->updateSkeleton();
    if (m_rider->m_model != nullptr && m_rider->m_model->m_model != nullptr) {
        m_rider->m_model->m_model->buildSkelMatrices();
    }
    m_rider->updateBoundBox(nullptr);
    m_rider->updateOverlapList();
    m_rider->updateFocus();
}

t4Vector cRiderControlBody::position() const {
    return m_rider != nullptr ? m_rider->m_position : t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
}

void cRiderControlBody::setPosition(const t4Vector& position) {
    if (m_rider != nullptr) {
        // Writes the position alone; the world matrix is not rebuilt here, as it is in setPose.
        m_rider->m_position = position;
    }
}

void cRiderControlBody::setInStepPosition(const t4Vector& position) {
    if (m_rider != nullptr) {
        m_rider->m_inStepPosition = position;
    }
}

void cRiderControlBody::setPose(const t4Vector& position, const tQuaternion& orientation) {
    if (m_rider == nullptr) {
        return;
    }
    m_rider->m_position = position;
    m_rider->m_orientation = orientation;
    m_rider->updateOrientationImplicit();
    // The world matrix must be rebuilt before it is copied to the previous one. Both then hold the
    // new place, so the jump does not count as movement; the motion is cleared for the same
    // reason.
    m_rider->m_prevTransform = m_rider->m_transform;
    m_rider->m_motion = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void cRiderControlBody::setFacialState(const cRiderFacialState& state) {
    if (m_rider != nullptr) {
        m_rider->m_facialState = state;
    }
}

void cRiderControlBody::setControlState(eControlState state) {
    if (m_rider != nullptr && m_rider->m_handler != nullptr) {
        m_rider->m_handler->setControlState(state);
    }
}

void cRiderControlBody::resetDanceState() {
    if (m_rider != nullptr) {
        m_rider->resetDanceState();
    }
}

void cRiderControlBody::setSpineForce() {
    if (m_rider != nullptr) {
        m_rider->m_spineForce = true;
    }
}

void cRiderControlBody::brainInit() {
    if (m_rider != nullptr && m_rider->m_brain != nullptr) {
        m_rider->m_brain->Init();
    }
}

void cRiderControlBody::vibrationReset() {
    if (m_rider != nullptr && m_rider->m_brain != nullptr) {
        // Asks the brain, whatever its type, while clearVibrations reaches only a local dancer's
        // remote.
        m_rider->m_brain->vibrationReset();
    }
}

void cRiderControlBody::pauseRecognition() {
    if (cNWiiPadDevice* remote = LocalRemote(m_rider)) {
        remote->pauseSvmDetect();
    }
}

void cRiderControlBody::resumeRecognition() {
    if (cNWiiPadDevice* remote = LocalRemote(m_rider)) {
        remote->resumeSvmDetect();
    }
}

void cRiderControlBody::clearVibrations() {
    if (cNWiiPadDevice* remote = LocalRemote(m_rider)) {
        remote->clearAllVibrations();
    }
}

void cRiderControlBody::biasPad(const GroovyMove& groovy, float weight) {
    if (cNWiiPadDevice* remote = LocalRemote(m_rider)) {
        groovy.BiasPad(remote, weight);
    }
}

bool cRiderControlBody::hasView() const {
    return m_rider != nullptr && m_rider->m_viewInfo != nullptr;
}

int32_t cRiderControlBody::viewIndex() const {
    // Test hasView before using this as an index: resetRiderFX adds it to kRenderStateView0, and
    // -1 would name the id before the first view.
    return hasView() ? m_rider->m_viewInfo->m_viewIndex : -1;
}

void cRiderControlBody::resetView() {
    if (hasView()) {
        m_rider->m_viewInfo->reset();
    }
}

void cRiderControlBody::resetEffects() {
    if (m_rider != nullptr && Population::cPopulationMan::m_populationMan != nullptr) {
        // Goes through the population's effect manager rather than the rider's own effect
        // pointers, so without that manager nothing is reset.
        Population::cPopulationMan::m_populationMan->m_charFXMan.resetMyFX(m_rider);
    }
}

namespace {

// A plain function, since the sound hook takes a function pointer; it looks up the game for each
// sound, so a game installed after bind is used.
void ControlFlourishSound(int32_t type, int32_t dancer) {
    ControlGame().playSound(type, dancer);
}

}  // namespace

void cRiderControlBody::bind(cRider* rider) {
    m_rider = rider;
    // The hook is not per rider, so binding again only sets the same function. Binding null still
    // sets it, and turns the body's calls into defaults.
    SetFlourishSound(&ControlFlourishSound);
}

void cRiderControlBody::comboStrike() {
    // The effect pointer is read at each trigger, here and in the calls below, so an effect linked
    // after bind is still reached.
    if (m_rider != nullptr && m_rider->m_comboStrikeFX != nullptr) {
        m_rider->m_comboStrikeFX->onComboStrike();
    }
}

void cRiderControlBody::comboChargeState(int32_t state) {
    if (m_rider != nullptr && m_rider->m_comboChargeFX != nullptr) {
        m_rider->m_comboChargeFX->changeState(state);
    }
}

void cRiderControlBody::onFireStart() {
    if (m_rider != nullptr && m_rider->m_onFireFX != nullptr) {
        m_rider->m_onFireFX->start();
    }
}

void cRiderControlBody::onFireStop(bool fade, bool sound) {
    if (m_rider != nullptr && m_rider->m_onFireFX != nullptr) {
        // The interface calls these flags a and b; the order is fade, then sound. luminaroStop
        // takes the sound flag only.
        m_rider->m_onFireFX->stop(fade, sound);
    }
}

void cRiderControlBody::luminaroStart() {
    if (m_rider != nullptr && m_rider->m_luminaroFX != nullptr) {
        m_rider->m_luminaroFX->start();
    }
}

void cRiderControlBody::luminaroStop(bool sound) {
    if (m_rider != nullptr && m_rider->m_luminaroFX != nullptr) {
        m_rider->m_luminaroFX->stop(sound);
    }
}
