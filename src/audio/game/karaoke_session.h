#pragma once

#include <cstdint>

namespace Audio {

// What the pitch analyser reads from and writes into the karaoke song that is
// playing: the song time, the loaded chart's queries and score fields, the
// current event's game type and the karaoke scorer's history. The song player
// provides it while a song with a chart is loaded; without one the analyser
// detects nothing and scores nothing. Vertices are chart indexes, −1 for none.
class iKaraokeSession {
public:
    virtual ~iKaraokeSession() = default;
    // The song time with the player's karaoke corrections, in whole milliseconds.
    virtual uint32_t GetSongTimeMS() = 0;
    // False while no chart is loaded; the chart queries below are not asked then.
    virtual bool HasChart() = 0;
    // The chart note at t, interpolated along its tube; 0 outside tubes.
    virtual float GetNote(uint32_t timeMs) = 0;
    // The note at t, or else the note of the next vertex; 0 when none.
    virtual float GetNextValidNote(uint32_t timeMs) = 0;
    // The last vertex before t.
    virtual int32_t GetVertexBeforeTime(uint32_t timeMs) = 0;
    // The start time and the length (ms) of the tube that vertex v belongs to.
    virtual float GetTubeStartTime(int32_t vertex) = 0;
    virtual float GetTubeLength(int32_t vertex) = 0;
    // The tube's end vertex at or after v.
    virtual int32_t GetEndOfTube(int32_t vertex) = 0;
    // The vertex's singer word for co-op play (2: both singers).
    virtual int32_t GetCoopSinger(int32_t vertex) = 0;
    // Adds one scored update to the vertex: score sum += score, hit count += 1.
    virtual void AddScore(int32_t vertex, float score) = 0;
    // The current event is a karaoke co-op event (game type bits 2 and 4).
    virtual bool IsKaraokeCoopEvent() = 0;
    // The karaoke scorer's history of scored updates.
    virtual void AddToScoreHistory(float score, float noiseThreshold, float harmonicity) = 0;
};

// The session in use. Without one installed (null) the analyser scores into
// the song player's song; without a song player there is none.
void SetKaraokeSession(iKaraokeSession* session);
iKaraokeSession* GetKaraokeSession();

}  // namespace Audio
