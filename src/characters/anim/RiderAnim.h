#pragma once

// The animation controller of an on-stage character: how its sequences
// advance each frame, what follows when a clip ends (usually the idle of the
// current event's dance style), and which variant of a logical animation its
// character plays.

#include <cstdint>

#include "characters/anim/RiderAnimBase.h"

// What the controller needs of the character that owns it: its roster
// character and the hook that turns fired clip triggers into game events.
class iRiderAnimOwner {
public:
    virtual eCharacter animCharacter() const = 0;
    virtual void checkForAnimEvents(cAnimSequence* seq) = 0;

protected:
    ~iRiderAnimOwner() = default;
};

class cRiderAnim : public cRiderAnimBase {
public:
    cRiderAnim() = default;
    ~cRiderAnim() override = default;

    uint32_t mapAIDToGAD(tAIAnimID a) const override;
    void updateRule(cAnimSequencer* layer, cAnimSequence* seq, float dt) override;
    void expireRule(cAnimSequencer* layer, cAnimSequence* seq) override;

    // The three update rules advance alike (dt in 60 Hz frames); they differ
    // through how the sequence was started. 1 when the sequence expired.
    int onUpdateFWD(cAnimSequencer* layer, cAnimSequence* seq, float dt);
    int onUpdateHOLD_LAST(cAnimSequencer* layer, cAnimSequence* seq, float dt);
    int onUpdateCYCLE(cAnimSequencer* layer, cAnimSequence* seq, float dt);

    tAIAnimID onExpireNOP(cAnimSequencer* layer, cAnimSequence* seq);
    tAIAnimID onExpireINTO_IDLE(cAnimSequencer* layer, cAnimSequence* seq);
    tAIAnimID onExpireCS_INTO_IDLE(cAnimSequencer* layer, cAnimSequence* seq);
    tAIAnimID onExpireHOOK_ENDING(cAnimSequencer* layer, cAnimSequence* seq);
    tAIAnimID onExpireINTO_TRANS(cAnimSequencer* layer, cAnimSequence* seq);

    // The character's bit in the variant filters; -1 for no roster character.
    static int32_t getGenericAnimFilter(eCharacter character);
    // The idle and the transition idle of a dance style (0 pop, 1 hiphop,
    // 2 teck); 0 for any other style.
    static tAIAnimID styleIdle(int style);
    static tAIAnimID styleTransIdle(int style);

    iRiderAnimOwner* m_rider = nullptr;
    uint32_t m_filter = 0;
    tAIAnimID m_pendingAnim = kAIAnimNone;

private:
    int advance(cAnimSequencer* layer, cAnimSequence* seq, float dt);
    // The current event's style; "other" when no event runs.
    static int currentStyle();
};
