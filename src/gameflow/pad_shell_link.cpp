/*
 * Puts the application's pad cache behind the shell's pad link; a stop request does nothing while
 * no cache exists.
 */
#include "gameflow/pad_shell_link.h"

#include "core/shell/shell_links.h"
#include "dance/pad/PadCache.h"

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

void InstallPadShellLink() {
    shell::Links links{};
    links.pads = &gPadLink;
    shell::SetLinks(links);
}

void RemovePadShellLink() {
    // Starts from the current table, so only the pad link changes.
    shell::Links links = shell::GetLinks();
    links.pads = shell::StandInLinks().pads;
    shell::SetLinks(links);
}
