/*
 * Connects services outside the UI to whichever UI host is running. One static object is put in
 * front of the installed game data services and answers the UI calls itself, while the rest pass
 * down the chain through mNext. The host is looked up on every call and not stored, because
 * modules create and delete their own. Without a host the UI calls do nothing.
 */
#include "gameflow/modules/ui_module_links.h"

#include "dance/pad/NWiiPadDevice.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/GameDataServices.h"
#include "gameflow/kvt_app.h"
#include "ui/host/cVexIntegration.h"
#include "ui/natives/action_script_calls.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/vex/VexRuntime.h"

namespace {

// The running host's input levels, or null.
cVexInputIntegration* RunningInput() {
    cVexIntegration* host = VexHost();
    return host != nullptr ? host->GetInputIntegration() : nullptr;
}

// Takes the UI calls and the application's options and hands everything
// else to the services that were installed before.
class cUiModuleGameData final : public cChainedGameDataServices {
public:
    void VexCallFunction(const char* path, int argumentCount,
                         const char* const* arguments) override {
        cVexIntegration* host = VexHost();
        // A call made before the host is initialized is dropped, not kept for later.
        if (host != nullptr && host->IsInitialized()) {
            VexCallFunctionArgs(path, nullptr, 0, nullptr, argumentCount, arguments);
        }
    }
    int PushInputState() override {
        if (cVexInputIntegration* input = RunningInput()) {
            return input->PushInputState();
        }
        // No level was pushed; -1 tells the caller so.
        return -1;
    }
    void SetActiveStatus(int controller, bool enable) override {
        if (cVexInputIntegration* input = RunningInput()) {
            input->SetActiveStatus(controller, enable);
        }
    }
    void ReleaseAll() override {
        if (cVexInputIntegration* input = RunningInput()) {
            input->ReleaseAll();
        }
    }
    void PopInputState(int level) override {
        if (cVexInputIntegration* input = RunningInput()) {
            input->PopInputState(level);
        }
    }
    void ActivateBEOptions() override {
        if (KVTApp != nullptr) {
            KVTApp->activateBEOptions();
        } else {
            mNext->ActivateBEOptions();
        }
    }
};

cUiModuleGameData gGameData;
bool gInstalled = false;

}  // namespace

void InstallUiModuleLinks() {
    // A second pass could find gGameData itself installed and make it its own mNext;
    // ActivateBEOptions() without an application would then call itself without end.
    if (gInstalled) {
        return;
    }
    // The previous services must be read before the next line replaces them.
    gGameData.mNext = &GameDataServices();
    SetGameDataServices(&gGameData);
    gInstalled = true;
}

void CallLanguageChange(const char* languageNumber) {
    cVexIntegration* host = VexHost();
    if (host != nullptr && host->IsInitialized()) {
        VexCallFunction(ActionScriptCall(kCallLanguageChange), nullptr, 0, nullptr, 1,
                        languageNumber);
    }
}

void SetRemotePointers(bool on) {
    if (PadCache == nullptr) {
        return;
    }
    for (int32_t channel = 0; channel < 2; ++channel) {
        // A channel without a remote is skipped, so one missing remote does not stop the other
        // from being switched.
        if (cNWiiPadDevice* remote = PadCache->remote(channel)) {
            if (on) {
                remote->enableDPD();
            } else {
                remote->disableDPD();
            }
        }
    }
}
