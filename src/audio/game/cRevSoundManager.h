#pragma once

#include "audio/game/cSoundManager.h"

namespace Audio {

class cRevSoundManager final : public cSoundManager {
public:
    static constexpr int kMaxFxBuses = 4;

    // Four effect buses for the legacy library, then the low-level audio
    // manager: the engine, its voices and pools. The mode is not used.
    bool Init(eSOUNDDEF_MODE mode) override;
    bool SetMode(eSOUNDDEF_MODE /*mode*/) override { return true; }
    // The low-level audio manager stays for the program's life.
    void Shutdown() override {}
};

}  // namespace Audio
