#pragma once

// The karaoke session the pitch analyser scores into while the song player
// has a song loaded: its song time with the karaoke corrections, judged as
// the microphone hears it, its chart (vertices as indexes) and the current
// event's game type.

#include "audio/game/karaoke_session.h"

namespace Audio {

class cQoxMusic;
class cSongInfo;

class cSongKaraokeSession : public iKaraokeSession {
public:
    explicit cSongKaraokeSession(cQoxMusic* music) : mpMusic(music) {}

    // The karaoke time less the microphone's delay (JudgedSongTimeMS).
    uint32_t GetSongTimeMS() override;
    bool HasChart() override;
    float GetNote(uint32_t timeMs) override;
    float GetNextValidNote(uint32_t timeMs) override;
    int32_t GetVertexBeforeTime(uint32_t timeMs) override;
    float GetTubeStartTime(int32_t vertex) override;
    float GetTubeLength(int32_t vertex) override;
    int32_t GetEndOfTube(int32_t vertex) override;
    int32_t GetCoopSinger(int32_t vertex) override;
    void AddScore(int32_t vertex, float score) override;
    bool IsKaraokeCoopEvent() override;
    void AddToScoreHistory(float score, float noiseThreshold, float harmonicity) override;

protected:
    // The song player's loaded chart; tests answer a chart of their own.
    virtual cSongInfo* Chart() const;

private:
    cQoxMusic* mpMusic;
};

// The session over the audio root's song player; null while there is no root
// or no song player.
iKaraokeSession* SongPlayerKaraokeSession();

// The song time at which the microphone's samples are judged. A singer in
// time with the song as heard reaches the game `microphoneDelayMs` later
// (the PC's sound output and microphone add what the console's never did),
// and a sample cannot be heard before it arrives, so the chart is read that
// much earlier instead: the karaoke time less the delay, not below 0. What
// the player sees (lane, bubble, now bar) stays on the song as heard.
uint32_t JudgedSongTimeMS(int32_t karaokeTimeMs, int32_t microphoneDelayMs);

// The host's delay from the sound output to the microphone, in whole
// milliseconds: --latency, or the value --calibrate kept for a live
// microphone; 0 when none is set.
int32_t MicrophoneDelayMS();

}  // namespace Audio
