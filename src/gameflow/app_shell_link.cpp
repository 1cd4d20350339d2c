#include "gameflow/app_shell_link.h"

#include "gameflow/kvt_app.h"
#include "render/graphics_shell_link.h"

cAppShellLink& cAppShellLink::Instance() {
    static cAppShellLink link;
    return link;
}

cConsoleConfig* cAppShellLink::GetConsoleConfig() {
    return KVTApp != nullptr ? KVTApp->getConsoleConfig() : nullptr;
}

bool cAppShellLink::GetHomeNotice(shell::tExceptionHomeNotice* notice) {
    if (KVTApp == nullptr || notice == nullptr)
        return false;
    const tHomeUnavailableNotice& own = KVTApp->getHomeNotice();
    notice->active = own.active;
    notice->phase = own.phase;
    notice->phaseStartTick = own.phaseStartTick;
    notice->alpha = own.alpha;
    return true;
}

void cAppShellLink::SetHomeNotice(const shell::tExceptionHomeNotice& notice) {
    if (KVTApp == nullptr)
        return;
    tHomeUnavailableNotice& own = KVTApp->getHomeNotice();
    own.active = notice.active;
    own.phase = notice.phase;
    own.phaseStartTick = notice.phaseStartTick;
    own.alpha = notice.alpha;
}

void InstallAppShellLinks() {
    shell::Links links{};
    links.graphics = &cGraphicsShellLink::Instance();
    links.app = &cAppShellLink::Instance();
    shell::SetLinks(links);
}
