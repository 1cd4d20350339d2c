/*
 * Runs the first load of the program, with the strap notice shown meanwhile. load does the slow
 * work and then waits, while loadUpdate, on the main thread, shows the notice and afterwards the
 * load indicator. Two flags pass the notice between them: mNoticeReady says it may be shown,
 * mNoticePending that it has not ended. Once loading is over, the first update starts the
 * front-end load and sets up the fade and indicator.
 */
#include "gameflow/loadscreen/cInitLoadScreen.h"

#include "dance/pad/PadCache.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "shell/cHomeButton.h"
#include "shell/cWiiStrap.h"

namespace {

// A restart by the reset button skips the notice: it was shown already.
constexpr uint32_t kResetCodeSkipsNotice = 1;
// About one millisecond, so the waiting load gives up the processor between checks.
constexpr OSTime kNoticePollTicks = OS_TIMER_CLOCK / 1000;

cLoadIndicator* Indicator() {
    return KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr;
}

bool RenderReady() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->IsRenderReady();
}

}  // namespace

cInitLoadScreen::cInitLoadScreen(cHomeButton* homeButton) : mHomeButton(homeButton) {}

cInitLoadScreen::~cInitLoadScreen() {
    // load clears the pointer after its own delete, so this frees a notice only if one is left.
    delete mNotice;
}

void cInitLoadScreen::load() {
    // Only the lowest bit is tested: a reset code of 0 shows the notice, while 1 or any other odd
    // code skips it.
    const bool showNotice = (OSGetResetCode() & kResetCodeSkipsNotice) == 0;
    if (!showNotice) {
        cWiiStrap::mWasWiiStrapMessageShown = true;
        // With no notice to wait for, loadUpdate goes straight to drawing the load indicator.
        mNoticePending = false;
    }
    if (mHomeButton != nullptr) {
        mHomeButton->loadTextures();
    }
    if (showNotice) {
        mNotice = new cWiiStrap();
        mNotice->Init();
        // Set only after Init, because loadUpdate calls Show as soon as it sees this flag.
        mNoticeReady = true;
    }
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->InitTextures(0);
    }
    if (KVTApp != nullptr) {
        // The main load runs before the wait below, so the time the notice is on screen is also
        // used for loading.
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
    if (!mNoticePending) {
        // The notice is over or was skipped, so the indicator is animated here for as long as the
        // load continues.
        if (RenderReady()) {
            if (cLoadIndicator* indicator = Indicator()) {
                indicator->update();
                indicator->render();
            }
            TheGraphicsMan->DrawFrame();
        }
        return;
    }
    if (!mNoticeReady || mNotice == nullptr) {
        return;
    }
    // Nothing takes the pad samples during the load: they are let go, so
    // that the remotes' statuses the notice reads stay current.
    if (PadCache != nullptr) {
        while (PadCache->nextInput()) {
        }
    }
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    }
    if (mNotice->Show(seconds)) {
        // Pending is cleared last, since load may delete the notice as soon as it sees that.
        // Nothing after this point in the method touches mNotice.
        mNoticeReady = false;
        mNoticePending = false;
    }
    if (RenderReady()) {
        TheGraphicsMan->DrawFrame();
    }
}

void cInitLoadScreen::gainFocus() {
    if (cLoadIndicator* indicator = Indicator()) {
        indicator->activate(kLoadIndicatorLoading);
    }
}

void cInitLoadScreen::update() {
    // One-time setup on the first update. The base's gainFocus is called here because this class's
    // own override only activates the indicator and does not set its colour.
    if (mUpdateCount++ == 0) {
        if (KVTApp != nullptr) {
            KVTApp->startFELoad();
        }
        SwitchScreenEffectsOff();
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
        }
        cFadeScreen::gainFocus();
    }
    cLoadScreen::update();
}

bool cInitLoadScreen::render() {
    // Answers false when no frame could be drawn.
    if (!RenderReady()) {
        return false;
    }
    if (cLoadIndicator* indicator = Indicator()) {
        indicator->render();
    }
    TheGraphicsMan->DrawFrame();
    return true;
}

bool cInitLoadScreen::loseFocus() {
    cLoadIndicator* indicator = Indicator();
    if (indicator == nullptr) {
        return true;
    }
    indicator->deactivate(kLoadIndicatorLoading);
    return indicator->mode() != cLoadIndicator::kOff;
}

void cInitLoadScreen::purge() {
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->FlushRenderer();
    }
}
