#pragma once

// The dance code's beat grid (`SongBeats()`) answered from the song the
// song player has loaded: its soundtrack's beat times, tempo and beat count.
// Without a loaded song (or before its beat information is read) it answers
// the dance code's constant 120 beats a minute.

#include "dance/moves/move_services.h"

class cLoadedSongBeats final : public iSongBeats {
public:
    float BPM() const override;
    int getNumBeats() const override;
    float getBeatLength(int beat) const override;
    float BeatNumberToMs(int beat) const override;
    int getBeatNumber(uint32_t ms) const override;
};
