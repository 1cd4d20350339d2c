#pragma once

// The application's part in the saves: the first module's load starts the
// back-end data and the save manager, and the main loop serves the manager
// once a pass.

#include "core/shell/shell_links.h"

namespace save_service {

// The console shell's view of the save manager: storage work in progress
// defers a reset or power press, a storage error dialog guards the console,
// and a dialog's "system menu" choice returns to the system menu.
class cSaveShellLink final : public shell::ISaveLink {
public:
    static cSaveShellLink& Instance();

    bool Exists() override;
    bool IsBusy() override;
    bool BlockHomeMenu() override;
    bool BlockReset() override;
    bool BlockPowerOff() override;
    bool ReturnToMenuRequested() override;
};

// Installs the console shell's save link, the disc loader of the banner
// sources and the main loop's save service.
void InstallSaveService();

// InstallSaveService, then the back-end data and save start-up (boot check).
void StartGameData();

}  // namespace save_service
