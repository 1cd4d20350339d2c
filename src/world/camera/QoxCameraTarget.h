#pragma once

// The dancers a game camera frames: slot 0 the first contestant, slot 1 the
// second when the event has two. The dancers are borrowed.

#include <cstdint>

#include "core/math/Vector4.h"

class iCameraDancer;

class QoxCameraTarget {
public:
    static constexpr int kSlots = 2;

    QoxCameraTarget() = default;

    void init(bool twoDancers);
    // Slots other than 0 and 1 are ignored.
    void setCharacterTarget(int slot, iCameraDancer* dancer);
    // The floor point under the slot's dancer raised by its height offset;
    // the origin (w = 1) for an empty or unknown slot.
    t4Vector getTargetPosition(int slot) const;

    iCameraDancer* getCharacter(int slot) const;
    bool isReady() const { return mReady != 0; }
    bool isTwoDancers() const { return mTwoDancers != 0; }

private:
    uint8_t mReady = 0;
    iCameraDancer* mDancers[kSlots] = {nullptr, nullptr};
    uint8_t mTwoDancers = 0;
};
