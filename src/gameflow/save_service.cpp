#include "gameflow/save_service.h"

#include <cstdint>

#include "core/app/app_standins.h"
#include "core/files/VKFileSystem.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveStartup.h"

namespace save_service {

namespace {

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

}  // namespace

void StartGameData() {
    GameMemCardMan::SetFileLoader(&LoadDiscFile);
    app_standins::SetSaveManagerService(&UpdateSaveManager, &StorageBlocksHomeMenu);
    GameDataStartup();
}

}  // namespace save_service
