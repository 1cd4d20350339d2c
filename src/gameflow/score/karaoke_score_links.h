#pragma once

// Where the karaoke lane, below the game flow, reaches the karaoke scorer: it
// colours each sung tube by the first scorer's chunk score. (The audio root
// reaches the scorer's tables through gameflow/links/audio_root_link.h.)

#include <cstdint>

// The chunk score of vertex `vertex` by the current event's first scorer;
// -1 (unscored) outside karaoke or without a scorer.
float CurrentKaraokeChunkScore(int32_t vertex);

void InstallKaraokeScoreLinks();
