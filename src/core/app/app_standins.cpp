#include "core/app/app_standins.h"

namespace app_standins {

namespace {

void (*gSaveUpdate)() = nullptr;
bool (*gSaveBlocksHomeMenu)() = nullptr;

}  // namespace

void SetSaveManagerService(void (*update)(), bool (*blocksHomeMenu)()) {
    gSaveUpdate = update;
    gSaveBlocksHomeMenu = blocksHomeMenu;
}

void SaveManagerUpdate() {
    if (gSaveUpdate != nullptr) {
        gSaveUpdate();
    }
}

bool StorageBlocksHomeMenu() {
    return gSaveBlocksHomeMenu != nullptr && gSaveBlocksHomeMenu();
}

}  // namespace app_standins
