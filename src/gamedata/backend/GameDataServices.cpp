#include "gamedata/backend/GameDataServices.h"

void cQuietGameDataServices::GetStringByName(const char*, const tSwitchableTags*, int, char* out,
                                             int outSize, bool) {
    if (out != nullptr && outSize > 0) {
        out[0] = '\0';
    }
}

namespace {

cQuietGameDataServices gQuietServices;
iGameDataServices* gServices = nullptr;

}  // namespace

iGameDataServices& GameDataServices() {
    return gServices != nullptr ? *gServices : gQuietServices;
}

void SetGameDataServices(iGameDataServices* services) {
    gServices = services;
}
