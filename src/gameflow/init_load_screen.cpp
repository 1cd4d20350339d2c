#include "gameflow/init_load_screen.h"

#include <cmath>

#include "core/shell/screens/cHomeButton.h"
#include "core/shell/screens/cWiiStrap.h"
#include "dance/pad/PadCache.h"
#include "gameflow/kvt_app.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"

namespace {

// A restart by the reset button skips the notice: it was shown already.
constexpr uint32_t kResetCodeSkipsNotice = 1;
constexpr OSTime kNoticePollTicks = OS_TIMER_CLOCK / 1000;

}  // namespace

cInitLoadScreen::cInitLoadScreen(cHomeButton* homeButton) : mHomeButton(homeButton) {}

cInitLoadScreen::~cInitLoadScreen() {
    delete mNotice;
}

void cInitLoadScreen::load() {
    // The Home menu's background and "not available" icon; the notice
    // draws the icon.
    if (mHomeButton != nullptr) {
        mHomeButton->loadTextures();
    }
    const bool showNotice = (OSGetResetCode() & kResetCodeSkipsNotice) == 0;
    if (!showNotice) {
        mNoticePending = false;
    } else {
        mNotice = new cWiiStrap();
        mNotice->Init();
        mNoticeReady = true;
    }
    if (KVTApp != nullptr) {
        KVTApp->initload();
    }
    if (showNotice) {
        // The main thread ends the notice; the load waits for it.
        while (mNoticePending) {
            OSSleepTicks(kNoticePollTicks);
        }
        delete mNotice;
        mNotice = nullptr;
    }
    cWiiStrap::mWasWiiStrapMessageShown = true;
}

void cInitLoadScreen::loadUpdate(float seconds) {
    mTime += seconds;
    if (!mNoticePending) {
        drawFrame();
        return;
    }
    if (mNoticeReady && mNotice != nullptr) {
        // Nothing takes the pad samples during the load: they are let go, so
        // that the remotes' statuses the notice reads stay current.
        if (PadCache != nullptr) {
            while (PadCache->nextInput()) {
            }
        }
        // The notice fades in and out over black.
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->SetClearColour(GXColor{0, 0, 0, 255});
        }
        if (mNotice->Show(seconds)) {
            mNoticeReady = false;
            mNoticePending = false;
        }
        if (TheGraphicsMan != nullptr && TheGraphicsMan->IsRenderReady()) {
            TheGraphicsMan->DrawFrame();
        }
    }
}

void cInitLoadScreen::update() {
    mTime += 1.0f / 60.0f;
    if (mUpdateCount++ == 0 && KVTApp != nullptr) {
        KVTApp->startFELoad();
    }
}

bool cInitLoadScreen::render() {
    return drawFrame();
}

bool cInitLoadScreen::drawFrame() {
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->IsRenderReady()) {
        return false;
    }
    // The load screen pulses a dark blue while the start-up load runs.
    const float pulse = 0.5f * (1.0f + std::sin(4.0f * mTime));
    const auto blue = static_cast<uint8_t>(64.0f + 96.0f * pulse);
    TheGraphicsMan->SetClearColour(GXColor{8, 16, blue, 255});
    TheGraphicsMan->DrawFrame();
    return true;
}
