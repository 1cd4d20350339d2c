#include "gamedata/backend/ScoreMerge.h"

#include "gamedata/backend/CommonBE.h"

int32_t ScoreEventTypeIndex(int32_t gameType) {
    switch (gameType) {
        case kGameTypeDance:
            return 0;
        case kGameTypeDanceCoop:
            return 1;
        case kGameTypeKaraokeSolo:
            return 2;
        case kGameTypeKaraokeCoop:
            return 3;
        default:
            return -1;
    }
}

int32_t ScoreAverage(int64_t sum, int32_t count) {
    return count > 0
               ? static_cast<int32_t>(static_cast<float>(sum) / static_cast<float>(count) + 0.5f)
               : 0;
}

void MergeScoreAverage(int32_t& average, int32_t& count, int32_t newAverage, int32_t newCount) {
    const int32_t total = count + newCount;
    const int64_t weighted = int64_t{average} * count + int64_t{newAverage} * newCount;
    average = ScoreAverage(weighted, total);
    count = total;
}

void MergeSongScore(tBEScoreData& scores, int32_t gameType, int32_t percent) {
    const int32_t type = ScoreEventTypeIndex(gameType);
    if (type >= 0) {
        MergeScoreAverage(scores.averageScoreForEventType[type], scores.numScoresForEventType[type],
                          percent, 1);
    }
    MergeScoreAverage(scores.averageScore, scores.numScores, percent, 1);
    scores.totalPoints += percent;
}
