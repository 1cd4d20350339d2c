#pragma once

// What the game cameras read of the event's stage and its camera file: the
// intro cameras, one placement per grid cell for one dancer and one per pair
// of cells for two, the dancers' current cells, the two-dancer flag and the
// shake level. The stage implements it; the cameras borrow the stage.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/math/Vector4.h"

class iCameraStage {
public:
    virtual ~iCameraStage() = default;

    // The first intro camera's position and target (w = 1).
    virtual t4Vector getCamInitPos() const = 0;
    virtual t4Vector getCamInitTgt() const = 0;
    // Dancer 0's or 1's current grid cell.
    virtual t2Vector getDancerCurrentPosition(int32_t dancer) const = 0;
    virtual uint32_t getIntroCamCount() const = 0;
    virtual t4Vector getIntroCamPos(uint32_t index) const = 0;
    virtual t4Vector getIntroCamTgt(uint32_t index) const = 0;
    // Seconds the intro flight takes.
    virtual float getIntroCamTransitionDuration() const = 0;
    virtual t4Vector getMultiPlayerCameraPosition(const t2Vector& cell0,
                                                  const t2Vector& cell1) const = 0;
    virtual t4Vector getMultiPlayerCameraTarget(const t2Vector& cell0,
                                                const t2Vector& cell1) const = 0;
    virtual t4Vector getSinglePlayerCameraPosition(const t2Vector& cell) const = 0;
    virtual t4Vector getSinglePlayerCameraTarget(const t2Vector& cell) const = 0;
    // The event has two contestants.
    virtual bool isTwoDancers() const = 0;
    // 0 to 1, raised and lowered by the shake sabotage.
    virtual float getShakeLevel() const = 0;
};
