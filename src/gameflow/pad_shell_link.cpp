#include "gameflow/pad_shell_link.h"

#include "core/shell/shell_links.h"
#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "rvl/wpad.h"

namespace {

class cPadShellLink final : public shell::IPadLink {
public:
    void ClearAllVibrations() override {
        if (PadCache != nullptr) {
            PadCache->clearAllVibrations();
        }
    }
};

cPadShellLink gPadLink;

}  // namespace

bool RemoteHoldsHome(const cPadCache* cache) {
    if (cache == nullptr || !cache->isInitialised()) {
        return false;
    }
    for (int channel = 0; channel < cPadDevice::kMaxDevices; ++channel) {
        const cNWiiPadDevice* remote = cache->remote(channel);
        if (remote == nullptr) {
            continue;
        }
        const KPADStatus& status = remote->status();
        if (status.devType != WPAD_DEVICE_NONE && status.wpadError == WPAD_RESULT_OK &&
            (status.hold & WPAD_BUTTON_HOME) != 0) {
            return true;
        }
    }
    return false;
}

void InstallPadShellLink() {
    shell::Links links{};
    links.pads = &gPadLink;
    shell::SetLinks(links);
}

void RemovePadShellLink() {
    shell::Links links = shell::GetLinks();
    links.pads = shell::StandInLinks().pads;
    shell::SetLinks(links);
}
