#pragma once

// The neighbours an on-stage character reaches that are built elsewhere, each
// behind a small seam with a stand-in until its owner installs the real one:
//  - brains (the cBaseBrain family): iRiderBrainFactory makes the human and
//    CPU brains (stand-in: passive brains of the asked type; the dance code
//    installs `cQoxPlayer` and `cComputer`, InstallDanceBrains);
//  - controls (the dance code's six controls): cRiderControl and
//    cRiderResetControl, made by iRiderControlFactory (stand-in: controls
//    that do nothing; the stand-in reset control places its character and
//    hands it to the void control, so a load waiting for placement ends);
//  - the character model streaming (model slots and cloth):
//    iRiderModelSource, by default the character-model manager
//    (cCharModelSource); cRiderModelTable holds models set by hand for the
//    tools and tests that install it;
//  - the game flow (front-end flag, the game views' cameras): iRiderGame
//    (stand-in: no front end, no cameras; world instances from the loaded
//    world). The light on a character comes from the render states
//    (effects/cRenderStateMan.h), which sit below the characters.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "characters/rider/BaseBrain.h"
#include "characters/rider/brain_types.h"

#include "core/math/Vector4.h"

class cAnimModel;
class cCharacterHandler;
class cRider;
struct tRiderClothData;
struct tRiderInitializer;
struct tInstanceRecord;
struct tRiderClothEntry;

namespace Population {
class cClothData;
}

// How the reset control places a character (the dance code's values).
enum eResetType : int32_t { kResetTypeDefault = 0 };

class iRiderBrainFactory {
public:
    virtual ~iRiderBrainFactory() = default;
    // The local human's brain (type 0).
    virtual std::unique_ptr<cBaseBrain> createPlayer(eBrainType type) = 0;
    // A CPU dancer's brain (types 1, 2 and 5).
    virtual std::unique_ptr<cBaseBrain> createComputer(
        const Population::tComputerInitializer& init) = 0;
};

class cRiderControl {
public:
    explicit cRiderControl(eControlState state) : m_state(state) {}
    virtual ~cRiderControl() = default;
    cRiderControl(const cRiderControl&) = delete;
    cRiderControl& operator=(const cRiderControl&) = delete;

    virtual void update() {}
    virtual void gainFocus(eControlState /*previous*/) {}
    virtual void loseFocus(eControlState /*next*/) {}

    eControlState m_state;
    cCharacterHandler* m_handler = nullptr;
    cRider* m_rider = nullptr;
};

class cRiderResetControl : public cRiderControl {
public:
    cRiderResetControl() : cRiderControl(kControlReset) {}

    virtual void setResetParams(const t4Vector& position, const t4Vector& direction,
                                const t4Vector& up, const t4Vector& velocity, eResetType type,
                                bool flag);
    // Where the world streaming follows the character while it is reset.
    virtual t4Vector getStreamPosition() const { return m_position; }
    // Stand-in placement: the character at the reset position, then the void
    // control.
    void update() override;

    t4Vector m_position = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    t4Vector m_direction = t4Vector(0.0f, 1.0f, 0.0f, 0.0f);
    t4Vector m_up = t4Vector(0.0f, 0.0f, 1.0f, 0.0f);
    t4Vector m_velocity = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    eResetType m_resetType = kResetTypeDefault;
    bool m_flag = false;
};

class iRiderControlFactory {
public:
    virtual ~iRiderControlFactory() = default;
    // The void, dance, practice, entrance or exit control.
    virtual std::unique_ptr<cRiderControl> createControl(eControlState state) = 0;
    // The dancers' or the NPCs' reset control.
    virtual std::unique_ptr<cRiderResetControl> createResetControl(bool npc) = 0;
};

