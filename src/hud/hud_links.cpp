/*
 * Connects the character controls to the HUD elements, and the HUD's clip calls to the UI runtime.
 * Control calls arrive with plain integers, which are checked and turned into element ids and
 * message values before they reach the manager. InstallHudLinks must run before either route
 * works.
 */
#include "hud/hud_links.h"

#include "dance/control/control_services.h"
#include "hud/HUDElement.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "ui/vex/VexRuntime.h"

namespace {

class cHudControlLink final : public iControlHud {
public:
    // Unknown element ids and calls made before the manager exists are dropped silently.
    void display(int32_t player, int32_t element, int32_t a, int32_t b) override {
        if (cHUDMan::HUDMan != nullptr && IsHUDElementId(static_cast<eHUDElementID>(element))) {
            cHUDMan::HUDMan->DisplayElement(player, static_cast<eHUDElementID>(element),
                                            tUniVar32(a), tUniVar32(b));
        }
    }

    void remove(int32_t player, int32_t element) override {
        if (cHUDMan::HUDMan != nullptr && IsHUDElementId(static_cast<eHUDElementID>(element))) {
            cHUDMan::HUDMan->RemoveElement(player, static_cast<eHUDElementID>(element));
        }
    }

    // Returns true once a live element was given the message, whatever the element did with it;
    // false means nobody received it.
    bool message(int32_t player, int32_t element, int32_t message, int32_t a, int32_t b) override {
        if (cHUDMan::HUDMan == nullptr || player < 0 || player > 1 ||
            !IsHUDElementId(static_cast<eHUDElementID>(element))) {
            return false;
        }
        // The range check above guards this index, as only players 0 and 1 have a HUD here.
        cHUDFXMan* hud = cHUDMan::HUDMan->mPlayerHUD[player];
        cHUDElement* live =
            hud != nullptr ? hud->GetElement(static_cast<eHUDElementID>(element)) : nullptr;
        if (live == nullptr) {
            return false;
        }
        live->ProcessMsg(static_cast<eHUDMessage>(message), tUniVar32(a), tUniVar32(b));
        return true;
    }
};

class cRuntimeHudMovie final : public iHudMovie {
public:
    void VexCallFunction(const char* function, const char* path, int count,
                         const char* const* arguments) override {
        VexCallFunctionArgs(function, nullptr, 0, path, count, arguments);
    }
};

cHudControlLink gControlHudLink;
cRuntimeHudMovie gRuntimeMovie;

}  // namespace

// Both links are objects of static lifetime, so the pointers handed over stay valid for the run.
void InstallHudLinks() {
    SetControlHud(&gControlHudLink);
    SetHudMovie(&gRuntimeMovie);
}
