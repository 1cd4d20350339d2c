#pragma once

// Every on-stage character has a handler that builds its parts, owns the
// controls that drive it and switches between them: cDancerHandler for the
// dancers, cNPCHandler for the non-playing extras. The spawn manager makes a
// character, its brain and its handler, then initialises the handler from a
// tRiderInitializer and places the character.

#include <cstdint>
#include <memory>

#include "characters/rider/rider_services.h"
#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"

class cRider;

// What the game flow's mission control fills for a new character.
struct tRiderInitializer {
    t4Vector position = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    t4Vector direction = t4Vector(0.0f, 1.0f, 0.0f, 0.0f);
    t4Vector velocity = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    eCharacter character = kCharacterNone;
    char16_t name[32] = {};
    int32_t first = 0;
    int32_t second = 0;
    eResetType resetType = kResetTypeDefault;
};

class cCharacterHandler {
public:
    // Takes ownership of the brain; the character's face starts at
    // (0, 2, 2, 9).
    cCharacterHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain);
    virtual ~cCharacterHandler();
    cCharacterHandler(const cCharacterHandler&) = delete;
    cCharacterHandler& operator=(const cCharacterHandler&) = delete;

    virtual void initHandlerAndCharacter(const tRiderInitializer* init, int32_t slot) = 0;
    virtual void setControlState(eControlState state) = 0;
    virtual void updateControl() = 0;
    // The current control's loseFocus and gainFocus.
    virtual void loseControlState(eControlState next);
    virtual void gainControlState(eControlState previous);

    void resetTeleport(const tRiderInitializer* init);
    void setResetParams(const t4Vector& position, const t4Vector& direction, const t4Vector& up,
                        const t4Vector& velocity, eResetType type, bool flag);
    // The motion steps of update passes 5 and 8.
    virtual void stepMotion();
    virtual void resolveMotion();

    cRiderControl* currentControl() const { return m_currentControl; }
    cRiderResetControl* resetControl() const { return m_resetControl.get(); }

    std::unique_ptr<cRiderResetControl> m_resetControl;
    std::unique_ptr<cRiderControl> m_voidControl;
    cRider* m_rider;
    cRiderControl* m_currentControl = nullptr;

protected:
    // The character's links to this handler and its brain, no view, not
    // visible, level of detail 0.
    void attachToRider(bool spineEnabled);
    // Links a control to this handler and its character.
    void link(cRiderControl* control);
    // The steps both handlers share: overlap list, controller, brain link,
    // population slot, model binding with the given flag values, blend
    // scale, bounds, overlap list and name.
    void bindCharacter(const tRiderInitializer* init, int32_t slot, bool focusBox,
                       uint8_t modelFlags);
    // Everything the character refers to, released (the character itself
    // is the spawn manager's).
    void releaseCharacter();

    std::unique_ptr<cBaseBrain> m_brain;
};

class cDancerHandler final : public cCharacterHandler {
public:
    cDancerHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain);
    ~cDancerHandler() override;

    void initHandlerAndCharacter(const tRiderInitializer* init, int32_t slot) override;
    // A state whose control does not exist (dance while practising, or the
    // reverse) keeps the current control; lose and gain are still called.
    void setControlState(eControlState state) override;
    void updateControl() override;

    // The control of a state; null for one that was not created.
    cRiderControl* control(eControlState state) const;

    std::unique_ptr<cRiderControl> m_danceControl;
    std::unique_ptr<cRiderControl> m_practiceControl;
    std::unique_ptr<cRiderControl> m_entranceControl;
    std::unique_ptr<cRiderControl> m_exitControl;
};

class cNPCHandler final : public cCharacterHandler {
public:
    cNPCHandler(cRider* rider, std::unique_ptr<cBaseBrain> brain);
    ~cNPCHandler() override;

    void initHandlerAndCharacter(const tRiderInitializer* init, int32_t slot) override;
    // Only the reset and void states; others keep the current control.
    void setControlState(eControlState state) override;
    void updateControl() override {}
};
