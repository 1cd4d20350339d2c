#pragma once

// The karaoke session the pitch analyser scores into while the song player
// has a song loaded: its song time with the karaoke corrections, its chart
// (vertices as indexes) and the current event's game type.

#include "audio/game/karaoke_session.h"

namespace Audio {

class cQoxMusic;
class cSongInfo;

class cSongKaraokeSession final : public iKaraokeSession {
public:
    explicit cSongKaraokeSession(cQoxMusic* music) : mpMusic(music) {}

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

private:
    cSongInfo* Chart() const;

    cQoxMusic* mpMusic;
};

// The session over the audio root's song player; null while there is no root
// or no song player.
iKaraokeSession* SongPlayerKaraokeSession();

}  // namespace Audio
