#pragma once

// The spinning load icon drawn over the screen while any of its load states
// is active: it fades in when the first state is activated and out when the
// last one is cleared. The application owns one and activates state 1 from
// its first frame; the hull streaming and the exit of a game use their own
// states, so one of them ending does not hide the icon while another runs.

#include <cstddef>
#include <cstdint>

#include "core/math/ARGBColour.h"

enum eLoadIndicatorState : uint32_t {
    kLoadIndicatorLoading = 1,
    kLoadIndicatorHulls = 2,
    kLoadIndicatorGameExit = 8,
};

class cLoadIndicator {
public:
    enum eMode : int32_t { kOff = 0, kFadingIn = 1, kShown = 2, kFadingOut = 3 };

    static constexpr float kDefaultFadeStep = 1.0f / 30.0f;
    // System timer ticks per unit of the icon's turning time.
    static constexpr float kTicksPerTimeUnit = 75.0f;

    cLoadIndicator();
    virtual ~cLoadIndicator();
    cLoadIndicator(const cLoadIndicator&) = delete;
    cLoadIndicator& operator=(const cLoadIndicator&) = delete;

    // Registers the built-in icon as "loadicon" unless it is held already.
    void load();
    void purge();
    void activate(eLoadIndicatorState state);
    void deactivate(eLoadIndicatorState state);
    // The fade takes `seconds` at 60 updates a second; at once for 0 or less.
    void setfadetime(float seconds);
    void update();
    void render();

    int32_t mode() const { return mMode; }
    uint32_t activeStates() const { return mActiveStates; }
    float fadeStep() const { return mFadeStep; }
    float time() const { return mTime; }
    float alpha() const { return mAlpha; }
    int32_t texture() const { return mTexture; }
    void setIconColour(const tARGB& colour) { mIconColour = colour; }
    const tARGB& iconColour() const { return mIconColour; }

private:
    int32_t mMode = kOff;
    uint32_t mActiveStates = 0;
    float mFadeStep = kDefaultFadeStep;
    float mTime = 0.0f;
    float mAlpha = 0.0f;
    int32_t mTexture = -1;
    tARGB mIconColour{0.0f, 1.0f, 1.0f, 1.0f};
    tARGB mBackingColour{0.0f, 0.0f, 0.0f, 0.0f};
};

// The built-in icon: a shape file whose first entry is a 64 x 64 RGBA
// picture (written by encore-tool shape create --embed from
// loading_icon.gsh.txt beside this header).
extern const unsigned char kLoadingIcon[];
extern const std::size_t kLoadingIcon_size;
