#pragma once

// The dance code's beat grid (`SongBeats()`) answered from the song the
// song player has loaded: its soundtrack's beat times, tempo and beat count.
// Without a loaded song (or before its beat information is read) it answers
// the dance code's constant 120 beats a minute.

#include "dance/moves/move_services.h"

namespace Audio {
class cSoundtrackData;
}

// One soundtrack's beats as the dance code reads them. A choreography may
// run longer than its song: a beat past the song's list follows on at the
// last beat's length, as the song's tempo would carry on, so that the moves
// placed there keep their order and spacing after the song's end. The list
// itself has no time for them (it answers 0 ms, which would fold them onto
// the song's start).
class cSoundtrackBeats final : public iSongBeats {
public:
    explicit cSoundtrackBeats(Audio::cSoundtrackData& data) : mData(data) {}

    float BPM() const override;
    int getNumBeats() const override;
    float getBeatLength(int beat) const override;
    float BeatNumberToMs(int beat) const override;
    int getBeatNumber(uint32_t ms) const override;

private:
    // The soundtrack's beat look-up keeps a cursor, so queries change it.
    Audio::cSoundtrackData& mData;
};

class cLoadedSongBeats final : public iSongBeats {
public:
    float BPM() const override;
    int getNumBeats() const override;
    float getBeatLength(int beat) const override;
    float BeatNumberToMs(int beat) const override;
    int getBeatNumber(uint32_t ms) const override;
};
