#pragma once

// The base every character control derives from. The handler links the
// control to itself and its character; the control drives the character
// through an iControlBody, the character's own unless a test hands it one.

#include <cstdint>

#include "characters/anim/RiderAnim.h"
#include "characters/rider/rider_services.h"
#include "dance/control/control_services.h"

// A control's way to its character.
class cControlBodyLink {
public:
    // Borrowed; null goes back to the linked character.
    void setBody(iControlBody* body) { m_override = body; }

protected:
    iControlBody& bodyOf(cRider* rider) {
        if (m_override != nullptr) {
            return *m_override;
        }
        m_adapter.bind(rider);
        return m_adapter;
    }

private:
    iControlBody* m_override = nullptr;
    cRiderControlBody m_adapter;
};

class cControl : public cRiderControl, public cControlBodyLink {
public:
    explicit cControl(eControlState state) : cRiderControl(state) {}

protected:
    iControlBody& body() { return bodyOf(m_rider); }
};

namespace control {

// Animations of the animation tables the controls pick by value.
inline constexpr int32_t kAnimNone = 310;
inline constexpr int32_t kAnimCount = 309;
inline constexpr int32_t kAnimFacialNeutral = 141;
inline constexpr int32_t kAnimTrainerReset = 145;
inline constexpr int32_t kAnimSequenceCharge = 67;
inline constexpr int32_t kCategoryNone = 0;
inline constexpr int32_t kCategoryFlourish = 4;
inline constexpr int32_t kCategorySequence = 5;
inline constexpr int32_t kCategoryEntrance = 7;
inline constexpr int32_t kCategoryIdleFamily = 12;
inline constexpr int32_t kBodyLayer = 3;
// Characters 0-5 have a lip-synced face; 6 is the practice trainer.
inline constexpr int32_t kLastFacialCharacter = 5;
inline constexpr int32_t kTrainerCharacter = 6;
// Game-type bits and values of the back end.
inline constexpr int32_t kGameTypeDanceBit = 1;
inline constexpr int32_t kGameTypeKaraokeBit = 2;
inline constexpr int32_t kGameTypeCoopBit = 4;
inline constexpr int32_t kGameTypeEditionBit = 64;
inline constexpr int32_t kGameTypeAudition = 9;
inline constexpr int32_t kGameTypeCutScene = 32;
inline constexpr int32_t kTrialFlow = 5;
// One update of the 60 Hz logic, as the float32 the timers add.
inline constexpr float kUpdateSeconds = 0.01666666753590107f;

// The idle animation of a dance style (0 pop, 1 hip-hop, 2 teck; 0 for any
// other style).
inline int32_t IdleAnimForStyle(int32_t style) {
    return cRiderAnim::styleIdle(style);
}

inline bool HasFace(int32_t character) {
    return character >= 0 && character <= kLastFacialCharacter;
}

}  // namespace control
