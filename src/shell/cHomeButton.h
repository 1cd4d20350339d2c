#pragma once

// The Home Button menu host. It loads the menu's resources in the console's
// language, samples the remotes' Home button on the timer thread and, when
// the main loop asks and the application allows it, runs the menu in a loop
// of its own: the game is frozen, its audio faded and paused, its rumble
// stopped, its controller locks and graphics state saved, and everything is
// restored when the menu closes. It also owns the menu background and the
// "Home Button menu not available" icon, which other screens draw.

#include <cstdint>

#include "core/math/Vector2.h"
#include "rvl/hbm.h"

class cHomeButton {
public:
    static constexpr uint32_t kWorkMemorySize = 0x80000;
    static constexpr uint32_t kSoundMemorySize = 100'096;
    static constexpr float kAdjustX = 1.3684211f;
    // Not-held samples after a close before the button counts again: more
    // than this many.
    static constexpr int32_t kHoldOffSamples = 8;

    // Builds the single host; null on any later call.
    static cHomeButton* construct();

    cHomeButton();
    // The program keeps its host to the end; a host deleted at teardown lets
    // the next start-up build one again.
    ~cHomeButton();
    cHomeButton(const cHomeButton&) = delete;
    cHomeButton& operator=(const cHomeButton&) = delete;

    void init();
    void loadTextures();
    // Timer thread, once per video retrace.
    void updateHomeButtonPressed();
    bool isHomeButtonPressed() const { return mPressed; }
    void activate();
    void update();
    void render();
    void saveState();
    void loadState();
    void saveGXState();
    void loadGXState();
    void setHomeButtonEnabled(bool enabled) { mEnabled = enabled; }
    bool isHomeButtonEnabled() const { return mEnabled; }
    bool isActive() const { return mActive; }
    bool isHBMDisplayed() const { return mMenuDisplayed; }
    bool areTexturesLoaded() const { return mTexturesLoaded; }
    int getHBNA() const { return mUnavailableIcon; }
    int getBackground() const { return mBackground; }
    static t2Vector GetIconCenterPos();

    const HBMDataInfo& dataInfo() const { return mDataInfo; }
    const HBMControllerData& controllerData() const { return mControllers; }
    bool isHoldingOff() const { return mHoldOff; }
    // The left and right edges of the menu's projection of the last frame.
    float menuHalfWidth() const { return mMenuHalfWidth; }

private:
    void* loadResource(const char* file, uint32_t* size);

    HBMDataInfo mDataInfo{};
    HBMControllerData mControllers{};
    void* mSoundArchive = nullptr;
    void* mSoundMemory = nullptr;
    bool mActive = false;
    volatile bool mPressed = false;
    volatile bool mHoldOff = false;
    volatile int32_t mHoldOffCount = 0;
    bool mMenuDisplayed = false;
    bool mEnabled = true;
    bool mUnplugChecksWereOn = true;
    bool mTexturesLoaded = false;
    uint32_t mSavedScissor[4] = {};
    float mSavedProjection[7] = {};
    float mSavedViewport[6] = {};
    uint32_t mSavedAuxReturn[3] = {};
    bool mAAWasOn = false;
    int32_t mSavedChannel[2] = {-1, -1};
    int mUnavailableIcon = -1;
    int mBackground = -1;
    float mMenuHalfWidth = 0.0f;

    static bool mBuilt;
};

// The application's Home-button host; null until the application builds it.
extern cHomeButton* HomeButton;

// The console shell's Home link answers from HomeButton from now on.
void InstallHomeButtonShellLink();
