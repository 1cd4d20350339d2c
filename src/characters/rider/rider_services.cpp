/*
 * Connects the characters to brains, controls, models and the game flow through four replaceable
 * interfaces. Each has a pointer that starts null, an accessor that falls back to a built-in
 * object while it is null, and a setter that replaces it. By default models come from
 * cCharModelMan through cCharModelSource, which also converts a slot's cloth data. The pointers
 * are borrowed, so an installed object must outlive its use, and passing null to a setter brings
 * the built-in object back.
 */
#include "characters/rider/rider_services.h"

#include "characters/population/CharModelMan.h"
#include "characters/rider/CharacterHandler.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "core/files/ByteOrder.h"
#include "gamedata/characters/CACRecords.h"
#include "world/stream/cWorld.h"

namespace {

// Until the dance code installs its brains, every character gets a passive
// one of the asked type.
class cStandInBrainFactory final : public iRiderBrainFactory {
public:
    std::unique_ptr<cBaseBrain> createPlayer(eBrainType type) override {
        return std::make_unique<cBaseBrain>(type);
    }
    std::unique_ptr<cBaseBrain> createComputer(
        const Population::tComputerInitializer& init) override {
        // Just the type is taken from the set-up; the rider and index in it are not used.
        return std::make_unique<cBaseBrain>(init.type);
    }
};

class cStandInControlFactory final : public iRiderControlFactory {
public:
    std::unique_ptr<cRiderControl> createControl(eControlState state) override {
        return std::make_unique<cRiderControl>(state);
    }
    // The flag that tells NPCs from dancers is ignored, so both get the same reset control.
    std::unique_ptr<cRiderResetControl> createResetControl(bool) override {
        return std::make_unique<cRiderResetControl>();
    }
};

cStandInBrainFactory gStandInBrains;
cStandInControlFactory gStandInControls;
cCharModelSource gCharModels;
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

// The constructor and destructor are defined here because the header only forward-declares
// tRiderClothData, and unique_ptr needs the complete type to delete it.
cRiderClothAdapter::cRiderClothAdapter() : mData(std::make_unique<tRiderClothData>()) {}
cRiderClothAdapter::~cRiderClothAdapter() = default;

const tRiderClothData* cRiderClothAdapter::convert(const Population::cClothData* cloth) {
    const int32_t count = cloth != nullptr ? cloth->count() : 0;
    // Both lists get their full size before the loop because the entries keep pointers into
    // mValues; growing it while filling would leave earlier pointers dangling. Assigning also
    // clears what the previous call left behind.
    mEntries.assign(static_cast<size_t>(count), tRiderClothEntry{});
    mValues.assign(static_cast<size_t>(count), {});
    for (int32_t i = 0; i < count; ++i) {
        const Population::tClothEntry& from = cloth->entry(i);
        tRiderClothEntry& to = mEntries[static_cast<size_t>(i)];
        to.partId = from.partId;
        if (from.values == nullptr) {
            continue;
        }
        std::array<int32_t, kValuesPerCloth>& values = mValues[static_cast<size_t>(i)];
        static_assert(sizeof(from.values->bytes) == 4 * kValuesPerCloth);
        for (int32_t v = 0; v < kValuesPerCloth; ++v) {
            // The words are read byte by byte as big-endian, so the result does not depend on the
            // host's byte order: the bytes 00 00 01 2C give 300.
            values[static_cast<size_t>(v)] =
                static_cast<int32_t>(JX::Endian::big_get(from.values->bytes + 4 * v, 4));
        }
        to.values = values.data();
        to.valueCount = kValuesPerCloth;
    }
    mData->count = count;
    mData->entries = count > 0 ? mEntries.data() : nullptr;
    return mData.get();
}

cCharModelSource::cCharModelSource() = default;
cCharModelSource::~cCharModelSource() = default;

void cCharModelSource::init(int32_t slots, bool frontEnd) {
    // A negative count becomes 0 here; cast directly to unsigned it would turn into a huge number
    // of slots.
    Population::cCharModelMan::init(static_cast<unsigned int>(slots > 0 ? slots : 0), frontEnd);
}

void cCharModelSource::update() {
    Population::cCharModelMan::update();
}

void cCharModelSource::reset() {
    Population::cCharModelMan::reset();
}

void cCharModelSource::render() {
    Population::cCharModelMan::render();
}

void cCharModelSource::purge() {
    Population::cCharModelMan::purge();
    // Destroys the adapters, so cloth pointers handed out by getClothData are invalid from here
    // on.
    mCloth.clear();
}

cAnimModel* cCharModelSource::getModel(int32_t slot) {
    // A slot still loading holds a model that is not built yet.
    return Population::cCharModelMan::isModelLoaded(slot)
               ? Population::cCharModelMan::getModel(slot)
               : nullptr;
}

// Converts the slot's cloth anew on each call, which invalidates the entries returned earlier for
// that slot. Results for other slots survive, even when the list grows, because resizing moves the
// owning pointers and not the adapters.
const tRiderClothData* cCharModelSource::getClothData(int32_t slot) {
    const Population::cClothData* cloth = Population::cCharModelMan::getClothData(slot);
    if (cloth == nullptr) {
        return nullptr;
    }
    const auto index = static_cast<size_t>(slot);
    if (index >= mCloth.size()) {
        // Slot 5 on an empty list grows it to six elements, of which the first five stay null
        // until their slots are asked for.
        mCloth.resize(index + 1);
    }
    if (mCloth[index] == nullptr) {
        mCloth[index] = std::make_unique<cRiderClothAdapter>();
    }
    return mCloth[index]->convert(cloth);
}

void cCharModelSource::purgeModel(int32_t slot) {
    // The slot's adapter is kept; its contents are rebuilt by the next getClothData that finds
    // cloth.
    Population::cCharModelMan::purgeModel(slot);
}

// Stores the values without touching the character; the move happens in update.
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
    // Without a character the control state is left alone too, so the reset does not count as
    // done.
    if (m_rider == nullptr) {
        return;
    }
    m_rider->m_position = m_position;
    // Forces w to 1 so that the position is a point whatever w the caller passed. Of the stored
    // parameters, update reads the position alone.
    m_rider->m_position.w = 1.0f;
    m_rider->updateOrientationImplicit();
    m_rider->updateBoundBox(nullptr);
    if (m_handler != nullptr) {
        // Comes last, so the handler leaves the reset control after the character has been placed
        // and its bound box updated.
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
        // The table does not own its models or cloth, so this drops the pointers and deletes
        // nothing.
        m_models[slot] = nullptr;
        m_cloth[slot] = nullptr;
    }
}

// Leaving out the cloth argument clears cloth set earlier for the slot, as the default is null.
// Slots outside 0 to 11 are ignored.
void cRiderModelTable::setModel(int32_t slot, cAnimModel* model, const tRiderClothData* cloth) {
    if (ValidSlot(slot)) {
        m_models[slot] = model;
        m_cloth[slot] = cloth;
    }
}

// Looks the world up on each call, so the answer is null before a world exists and follows
// whichever one is current.
tInstanceRecord* iRiderGame::worldInstance(uint64_t hash) {
    return cWorld::m_pTheWorld != nullptr ? cWorld::m_pTheWorld->getInstanceByHash(hash) : nullptr;
}

iRiderBrainFactory& RiderBrainFactory() {
    return gBrains != nullptr ? *gBrains : gStandInBrains;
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
    return gModels != nullptr ? *gModels : gCharModels;
}
// Returns the manager-backed source even while SetRiderModelSource has another installed, unlike
// RiderModelSource.
cCharModelSource& CharModelSource() {
    return gCharModels;
}
// Models placed in this table reach the characters once it has been passed to SetRiderModelSource;
// filling it alone changes nothing for them.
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
