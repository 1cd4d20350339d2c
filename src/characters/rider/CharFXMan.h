#pragma once

// Every character of the population gets its own set of dancer effects,
// driven from the population's update and render. Which effects run depends
// on the current event's game type: none in cut scenes and practice, only
// the shadow and the glitter in karaoke events, all eight otherwise.

#include <cstdint>
#include <memory>

#include "characters/rider/RiderFX.h"

class cRider;

class cCharFXMan {
public:
    static constexpr int32_t kEffects = 8;
    // The event's game type bit that marks karaoke.
    static constexpr int32_t kGameTypeKaraokeBit = 2;
    static constexpr int32_t kGameTypePractice = 17;

    struct tRiderFX {
        cRider* character = nullptr;
        // The character left the population and is destroyed: the record's
        // effects neither run nor draw until the records are rebuilt.
        bool released = false;
        cShadowFX shadow;
        cHaloFX halo;
        cComboStrikeFX comboStrike;
        cComboChargeFX comboCharge;
        cCharacterGlitter glitter;
        cExplosionFX explosion;
        cOnFireFX flames;
        cLuminaroFX topFlourish;

        // The active effects in field order; returns how many.
        int32_t activeEffects(cRiderFXBase** out);
    };

    cCharFXMan() = default;
    ~cCharFXMan() = default;
    cCharFXMan(const cCharFXMan&) = delete;
    cCharFXMan& operator=(const cCharFXMan&) = delete;

    void init() {}
    void reset() {}
    // Rebuilds the records for the population's current members.
    void setup();
    // Steps every active effect by a constant 1/60 s.
    void update();
    void render();
    // Resets the first record of the character; nothing without one.
    void resetMyFX(const cRider* character);
    // Before the character is destroyed: its records stop, and it no longer
    // points at their effects.
    void release(cRider* character);
    // Frees the records; the characters they still hold (alive: a destroyed
    // one was released first) stop pointing at the freed effects.
    void purge();

    int32_t count() const { return m_count; }
    tRiderFX* record(int32_t index) const {
        return index >= 0 && index < m_count ? &m_records[static_cast<size_t>(index)] : nullptr;
    }

private:
    int32_t m_count = 0;
    std::unique_ptr<tRiderFX[]> m_records;
};
