#pragma once

// What the "FECharacter" natives ask of the UI host's custom controls: the
// 3D character control that shows the custom character being dressed, and
// the two colour-picker triangles. The host's custom-control integration
// installs its answers while it lives; without a host the quiet default
// answers as controls that were never drawn: nothing loaded, every point
// outside the triangle (weights untouched), every weight at the screen's
// origin.

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/math/Vector3.h"
#include "gamedata/characters/CharacterTypes.h"

class iFECharacterControls {
public:
    static constexpr int32_t kColorPickers = 2;

    virtual ~iFECharacterControls() = default;

    // The 3D character control. `slot` is a profile slot, or -1 for the
    // trainer; `modelSlot` one of the control's two model slots (0, 1).
    virtual void Set3DCharacter(int32_t /*slot*/) {}
    virtual void Load() {}
    virtual void Unload(int32_t /*modelSlot*/) {}
    // The control's current model slot holds a loaded model.
    virtual bool IsCurrentCharacterLoaded() { return false; }
    virtual void SetSkinColor(const t3Vector& /*coord*/) {}
    virtual void UpdateBodyPartColors(eBodyPart /*part*/, const t3Vector& /*primary*/,
                                      const t3Vector& /*secondary*/) {}
    virtual void SetAnimationType(int32_t /*animation*/) {}
    virtual void SetAnimationCallback(int32_t /*animation*/) {}

    // Colour picker `picker` (0 or 1): its three corner colours, a UI point
    // to barycentric weights (true inside the triangle) and weights back to
    // a UI point.
    virtual void SetColors(int32_t /*picker*/, const tRGB& /*a*/, const tRGB& /*b*/,
                           const tRGB& /*c*/) {}
    virtual bool GetBarycentricCoords(int32_t /*picker*/, int32_t /*x*/, int32_t /*y*/,
                                      t3Vector& /*weights*/) {
        return false;
    }
    virtual void GetVexCoords(int32_t /*picker*/, const t3Vector& /*weights*/, int32_t& x,
                              int32_t& y) {
        x = 0;
        y = 0;
    }
};

// The controls in use; the quiet stand-in when none was installed.
iFECharacterControls& FECharacterControls();
// Installs an implementation (null restores the stand-in). The object must
// outlive its use.
void SetFECharacterControls(iFECharacterControls* controls);
