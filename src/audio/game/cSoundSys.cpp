#include "audio/game/cSoundSys.h"

#include "core/hash/Random.h"

namespace Audio {

cSoundSys::cSoundSys(eSOUNDDEF_MODE mode) {
    mpSoundManager = cSoundManager::Construct();
    if (mpSoundManager != nullptr) {
        mpSoundManager->Init(mode);
    }
    // The start-up draws one number and drops it; later draws of the
    // general generator depend on it.
    (void)VKrand();
}

cSoundSys::~cSoundSys() {
    if (mpSoundManager != nullptr) {
        mpSoundManager->Shutdown();
        delete mpSoundManager;
        mpSoundManager = nullptr;
    }
}

}  // namespace Audio
