#pragma once

// What the scorers and the flourish gauges read of their neighbours: the
// song player's clock and karaoke chart, the beat length at a dancer's place
// in its timeline, and the show manager that collects the results of a show.
// The default answers read the song player and the move managers when they
// exist; tests install their own.

#include <cstdint>

#include "gamedata/backend/GameBE.h"

namespace Audio {
class cSongInfo;
}

class iScoreLinks {
public:
    virtual ~iScoreLinks() = default;
    // The song time in seconds (karaoke: with the karaoke offsets).
    virtual float SongTimeSeconds(bool karaoke);
    // The loaded song's karaoke chart, null when none.
    virtual const Audio::cSongInfo* SongChart();
    // The song's beat length in ms at dancer's place in its timeline.
    virtual float BeatLengthMs(int32_t dancer);
    // The loaded song's length in seconds (0 when none) and whether it loops.
    virtual float SongLengthSeconds();
    virtual bool SongLoops();
    // A one-shot sound effect of a kind, at the dancer's place (dancer -1:
    // without a position), through the audio root's sound effects.
    virtual void PlaySingleSound(int32_t kind, int32_t dancer);

    // The show manager's result calls (cStarShowMan).
    virtual void ShowSetEventResults(const tEventResults& results);
    virtual void ShowFinalizeEventResults();
};

iScoreLinks& ScoreLinks();
// Null puts the default back.
void SetScoreLinks(iScoreLinks* links);
