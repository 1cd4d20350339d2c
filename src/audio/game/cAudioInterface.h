#pragma once

// How every other part of the game reaches the audio root and the parts it
// owns. The part accessors dereference the root: they may be called only
// while it exists (after the first start-up stage, before the shut-down).

namespace Audio {

class cQoxAudio;
class cQoxMusic;
class cMndrMusic;
class cSfx;
class cPlayListMan;

class cAudioInterface {
public:
    static cQoxAudio* getAudio();
    static cQoxMusic* getQoxMusic();
    static cMndrMusic* getMndrMusic();
    static cSfx* getSfx();
    static cPlayListMan* getPlayListManager();
    static bool isAudioInited();
    // The application's in-game module, or null.
    static void* getGame();
    static bool isInFE();
    static bool isInGame();
};

}  // namespace Audio
