#pragma once

// The reset controls put a character at the place given by setResetParams,
// restore its pose, animation and effects, and pick its first animation. The
// dancer's hands the character on at once (to the entrance, the dance or, for
// the trainer, the practice control); the NPC's runs once per teleport and
// stays current.

#include <cstdint>

#include "dance/control/Control.h"

class cResetControl : public cRiderResetControl, public cControlBodyLink {
public:
    void gainFocus(eControlState previous) override;
    void loseFocus(eControlState) override {}
    t4Vector getStreamPosition() const override;

    // Puts the character at the reset place facing the reset direction and
    // starts `anim` (none for kAnimCount). The float is not used.
    void putAt(float unused, int32_t anim);
    void resetRiderFX();

protected:
    iControlBody& body() { return bodyOf(m_rider); }
};

class cDancerResetControl final : public cResetControl {
public:
    void update() override;
};

class cNPCResetControl final : public cResetControl {
public:
    void update() override;
};

// The orientation putAt gives a character: its Z axis along `up`, its Y axis
// turned toward `direction`.
tQuaternion ResetOrientation(const t4Vector& direction, const t4Vector& up);
