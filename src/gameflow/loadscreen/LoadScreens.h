#pragma once

// The modules that stand between the real ones. A fade screen fades to black
// as it is left; a load screen is not left before the load timer reads 100.
// A cross-fade screen plays the load-screen transition when it is left: it
// waits for the transition's pictures, starts it and leaves once the grab of
// its last frame is done. The game and front-end load screens are the
// cross-fade screens shown while the next module loads.

#include "core/app/app_module.h"

class cFadeScreen : public cAppModule {
public:
    static constexpr float kFadeLength = 0.2f;
    static constexpr float kFadeStep = 1.0f / 60.0f;

    bool loseFocus() override;
    void gainFocus() override;
    void update() override;
    // Draws the black fade over the screen; true once it is opaque.
    bool drawFade();

    float fade() const { return mFade; }
    bool isLosingFocus() const { return mLosingFocus; }

protected:
    float mFade = kFadeLength;
    bool mLosingFocus = false;
};

class cLoadScreen : public cFadeScreen {
public:
    bool loseFocus() override;
    void update() override;
    // Draws `texture` over the unit square.
    void drawSplash(int texture);
};

class cCrossFadeScreen : public cAppModule {
public:
    bool loseFocus() override;
    void update() override;
    bool render() override;

    bool isTransitionStarted() const { return mTransitionStarted; }

private:
    bool mTransitionStarted = false;
};

class cGameLoadScreen : public cCrossFadeScreen {
public:
    void load() override;
    void purge() override;
    bool loseFocus() override;
    void gainFocus() override;
    bool render() override;
};

class cFELoadScreen : public cCrossFadeScreen {
public:
    void load() override;
    void purge() override;
    bool loseFocus() override;
    void gainFocus() override;
    bool render() override;
};

// The screen effects a load screen switches off: the renderer's depth fog
// and the effects' screen tint (the game turns both back on when it gains
// focus).
void SwitchScreenEffectsOff();
