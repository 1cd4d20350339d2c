#pragma once

// Merging results into a profile's score record (tBEScoreData): the show
// merges a whole show at its end, free play one song at a time. Averages
// are whole percents rounded half up; counts only grow.

#include <cstdint>

#include "gamedata/backend/BETypes.h"

struct tBEScoreData;

// The index of a song game type in the record's per-type arrays: 0 for solo
// dance (1), 1 for co-op dance (5), 2 for solo karaoke (2), 3 for co-op
// karaoke (6); -1 for any other type.
int32_t ScoreEventTypeIndex(int32_t gameType);

// The average of `count` scores that sum to `sum`, rounded half up; 0 for
// no scores.
int32_t ScoreAverage(int64_t sum, int32_t count);

// Folds `newCount` scores of average `newAverage` into an average of
// `count` scores: the weighted mean, rounded half up (0 while both counts
// are 0), and the count grows by `newCount`.
void MergeScoreAverage(int32_t& average, int32_t& count, int32_t newAverage, int32_t newCount);

// One song's result (percent) of game type `gameType` merged into `scores`:
// its type's average and count, the overall average and count, and the
// percent added to the total points. A type outside the four leaves the
// per-type arrays alone.
void MergeSongScore(tBEScoreData& scores, int32_t gameType, int32_t percent);
