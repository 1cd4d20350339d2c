#pragma once

// The owner of the platform sound manager.

#include "audio/game/cSoundManager.h"

namespace Audio {

class cSoundSys {
public:
    explicit cSoundSys(eSOUNDDEF_MODE mode);
    virtual ~cSoundSys();
    cSoundSys(const cSoundSys&) = delete;
    cSoundSys& operator=(const cSoundSys&) = delete;

    cSoundManager* GetSoundManager() const { return mpSoundManager; }

private:
    cSoundManager* mpSoundManager = nullptr;
};

}  // namespace Audio
