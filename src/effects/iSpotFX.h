#pragma once

// What the dance stage's spotlight asks of the spotlight stars: the scene
// effect lives here, below the dance code that drives it.

#include <cstdint>

#include "core/math/Vector4.h"

// The spotlight-star effect of the visual-effects manager.
class iSpotFX {
public:
    virtual ~iSpotFX() = default;
    // The dancer's star is showing (its position is then eased).
    virtual bool isActive(int32_t dancer) const = 0;
    virtual void update(int32_t dancer, bool shown, const t4Vector& position, bool onTarget,
                        int32_t starMode, bool oneDancerStage) = 0;
};
