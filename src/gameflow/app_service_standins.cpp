#include "gameflow/app_service_standins.h"

bool cRenderToggles::m_DisableHUD = false;

namespace app_standin {

namespace {
int32_t gRunCounts[kServiceCount] = {};
bool gAudioInited = false;
}  // namespace

void Ran(eService service) {
    if (service >= 0 && service < kServiceCount) {
        gRunCounts[service] += 1;
    }
    // The audio root starts with its first stage and stops with its shut-down;
    // until it is built nothing else reads it.
    if (service == kAudioStage1) {
        gAudioInited = true;
    } else if (service == kAudioDeInit) {
        gAudioInited = false;
    }
}

int32_t RunCount(eService service) {
    return service >= 0 && service < kServiceCount ? gRunCounts[service] : 0;
}

void ClearRunCounts() {
    for (int32_t& count : gRunCounts) {
        count = 0;
    }
}

bool IsAudioInited() {
    return gAudioInited;
}

}  // namespace app_standin
