#pragma once

// The eight per-dancer effects as the character effects manager holds them.
// The visual effects build the real ones; until then each stands in as an
// effect of the same interface that draws nothing and only keeps count of
// what it was asked (the seven that the dancer points back at still link
// themselves into it).

#include <cstdint>

class cRider;

class cRiderFXBase {
public:
    cRiderFXBase() = default;
    virtual ~cRiderFXBase() = default;
    cRiderFXBase(const cRiderFXBase&) = delete;
    cRiderFXBase& operator=(const cRiderFXBase&) = delete;

    virtual void linkToRider(cRider* rider) { m_rider = rider; }
    virtual void reset() { ++m_resets; }
    virtual void update(float step) {
        ++m_updates;
        m_lastStep = step;
    }
    virtual void render() { ++m_renders; }

    cRider* m_rider = nullptr;
    uint32_t m_updates = 0;
    uint32_t m_renders = 0;
    uint32_t m_resets = 0;
    float m_lastStep = 0.0f;
};

class cShadowFX final : public cRiderFXBase {};

class cHaloFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};

class cComboStrikeFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
    // Starts the strike of its dancer.
    void onComboStrike() { ++m_strikes; }
    uint32_t m_strikes = 0;
};

class cComboChargeFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};

class cCharacterGlitter final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};

class cExplosionFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};

class cOnFireFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};

class cLuminaroFX final : public cRiderFXBase {
public:
    void linkToRider(cRider* rider) override;
};
