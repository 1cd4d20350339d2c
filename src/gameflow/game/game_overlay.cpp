// The overlay part of the game's services: the in-game overlay module the
// game's load makes and its purge deletes. One game runs at a time, so one
// overlay.

#include <string>

#include "core/files/VKFileSystem.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/modules/cOverlayModule.h"
#include "ui/host/cVexMemoryLoadingIntegration.h"

namespace {

cOverlayModule* gOverlay = nullptr;
// Kept apart from the module: the event may start listening before the
// game's load has made its overlay.
iOverlayListener* gListener = nullptr;

// A screen whose movie is neither packed nor loose on the disc.
bool MovieMissing(const char* name) {
    cVKString full;
    if (!cVexMemoryLoadingIntegration::GenerateFullFilename(name, full)) {
        return true;
    }
    const std::string base = full.c_str();
    return !VKFILE_exists((base + ".big").c_str()) && !VKFILE_exists((base + ".vex").c_str());
}

}  // namespace

void iGameStandIns::CreateOverlay() {
    if (gOverlay == nullptr) {
        gOverlay = new cOverlayModule();
        gOverlay->SetListener(gListener);
    }
}

void iGameStandIns::PurgeOverlay() {
    delete gOverlay;
    gOverlay = nullptr;
}

void iGameStandIns::UpdateOverlay() {
    if (gOverlay != nullptr) {
        gOverlay->update();
    }
}

void iGameStandIns::OverlayFlushedInputFrame() {
    if (gOverlay != nullptr) {
        gOverlay->handleFlushedInputFrame();
    }
}

bool iGameStandIns::OverlayShowsScreen() {
    return gOverlay != nullptr && gOverlay->IsShown();
}

bool iGameStandIns::OverlayAllowsPause() {
    return gOverlay == nullptr || gOverlay->AllowsPause();
}

void iGameStandIns::SetOverlayAllowPause(bool allow) {
    if (gOverlay != nullptr) {
        gOverlay->SetAllowPause(allow);
    }
}

bool iGameStandIns::OverlayExitPending() {
    return gOverlay != nullptr && gOverlay->IsPurgeRequested();
}

bool iGameStandIns::DisplayScreen(const char* name, int32_t mode, bool background, bool music) {
    if (gOverlay == nullptr || !gOverlay->isActive()) {
        return false;
    }
    if (name != nullptr && MovieMissing(name)) {
        return false;
    }
    gOverlay->DisplayScreen(name, eVexDisplayMode{mode}, background, music);
    return true;
}

void iGameStandIns::PurgeScreen() {
    if (gOverlay != nullptr) {
        gOverlay->purge();
    }
}

void iGameStandIns::SetOverlayExitModeAndPurge(int32_t mode) {
    if (gOverlay != nullptr) {
        gOverlay->SetOverlayExitModeAndPurge(static_cast<kOverlayExitMode>(mode));
    }
}

void iGameStandIns::ResumeOverlay() {
    if (gOverlay != nullptr) {
        gOverlay->Resume();
    }
}

void iGameStandIns::SetOverlayListener(iOverlayListener* listener) {
    gListener = listener;
    if (gOverlay != nullptr) {
        gOverlay->SetListener(listener);
    }
}

int32_t iGameStandIns::ScreenCompleteStatus() {
    if (gOverlay != nullptr) {
        return gOverlay->GetVexIntegration()->GetScreenCompleteStatus(nullptr);
    }
    return mScreenStatus;
}

void iGameStandIns::SetScreenCompleteStatus(int32_t status) {
    mScreenStatus = status;
    if (gOverlay != nullptr) {
        gOverlay->GetVexIntegration()->SetScreenCompleteStatus(status);
    }
}

void iGameStandIns::RenderOverlay() {
    if (gOverlay != nullptr) {
        gOverlay->render();
    }
}

void iGameStandIns::CleanOverlayTextures() {
    if (gOverlay != nullptr) {
        gOverlay->CleanTextures();
    }
}
