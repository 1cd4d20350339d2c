#pragma once

// What the character mediator asks of services it does not own: the
// application's per-channel input objects and input map, the pad cache's
// remotes, the song player, the shared gesture classifier, the avatar
// pictures, cel shading and the population's character effects. The default
// object forwards to the game's own services; tests install fakes that
// record the calls. The remote locks go through the challenge events' link
// to the unplug monitor.

#include <cstdint>

#include "gamedata/backend/BETypes.h"
#include "gamedata/itemdb/DanceTypes.h"

class cInput;
class cInputMap;
class cPadDevice;
class cRider;

class iCharacterLinks {
public:
    virtual ~iCharacterLinks() = default;

    // The application's input object of a channel (null outside its two)
    // and the input map every input reads.
    virtual cInput* Input(int32_t channel);
    virtual cInputMap* InputMap();
    // The pad cache's device of a channel, null before the cache exists.
    virtual cPadDevice* Remote(int32_t channel);

    // The song player: whether the song plays, and its tempo in beats per
    // minute from the loaded soundtrack data (0 without one).
    virtual bool SongIsPlaying();
    virtual float SongTempo();

    // The shared gesture classifier of the remotes.
    virtual void LoadSvm(const char* name, DanceStyle style);
    virtual void ProcessLoadedSvm();
    virtual void ClearSvm();

    // The two players' avatar pictures.
    virtual void SetAvatarIds(int32_t player0, int32_t player1);
    virtual void ResetAvatars();

    // Cel shading of the characters for the event's stage, and the
    // population's per-character effects.
    virtual void SetupCelShading(eStage stage);
    virtual void SetupCharacterFX();
    virtual void ResetCharacterFX(const cRider* character);
};

iCharacterLinks& CharacterLinks();
// Null puts the default back.
void SetCharacterLinks(iCharacterLinks* links);
