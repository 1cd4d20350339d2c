#pragma once

// A service the main loop calls that lives above the engine core: the save
// manager's per-frame service, which the application installs. (The Home
// Button host is reached through the console shell's Home link.)

namespace app_standins {

// The save manager's per-frame service and whether a storage error dialog
// blocks the Home Button menu. The game data sit above the engine core, so
// the application installs them; until it does, there is nothing to serve
// and nothing blocks.
void SetSaveManagerService(void (*update)(), bool (*blocksHomeMenu)());
void SaveManagerUpdate();
bool StorageBlocksHomeMenu();

}  // namespace app_standins
