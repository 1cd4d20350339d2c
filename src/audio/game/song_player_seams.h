#pragma once

// What the song player asks of other parts: the microphone's level (for the
// phoneme mouth gate) and the karaoke lane's look-ahead (for the singer of
// the next passage). The defaults answer with the game's microphone and
// the lane's window as the HUD gives it (its 4:3 default without a HUD);
// tests install their own.

namespace Audio {

class iSongPlayerSeams {
public:
    // The karaoke lane's default look-ahead on a 4:3 screen, in seconds.
    static constexpr float kDefaultDisplayDelay = 1.8805288f;

    virtual ~iSongPlayerSeams() = default;
    // The microphone's level, 0..1 (0 without a microphone).
    virtual float GetMicrophoneRms();
    // Seconds of song time the karaoke lane shows ahead of the now line:
    // the lane's own answer once the HUD has given it, else the default.
    virtual float GetDisplayDelay();
};

// The karaoke lane's look-ahead, given by the HUD while it exists (the
// audio layer cannot reach the HUD itself); null takes it back.
void SetDisplayDelaySource(float (*source)());

// The seams in use; null puts back the defaults.
void SetSongPlayerSeams(iSongPlayerSeams* seams);
iSongPlayerSeams& SongPlayerSeams();

}  // namespace Audio
