#pragma once

// A song's beats as the dance code reads them (iSongBeats), answered by the
// game's own soundtrack parser from the song's "track.inf" and read as the
// game reads the loaded song's (beats past the list follow on at the last
// beat's length).

#include <memory>

#include "audio/game/cSoundtrackData.h"
#include "dance/moves/move_services.h"
#include "gameflow/links/song_beats_link.h"

namespace playergen {

class SoundtrackBeats final : public iSongBeats {
public:
    // The parser allocates from the engine heap: make and use it on a
    // machine (toolmachine::RunOnToolMachine). `text` has size + 1 bytes.
    // Null when the descriptor is not one.
    static std::unique_ptr<SoundtrackBeats> Parse(char* text, int size);
    ~SoundtrackBeats() override;

    float BPM() const override { return mBeats.BPM(); }
    int getNumBeats() const override { return mBeats.getNumBeats(); }
    float getBeatLength(int beat) const override { return mBeats.getBeatLength(beat); }
    float BeatNumberToMs(int beat) const override { return mBeats.BeatNumberToMs(beat); }
    int getBeatNumber(uint32_t ms) const override { return mBeats.getBeatNumber(ms); }

private:
    explicit SoundtrackBeats(Audio::cSoundtrackData* data) : mData(data), mBeats(*data) {}
    Audio::cSoundtrackData* mData;
    cSoundtrackBeats mBeats;
};

}  // namespace playergen