// The model slots the characters bind to: a slot's built model and its cloth
// as the model build made it.
class iRiderModelSource {
public:
    virtual ~iRiderModelSource() = default;
    virtual void init(int32_t slots, bool frontEnd) = 0;
    virtual void update() = 0;
    virtual void reset() = 0;
    virtual void render() = 0;
    virtual void purge() = 0;
    // Null while the slot holds no built model.
    virtual cAnimModel* getModel(int32_t slot) = 0;
    virtual const tRiderClothData* getClothData(int32_t slot) = 0;
    virtual void purgeModel(int32_t slot) = 0;
};

// A slot's cloth entries in the form the skeleton binding reads. Each cloth
// definition is eight big-endian words as the parts database stores them;
// an entry whose definition is missing keeps no values (the binding then
// gives that cloth its default limits).
class cRiderClothAdapter {
public:
    static constexpr int32_t kValuesPerCloth = 8;

    cRiderClothAdapter();
    ~cRiderClothAdapter();
    cRiderClothAdapter(const cRiderClothAdapter&) = delete;
    cRiderClothAdapter& operator=(const cRiderClothAdapter&) = delete;

    // Rebuilds the entries from the manager's cloth data; null data gives
    // no entries. The result stays valid until the next call.
    const tRiderClothData* convert(const Population::cClothData* cloth);

private:
    std::vector<tRiderClothEntry> mEntries;
    std::vector<std::array<int32_t, kValuesPerCloth>> mValues;
    std::unique_ptr<tRiderClothData> mData;
};

// The character-model manager (Population::cCharModelMan) as the
// characters' model source: a slot's model once its build is complete (null
// while it is still loading or failed), its cloth through the adapter.
class cCharModelSource final : public iRiderModelSource {
public:
    cCharModelSource();
    ~cCharModelSource() override;

    void init(int32_t slots, bool frontEnd) override;
    void update() override;
    void reset() override;
    void render() override;
    void purge() override;
    cAnimModel* getModel(int32_t slot) override;
    const tRiderClothData* getClothData(int32_t slot) override;
    void purgeModel(int32_t slot) override;

private:
    // One adapter a slot, made on first use (the manager has at most 64).
    std::vector<std::unique_ptr<cRiderClothAdapter>> mCloth;
};

// Models placed by hand, for the tools and the tests that install it with
// SetRiderModelSource(&RiderModelTable()).
class cRiderModelTable final : public iRiderModelSource {
public:
    static constexpr int32_t kSlots = 12;

    void init(int32_t, bool) override {}
    void update() override {}
    void reset() override {}
    void render() override {}
    void purge() override {}
    cAnimModel* getModel(int32_t slot) override;
    const tRiderClothData* getClothData(int32_t slot) override;
    // Forgets the slot's model (it is not owned).
    void purgeModel(int32_t slot) override;

    void setModel(int32_t slot, cAnimModel* model, const tRiderClothData* cloth = nullptr);

private:
    cAnimModel* m_models[kSlots] = {};
    const tRiderClothData* m_cloth[kSlots] = {};
};

class iRiderGame {
public:
    virtual ~iRiderGame() = default;
    // The application's front-end flag.
    virtual bool inFrontEnd() { return false; }
    // The position of the camera registered for a game view; false when the
    // view has none.
    virtual bool viewCameraPosition(int32_t /*view*/, t4Vector& /*position*/) { return false; }
    // The loaded world's instance of a name hash, null without one.
    virtual tInstanceRecord* worldInstance(uint64_t hash);
};

iRiderBrainFactory& RiderBrainFactory();
void SetRiderBrainFactory(iRiderBrainFactory* factory);
iRiderControlFactory& RiderControlFactory();
void SetRiderControlFactory(iRiderControlFactory* factory);
// The default is the character-model manager; a process-wide
// cRiderModelTable is there to be installed by hand.
iRiderModelSource& RiderModelSource();
cCharModelSource& CharModelSource();
cRiderModelTable& RiderModelTable();
void SetRiderModelSource(iRiderModelSource* source);
iRiderGame& RiderGame();
void SetRiderGame(iRiderGame* game);
