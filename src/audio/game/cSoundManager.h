#pragma once

// The platform sound manager: its one job is to bring up the low-level audio
// manager with the sound-definition mode chosen at start-up.

namespace Audio {

// The sound-definition mode from the options' audio mode byte.
enum eSOUNDDEF_MODE : int {
    kSoundDefMode0 = 0,
    kSoundDefMode1 = 1,
    kSoundDefMode2 = 2,
};

class cSoundManager {
public:
    // A new platform manager (a cRevSoundManager).
    static cSoundManager* Construct();

    virtual bool Init(eSOUNDDEF_MODE mode) = 0;
    virtual bool SetMode(eSOUNDDEF_MODE mode) = 0;
    virtual void Shutdown() = 0;
    virtual ~cSoundManager() = default;
};

}  // namespace Audio
