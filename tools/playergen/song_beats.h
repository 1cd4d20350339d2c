#pragma once

// A song's beats as the dance code reads them (iSongBeats), answered by the
// game's own soundtrack parser from the song's "track.inf".

#include <memory>

#include "audio/game/cSoundtrackData.h"
#include "dance/moves/move_services.h"

namespace playergen {

class SoundtrackBeats final : public iSongBeats {
public:
    // The parser allocates from the engine heap: make and use it on a
    // machine (toolmachine::RunOnToolMachine). `text` has size + 1 bytes.
    // Null when the descriptor is not one.
    static std::unique_ptr<SoundtrackBeats> Parse(char* text, int size);
    ~SoundtrackBeats() override;

    float BPM() const override { return mData->GetBPM(); }
    int getNumBeats() const override { return mData->getNumBeats(); }
    // Beats past the song's list (a choreography may run longer than its
    // song) follow on at the last beat's length, where the parser would
    // answer 0 and fold them onto the song's start.
    float getBeatLength(int beat) const override;
    float BeatNumberToMs(int beat) const override;
    int getBeatNumber(uint32_t ms) const override { return mData->getBeatNumber(ms); }

private:
    explicit SoundtrackBeats(Audio::cSoundtrackData* data) : mData(data) {}
    // The parser's beat look-up keeps a cursor, so queries change it.
    Audio::cSoundtrackData* mData;
};

}  // namespace playergen
