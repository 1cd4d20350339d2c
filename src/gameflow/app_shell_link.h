#pragma once

// The console shell's view of the application object: its console
// configuration (the language of the message boxes before the localisation
// exists) and its Home-menu-not-available notice, which an error box takes
// over.

#include "core/shell/shell_links.h"

class cAppShellLink final : public shell::IAppLink {
public:
    cConsoleConfig* GetConsoleConfig() override;
    bool GetHomeNotice(shell::tExceptionHomeNotice* notice) override;
    void SetHomeNotice(const shell::tExceptionHomeNotice& notice) override;

    static cAppShellLink& Instance();
};

// Hands the shell the application's and the graphics manager's links; the
// application calls it once both exist.
void InstallAppShellLinks();
