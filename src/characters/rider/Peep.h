#pragma once

// A member of the population: something with a position, a brain, perhaps a
// view that follows it, and a slot. The population keeps its squared
// distance to the nearest focus point and whether it has been removed.

#include <cstdint>

#include "core/math/Vector4.h"

class cBaseBrain;

namespace Population {

class cPeep {
public:
    virtual ~cPeep() = default;
    virtual const t4Vector& getPosition() const = 0;
    virtual cBaseBrain* getBrain() const = 0;
    // -1 when no view follows the member.
    virtual int32_t getViewIndex() const = 0;
    virtual int32_t getPeepIndex() const = 0;

    // The squared length of (position - p), all four components.
    void setMinFocusDistance(const t4Vector& p) {
        const t4Vector d = getPosition() - p;
        m_focusDistance = d * d;
    }
    // Keeps the smaller of the stored value and the distance to p.
    void updateMinFocusDistance(const t4Vector& p) {
        const t4Vector d = getPosition() - p;
        const float squared = d * d;
        if (squared < m_focusDistance) {
            m_focusDistance = squared;
        }
    }

    uint32_t m_aiTickStamp = 0;
    float m_focusDistance = 0.0f;
    bool m_removed = false;
};

}  // namespace Population
