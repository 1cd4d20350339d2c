#pragma once

// The scene-effects manager: owns the sixteen scene effects of the stage,
// drives them in one fixed order (creation, update, render, reset and
// destruction all follow the slot order below), and once per update copies
// each view's render state into the graphics manager's render-settings tables
// and the depth-fog settings. One manager exists at a time, made when the
// game gains focus and owned by the game's visual-effects object node.

#include <array>

#include "effects/cRenderStateMan.h"

class cVisualEffect;

class cVisualEffectsMan {
public:
    static constexpr int kSlotCount = 16;

    // Makes the platform's manager.
    static cVisualEffectsMan* construct();

    virtual ~cVisualEffectsMan();
    cVisualEffectsMan(const cVisualEffectsMan&) = delete;
    cVisualEffectsMan& operator=(const cVisualEffectsMan&) = delete;

    virtual void update() = 0;
    virtual void render() = 0;
    // An event restarts: every effect back to its start.
    virtual void reset();

    // The per-view step: the fog settings (unless overridden), the lightning
    // chance and the record's entry of every render-settings table.
    void commonUpdate(eRenderStateQueryId id);

    // The sixteen effects in slot order.
    std::array<cVisualEffect*, kSlotCount> slots() const;

    // The slots, each holding the effect its name says (see construct).
    cVisualEffect* mRenderToggles = nullptr;
    cVisualEffect* mVisualEffectsTest = nullptr;
    cVisualEffect* mStageParticles = nullptr;
    cVisualEffect* mTokenParticles = nullptr;
    cVisualEffect* mLightGroup = nullptr;
    cVisualEffect* mCloth = nullptr;
    cVisualEffect* mBloom = nullptr;
    cVisualEffect* mCharacterGlitterParams = nullptr;
    cVisualEffect* mCharacterIrradiance = nullptr;
    cVisualEffect* mDepthFog = nullptr;
    cVisualEffect* mScreenLights = nullptr;
    cVisualEffect* mScreenTint = nullptr;
    cVisualEffect* mShadow = nullptr;
    cVisualEffect* mDiscoBall = nullptr;
    cVisualEffect* mSpotFX = nullptr;
    cVisualEffect* mLuminaroTintFX = nullptr;

protected:
    // Registers the manager and clears the view entries (12 and 13) of every
    // render-settings table; the dancers' entries keep their values.
    cVisualEffectsMan();
    void clearSlots();
};

// The manager that exists, null when none does.
extern cVisualEffectsMan* gVisualEffectsMan;
cVisualEffectsMan* visualEffectsMan();
