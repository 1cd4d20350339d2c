#include "gamedata/saves/SaveLayerLifetime.h"

#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/FileBanner.h"
#include "gamedata/saves/FileChoreography.h"
#include "gamedata/saves/FileProfiles.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "host/machine.h"

namespace MemCard {

namespace {

struct tSaveLayerLifetime {
    ~tSaveLayerLifetime() {
        MemCardMan::mInstance = nullptr;
        MemCardMan::sIsInstancied = false;
        FileBanner::mInstance = nullptr;
        FileBanner::sIsInstancied = false;
        FileNand::sStorageInitialised = false;
        FileProfiles::mInstance = nullptr;
        FileProfiles::sIsInstancied = false;
        FileChoreography::mInstance = nullptr;
        FileChoreography::sIsInstancied = false;
        GameMemCardMan::mInstance = nullptr;
        GameMemCardMan::sIsInstancied = false;
        ChoreoManager::instance = nullptr;
        gAllocator = nullptr;
    }
};

}  // namespace

void TieSaveLayerToMachine() {
    if (host::IsRunning()) {
        host::State<tSaveLayerLifetime>();
    }
}

}  // namespace MemCard
