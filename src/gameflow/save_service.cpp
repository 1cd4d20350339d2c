/*
 * Ties the save manager to the console shell, the disc file loader and the main loop.
 * InstallSaveService registers a link object and three plain functions, and StartGameData does so
 * before it runs the data start-up. From then on the callers poll: each query first tests that the
 * object it reads exists and answers false when it does not, and the update does nothing without a
 * manager.
 */
#include "gameflow/save_service.h"

#include <cstdint>

#include "core/app/app_standins.h"
#include "core/files/VKFileSystem.h"
#include "core/shell/shell_links.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveStartup.h"

namespace save_service {

namespace {

// On failure the size is set to 0 together with the null result, so the caller is not left with a
// stale length.
uint8_t* LoadDiscFile(const char* path, int* size) {
    uint32_t bytes = 0;
    void* data = cVKFileSystem::LoadPack(path, &bytes, 0, false);
    if (data == nullptr) {
        *size = 0;
        return nullptr;
    }
    *size = static_cast<int>(bytes);
    return static_cast<uint8_t*>(data);
}

void UpdateSaveManager() {
    if (GameMemCardMan::sIsInstancied) {
        GameMemCardMan::GetInstance()->Update();
    }
}

bool StorageBlocksHomeMenu() {
    return MemCard::MemCardMan::mInstance != nullptr &&
           MemCard::MemCardMan::mInstance->mBlockHomeMenu;
}

// The storage layer, while the save manager has made it.
MemCard::MemCardMan* Layer() {
    // The flag is tested before GetInstance is called. The layer pointer can still be null, so
    // callers test the result as well.
    if (!GameMemCardMan::sIsInstancied) {
        return nullptr;
    }
    return GameMemCardMan::GetInstance()->mMemCardMan;
}

}  // namespace

bool cSaveShellLink::Exists() {
    return GameMemCardMan::sIsInstancied;
}

bool cSaveShellLink::IsBusy() {
    return GameMemCardMan::sIsInstancied && GameMemCardMan::GetInstance()->IsBusy();
}

bool cSaveShellLink::BlockHomeMenu() {
    const MemCard::MemCardMan* layer = Layer();
    return layer != nullptr && layer->mBlockHomeMenu;
}

bool cSaveShellLink::BlockReset() {
    const MemCard::MemCardMan* layer = Layer();
    return layer != nullptr && layer->mBlockReset;
}

bool cSaveShellLink::BlockPowerOff() {
    const MemCard::MemCardMan* layer = Layer();
    return layer != nullptr && layer->mBlockPowerOff;
}

bool cSaveShellLink::ReturnToMenuRequested() {
    return GameMemCardMan::sIsInstancied && GameMemCardMan::GetInstance()->mReturnToMenu;
}

cSaveShellLink& cSaveShellLink::Instance() {
    // A function-local static is built on the first call and lasts until the program ends, so the
    // pointer handed to the shell stays valid.
    static cSaveShellLink link;
    return link;
}

void InstallSaveService() {
    // From here on a reset or power press waits for the save manager's
    // storage work, and its dialogs' "system menu" choice reaches the shell.
    shell::Links links{};
    links.save = &cSaveShellLink::Instance();
    shell::SetLinks(links);
    GameMemCardMan::SetFileLoader(&LoadDiscFile);
    app_standins::SetSaveManagerService(&UpdateSaveManager, &StorageBlocksHomeMenu);
}

void StartGameData() {
    // The hooks go in first, so the start-up runs with the loader, the link and the services
    // already registered.
    InstallSaveService();
    GameDataStartup();
}

}  // namespace save_service
