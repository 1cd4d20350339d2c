/*
 * Answers the cameras' questions from the application manager, the message bus and the console's
 * settings, with fixed idle values for the rest. CameraHost picks the host anew on each call, so
 * SetCameraHost takes effect from the next call. The render-state updater is shared by every host
 * that keeps the base updateRenderState.
 */
#include "world/camera/camera_host.h"

#include <rvl/sc.h>

#include "core/app/app_man.h"
#include "core/message/MsgBus.h"

namespace {

iCameraHost gBaseHost;
iCameraHost* gInstalledHost = nullptr;
tRenderStateUpdater gRenderStateUpdater = nullptr;

}  // namespace

uint32_t iCameraHost::updateCounter() const {
    return cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0u;
}

int32_t iCameraHost::updateRate() const {
    // A timer rate of zero or less also falls through to 60, so intervals computed from the rate
    // never shrink to nothing.
    if (cAppMan::TheAppMan != nullptr && cAppMan::TheAppMan->getTimerHz() > 0) {
        return cAppMan::TheAppMan->getTimerHz();
    }
    return 60;
}

const cMsgBus* iCameraHost::bus() const {
    return cMsgBus::ms_instance;
}

int32_t iCameraHost::currentEventGameType() const {
    return -1;
}

uint32_t iCameraHost::tvDisplayFormat() const {
    return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 ? 1u : 0u;
}

t2Vector iCameraHost::initialDancerCell(int32_t) const {
    return t2Vector(0.0f, 0.0f);
}

int32_t iCameraHost::currentSingingPlayer() const {
    return kSingingNobody;
}

iCameraDancer* iCameraHost::populationDancer(int32_t) const {
    return nullptr;
}

float iCameraHost::inputValue(int32_t) const {
    return 0.0f;
}

void iCameraHost::updateRenderState(int32_t record, float x, float y, float blend) {
    // The refresh is counted and recorded even when no updater is installed.
    mRefreshCount += 1;
    mLastRefresh = {record, x, y, blend};
    if (gRenderStateUpdater != nullptr) {
        gRenderStateUpdater(record, x, y, blend);
    }
}

void SetRenderStateUpdater(tRenderStateUpdater updater) {
    gRenderStateUpdater = updater;
}

iCameraHost& CameraHost() {
    return gInstalledHost != nullptr ? *gInstalledHost : gBaseHost;
}

void SetCameraHost(iCameraHost* host) {
    // Only the pointer is kept, so the host must outlive its installation, or null must be set
    // first.
    gInstalledHost = host;
}
