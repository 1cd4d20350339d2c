#include "ui/host/vex_host_links.h"

#include "ui/frontend/cVexCamera.h"
#include "ui/host/cVexFontIntegration.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/host/vex_call_log.h"
#include "ui/vex/VexRuntime.h"

void cVexHostLinks::CallFunction(const char* name) {
    const int called = VexCallFunction(name, nullptr, 0, nullptr, 0);
    vexhost::LogScriptCall(name, called != 0);
}

cVexInputIntegration* cVexHostLinks::GetInputIntegration() {
    return mHost.GetInputIntegration();
}

void cVexHostLinks::PreloadVexScreen(const char* movie, int32_t level, bool cancellable) {
    if (level >= kPreloadNone && level <= kPreloadPacked) {
        mHost.PreloadVexScreen(movie, static_cast<ePreloadState>(level), cancellable);
    }
}

void cVexHostLinks::FontChangeScreen(const char* screen) {
    mHost.GetFontIntegration()->ChangeScreen(screen);
}

void cVexHostLinks::FontDisableTrackAllocate() {
    cVexFontIntegration::DisableTrackAllocate();
}

void cVexHostLinks::MarkGCOnNextLoadComplete() {
    cVexMemoryLoadingIntegration::mGCOnNextLoadComplete = true;
}

void cVexHostLinks::CameraChangeScreen(const char* screen) {
    if (cVexCamera* camera = cVexRenderingIntegration::VexCamera) {
        camera->ChangeScreen(screen);
    }
}
