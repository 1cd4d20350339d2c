#pragma once

// Where the layers below the game flow reach the karaoke scorer. The audio
// root loads the scorer's tables at the end of its second start-up stage and
// frees them when it is torn down; the karaoke lane colours each sung tube
// by the first scorer's chunk score. Both sit below the scorer, so the game
// installs these answers once, before the start-up load. The same link tells
// the audio root which of the application's modules run (the song player
// posts a song's end and follows its beats only in the game); the root's
// other calls keep their quiet answers.

#include <cstdint>

// The chunk score of vertex `vertex` by the current event's first scorer;
// -1 (unscored) outside karaoke or without a scorer.
float CurrentKaraokeChunkScore(int32_t vertex);

void InstallKaraokeScoreLinks();
