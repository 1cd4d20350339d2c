#include "characters/rider/rider_services.h"

#include "characters/rider/CharacterHandler.h"
#include "characters/rider/Rider.h"
#include "dance/brain/Computer.h"
#include "dance/brain/QoxPlayer.h"
#include "world/stream/cWorld.h"

namespace {

// The dance code's brains: the local gesture player for type 0, the CPU
// dancer for the singing player, the CPU opponent and the replay.
class cDanceBrainFactory final : public iRiderBrainFactory {
public:
    std::unique_ptr<cBaseBrain> createPlayer(eBrainType type) override {
        return std::make_unique<cQoxPlayer>(type);
    }
    std::unique_ptr<cBaseBrain> createComputer(
        const Population::tComputerInitializer& init) override {
        return std::make_unique<cComputer>(init);
    }
};

class cStandInControlFactory final : public iRiderControlFactory {
public:
    std::unique_ptr<cRiderControl> createControl(eControlState state) override {
        return std::make_unique<cRiderControl>(state);
    }
    std::unique_ptr<cRiderResetControl> createResetControl(bool) override {
        return std::make_unique<cRiderResetControl>();
    }
};

cDanceBrainFactory gDanceBrains;
cStandInControlFactory gStandInControls;
cRiderModelTable gModelTable;
iRiderGame gNoGame;

iRiderBrainFactory* gBrains = nullptr;
iRiderControlFactory* gControls = nullptr;
iRiderModelSource* gModels = nullptr;
iRiderGame* gGame = nullptr;

bool ValidSlot(int32_t slot) {
    return slot >= 0 && slot < cRiderModelTable::kSlots;
}

}  // namespace

void cRiderResetControl::setResetParams(const t4Vector& position, const t4Vector& direction,
                                        const t4Vector& up, const t4Vector& velocity,
                                        eResetType type, bool flag) {
    m_position = position;
    m_direction = direction;
    m_up = up;
    m_velocity = velocity;
    m_resetType = type;
    m_flag = flag;
}

void cRiderResetControl::update() {
    if (m_rider == nullptr) {
        return;
    }
    m_rider->m_position = m_position;
    m_rider->m_position.w = 1.0f;
    m_rider->updateOrientationImplicit();
    m_rider->updateBoundBox(nullptr);
    if (m_handler != nullptr) {
        m_handler->setControlState(kControlVoid);
    }
}

cAnimModel* cRiderModelTable::getModel(int32_t slot) {
    return ValidSlot(slot) ? m_models[slot] : nullptr;
}

const tRiderClothData* cRiderModelTable::getClothData(int32_t slot) {
    return ValidSlot(slot) ? m_cloth[slot] : nullptr;
}

void cRiderModelTable::purgeModel(int32_t slot) {
    if (ValidSlot(slot)) {
        m_models[slot] = nullptr;
        m_cloth[slot] = nullptr;
    }
}

void cRiderModelTable::setModel(int32_t slot, cAnimModel* model, const tRiderClothData* cloth) {
    if (ValidSlot(slot)) {
        m_models[slot] = model;
        m_cloth[slot] = cloth;
    }
}

tInstanceRecord* iRiderGame::worldInstance(uint64_t hash) {
    return cWorld::m_pTheWorld != nullptr ? cWorld::m_pTheWorld->getInstanceByHash(hash) : nullptr;
}

iRiderBrainFactory& RiderBrainFactory() {
    return gBrains != nullptr ? *gBrains : gDanceBrains;
}
void SetRiderBrainFactory(iRiderBrainFactory* factory) {
    gBrains = factory;
}
iRiderControlFactory& RiderControlFactory() {
    return gControls != nullptr ? *gControls : gStandInControls;
}
void SetRiderControlFactory(iRiderControlFactory* factory) {
    gControls = factory;
}
iRiderModelSource& RiderModelSource() {
    return gModels != nullptr ? *gModels : gModelTable;
}
cRiderModelTable& RiderModelTable() {
    return gModelTable;
}
void SetRiderModelSource(iRiderModelSource* source) {
    gModels = source;
}
iRiderGame& RiderGame() {
    return gGame != nullptr ? *gGame : gNoGame;
}
void SetRiderGame(iRiderGame* game) {
    gGame = game;
}
