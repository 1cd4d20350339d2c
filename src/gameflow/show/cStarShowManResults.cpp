// The show after every song: each contestant's result with its difficulty
// modifier, the challenge's final scores, points, totals, averages and
// ranks, the tokens and profile merge at the end of the show, and the key
// of the judge's comment on the event just played.

#include <cstdlib>

#include "core/hash/Random.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/ScoreMerge.h"
#include "gameflow/show/cStarShowMan.h"
#include "gameflow/show/show_record.h"
#include "world/world_log.h"

using namespace showrecord;

namespace {

constexpr int32_t kPlacePoints[4] = {3, 2, 1, 0};
constexpr float kTokenFactor[4] = {20.0f, 15.0f, 10.0f, 5.0f};

int32_t Compare(int32_t first, int32_t second) {
    return first > second ? -1 : (first < second ? 1 : 0);
}

bool FemaleParticipant(const tStarShow& show, int32_t participant) {
    if (participant < 0) {
        return false;
    }
    const eCharacter character = RosterCharacter(show.contestants[participant]);
    return character != kCharacterNone && cCommonBE::isCharacterFemale(character);
}

}  // namespace

int cStarShowMan::sortEventScore(const void* first, const void* second) {
    const auto& a = *static_cast<const tEventScoreEntry*>(first);
    const auto& b = *static_cast<const tEventScoreEntry*>(second);
    const int32_t byFinal = Compare(a.finalScore, b.finalScore);
    return byFinal != 0 ? byFinal : Compare(a.adjustedScore, b.adjustedScore);
}

int cStarShowMan::sortPlayerRank(const void* first, const void* second) {
    const auto& a = *static_cast<const tPlayerRankEntry*>(first);
    const auto& b = *static_cast<const tPlayerRankEntry*>(second);
    int32_t order = Compare(a.totalPoints, b.totalPoints);
    order = order != 0 ? order : Compare(a.averageScore, b.averageScore);
    order = order != 0 ? order : Compare(a.averageDifficulty, b.averageDifficulty);
    if (order != 0) {
        return order;
    }
    // Full ties: the keys drawn before the sort decide, then the participant
    // index, so the order is random but the comparison consistent.
    if (a.tieBreak != b.tieBreak) {
        return a.tieBreak < b.tieBreak ? -1 : 1;
    }
    return Compare(b.participant, a.participant);
}

void cStarShowMan::SetEventResults(tStarShow& show, const tEventResults& results) {
    tChallengeEvent* event = CurrentEvent(show);
    if (event == nullptr) {
        WorldReport("cStarShowMan: the show has no current event; the result is dropped\n");
        return;
    }
    const int32_t slot = results.player;
    const int32_t participant = SlotParticipant(*event, slot);
    if (participant < 0) {
        WorldReport("cStarShowMan: player %d is not in the current event; result dropped\n",
                    static_cast<int>(slot));
        return;
    }
    const tContestant& contestant = show.contestants[participant];
    int32_t modifier = 0;
    if (contestant.human) {
        const ItemDB* items = ItemDB::Instance();
        const ItemDB::Song* song = items != nullptr ? items->GetSongWithId(event->songId) : nullptr;
        const DanceStyle style = song != nullptr ? song->mDanceStyle : kDanceStylePop;
        const ePlayerSkillLevel level = GetLevelForParticipant(show, contestant, style);
        modifier = cCommonBE::getRelativeDifficultyModifier(cCommonBE::getRelativeDifficulty(
            level, static_cast<ePlayerSkillLevel>(event->choreography.level)));
    }
    event->score[slot] = results.percent;
    event->modifierScore[slot] = modifier;
    const int64_t adjusted = int64_t{results.percent} + modifier;
    event->adjustedScore[slot] = adjusted < 0 ? 0 : static_cast<int32_t>(adjusted);
}

void cStarShowMan::SetEventResults(const tEventResults& results) {
    tStarShow show = cGameBE::getStarShow();
    SetEventResults(show, results);
    cGameBE::setStarShow(show);
}

void cStarShowMan::FinalizeEventResults(tStarShow& show) {
    tChallenge* challenge = CurrentChallenge(show);
    if (challenge == nullptr) {
        WorldReport("cStarShowMan: the show has no current challenge; nothing finalised\n");
        return;
    }
    const int32_t current = show.currentChallenge;

    tEventScoreEntry entries[kMaxEvents * kMaxEventSlots];
    int32_t entryCount = 0;
    for (int32_t e = 0; e < EventCount(*challenge); ++e) {
        tChallengeEvent& event = challenge->events[e];
        const int32_t slots = SlotCount(event);
        int64_t sum = 0;
        for (int32_t k = 0; k < slots; ++k) {
            sum += event.adjustedScore[k];
        }
        const int32_t finalScore = slots > 0 ? static_cast<int32_t>(sum / slots) : 0;
        for (int32_t k = 0; k < slots; ++k) {
            event.finalScore[k] = finalScore;
            const int32_t participant = SlotParticipant(event, k);
            if (participant >= 0) {
                entries[entryCount++] = {event.adjustedScore[k], finalScore, participant};
            }
        }
    }
    std::qsort(entries, static_cast<size_t>(entryCount), sizeof(entries[0]), sortEventScore);
    for (int32_t place = 0; place < entryCount;) {
        int32_t next = place;
        while (next < entryCount && sortEventScore(&entries[place], &entries[next]) == 0) {
            challenge->points[entries[next].participant] = place < 4 ? kPlacePoints[place] : 0;
            ++next;
        }
        place = next;
    }

    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        int32_t total = 0;
        for (int32_t c = 0; c <= current; ++c) {
            total += show.challenges[c].points[q];
        }
        challenge->totalPoints[q] = total;

        int32_t count = 0;
        int64_t scores = 0;
        int64_t levels = 0;
        for (int32_t c = 0; c <= current; ++c) {
            const tChallenge& played = show.challenges[c];
            for (int32_t e = 0; e < EventCount(played); ++e) {
                const tChallengeEvent& event = played.events[e];
                for (int32_t k = 0; k < SlotCount(event); ++k) {
                    if (SlotParticipant(event, k) == q) {
                        ++count;
                        scores += event.adjustedScore[k];
                        levels += event.choreography.level;
                    }
                }
            }
        }
        show.contestants[q].stats.averageScore = ScoreAverage(scores, count);
        show.contestants[q].stats.averageDifficulty = ScoreAverage(levels, count);
    }

    tPlayerRankEntry ranks[kMaxParticipants];
    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        const tStarShowStats& stats = show.contestants[q].stats;
        ranks[q] = {challenge->totalPoints[q], stats.averageScore, stats.averageDifficulty, q,
                    VKrand()};
    }
    std::qsort(ranks, kMaxParticipants, sizeof(ranks[0]), sortPlayerRank);
    for (int32_t place = 0; place < kMaxParticipants; ++place) {
        challenge->totalRanks[ranks[place].participant] = place;
    }
}

void cStarShowMan::FinalizeEventResults() {
    tStarShow show = cGameBE::getStarShow();
    FinalizeEventResults(show);
    cGameBE::setStarShow(show);
}

int32_t cStarShowMan::GetTokenRankForParticipant(const tStarShow& show, int32_t participant) {
    const tChallenge* challenge = CurrentChallenge(show);
    if (challenge == nullptr || !InRange(participant, kMaxParticipants)) {
        return 0;
    }
    int32_t rank = Clamp(challenge->totalRanks[participant], 0, kMaxParticipants - 1);
    for (int32_t j = rank - 1; j >= 0; --j) {
        int32_t holder = -1;
        for (int32_t q = 0; q < kMaxParticipants; ++q) {
            holder = challenge->totalRanks[q] == j ? q : holder;
        }
        if (holder < 0 || challenge->totalPoints[holder] != challenge->totalPoints[participant]) {
            break;
        }
        rank = j;
    }
    return rank;
}

void cStarShowMan::SaveData(tStarShow& show) {
    const int32_t challenges = ChallengeCount(show);
    if (challenges == 0) {
        WorldReport("cStarShowMan: the show has no challenges; nothing saved\n");
        return;
    }
    const tChallenge& last = show.challenges[challenges - 1];
    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        const int32_t slot = ProfileSlot(show.contestants[q]);
        if (slot < 0) {
            continue;
        }
        tBEStats& stats = cCommonBE::Data.persist.stats[slot];
        ++stats.numStarShowsCompleted;
        const int32_t rank = last.totalRanks[q];
        if (InRange(rank, kBERankingCount)) {
            ++stats.rankingCount[rank];
        }
    }

    // Per profile slot: sums and counts per event type and overall, and the
    // sum of the levels danced.
    struct tGathered {
        int64_t typeSum[kBEEventTypeCount];
        int32_t typeCount[kBEEventTypeCount];
        int64_t sum;
        int32_t count;
        int64_t levels;
    };
    tGathered gathered[kMaxParticipants] = {};
    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        const int32_t slot = ProfileSlot(show.contestants[q]);
        if (slot < 0) {
            continue;
        }
        for (int32_t c = 0; c < challenges; ++c) {
            const tChallenge& challenge = show.challenges[c];
            const int32_t type = ScoreEventTypeIndex(challenge.gameType);
            for (int32_t e = 0; e < EventCount(challenge); ++e) {
                const tChallengeEvent& event = challenge.events[e];
                for (int32_t k = 0; k < SlotCount(event); ++k) {
                    const int32_t participant = SlotParticipant(event, k);
                    if (participant < 0 || ProfileSlot(show.contestants[participant]) != slot) {
                        continue;
                    }
                    if (type >= 0) {
                        gathered[q].typeSum[type] += event.adjustedScore[k];
                        ++gathered[q].typeCount[type];
                    }
                    gathered[q].sum += event.adjustedScore[k];
                    ++gathered[q].count;
                    gathered[q].levels += event.choreography.level;
                }
            }
        }
    }

    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        const int32_t slot = ProfileSlot(show.contestants[q]);
        if (slot < 0) {
            continue;
        }
        tBEScoreData& scores = cCommonBE::Data.persist.scores[slot];
        for (int32_t t = 0; t < kBEEventTypeCount; ++t) {
            MergeScoreAverage(scores.averageScoreForEventType[t], scores.numScoresForEventType[t],
                              ScoreAverage(gathered[q].typeSum[t], gathered[q].typeCount[t]),
                              gathered[q].typeCount[t]);
        }
        MergeScoreAverage(scores.averageScore, scores.numScores,
                          ScoreAverage(gathered[q].sum, gathered[q].count), gathered[q].count);
    }

    // The tokens use the current challenge's ranks, which SaveData finds on
    // the last one at the end of a show.
    for (int32_t q = 0; q < kMaxParticipants; ++q) {
        const int32_t slot = ProfileSlot(show.contestants[q]);
        if (slot < 0) {
            continue;
        }
        const int32_t level = static_cast<int32_t>(
            static_cast<float>(gathered[q].levels) / static_cast<float>(challenges) + 0.5f);
        const int32_t rank = GetTokenRankForParticipant(show, q);
        const float average = static_cast<float>(ScoreAverage(gathered[q].sum, gathered[q].count));
        float tokens = static_cast<float>(level) * (average / 10.0f) * kTokenFactor[rank] *
                       (static_cast<float>(challenges) / 3.0f);
        tokens = tokens < 0.0f ? 0.0f : tokens;
        const int32_t earned = static_cast<int32_t>(tokens + 0.5f);
        tBEStats& stats = cCommonBE::Data.persist.stats[slot];
        show.contestants[q].stats.currentTokens = earned;
        stats.totalTokens += earned;
        show.contestants[q].stats.totalTokens = stats.totalTokens - stats.spentTokens;
    }
}

cVKString cStarShowMan::judgeCommentsStringId(eCharacter judge, tBEGameType type, bool specific,
                                              int32_t variant, int32_t number, bool female) {
    const char* name = cCommonBE::getCharacterNameByID(judge);
    const char* typeName = cCommonBE::getGameTypeNameByID(type);
    cVKString key;
    key.printf("~DESC_JC_%s_%s_%s%d_%d%s", name != nullptr ? name : "",
               typeName != nullptr ? typeName : "", specific ? "s" : "", static_cast<int>(variant),
               static_cast<int>(number), female ? "_f" : "");
    key.makeUpper();
    return key;
}

cVKString cStarShowMan::judgeComments(const tStarShow& show) {
    const tChallenge* challenge = CurrentChallenge(show);
    const tChallengeEvent* event = CurrentEvent(show);
    if (challenge == nullptr || event == nullptr) {
        return cVKString("");
    }
    const eCharacter judge = show.currentChallenge == 0   ? kCharacterSelma
                             : show.currentChallenge == 1 ? kCharacterMarisa
                                                          : kCharacterDorian;
    const int32_t type = challenge->gameType;
    const int32_t first = event->finalScore[0];
    const int32_t player0 = SlotParticipant(*event, 0);
    bool specific = true;
    int32_t variant = 0;
    switch (type) {
        case kGameTypeKaraokeSolo: {
            const int32_t slot = player0 >= 0 ? ProfileSlot(show.contestants[player0]) : -1;
            if (slot >= 0 && cCommonBE::Data.persist.stats[slot].favoriteSong == event->songId) {
                if (first < 60) {
                    variant = 0;
                } else if (first > 80) {
                    variant = 1;
                } else {
                    specific = false;
                }
            } else {
                specific = false;
            }
            break;
        }
        case kGameTypeDanceCoop: {
            const tEventResults* results = cGameBE::Data.results;
            if ((results[0].completedSequences > 3 || results[1].completedSequences > 3) &&
                first > 70) {
                const int32_t perfect =
                    (results[0].perfectSequences + results[1].perfectSequences) / 2;
                const int32_t completed =
                    (results[0].completedSequences + results[1].completedSequences) / 2;
                const float ratio = static_cast<float>(perfect) / static_cast<float>(completed);
                if (ratio < 0.25f) {
                    variant = 0;
                } else if (ratio > 0.75f) {
                    variant = 1;
                } else {
                    specific = false;
                }
            } else {
                specific = false;
            }
            break;
        }
        case kGameTypeKaraokeCoop: {
            // Both slots carry the same final score, so the singers are told
            // apart by their own results.
            const int64_t difference = std::llabs(int64_t{event->score[0]} - event->score[1]);
            if (first > 70 && difference >= 20 && difference <= 30) {
                variant = 0;
            } else if (first > 70 && difference >= 40) {
                variant = 1;
            } else {
                specific = false;
            }
            break;
        }
        default:
            specific = false;
            break;
    }
    if (specific) {
        specific = (VKrand() & 1u) != 0;
    }
    if (!specific) {
        if ((type & kCoopTypeBit) != 0) {
            const int32_t average =
                static_cast<int32_t>((int64_t{event->finalScore[0]} + event->finalScore[1]) / 2);
            variant = average < 30    ? 0
                      : average < 60  ? 1
                      : average < 80  ? 2
                      : average < 90  ? 3
                      : average < 100 ? 4
                                      : 5;
        } else {
            variant = first <= 0    ? 0
                      : first < 30  ? 1
                      : first < 60  ? 2
                      : first < 80  ? 3
                      : first < 100 ? 4
                                    : 5;
        }
    }
    const int32_t number = static_cast<int32_t>(VKrand() % 5u);
    bool female = FemaleParticipant(show, player0);
    if ((type & kCoopTypeBit) != 0) {
        female = female && FemaleParticipant(show, SlotParticipant(*event, 1));
    }
    return judgeCommentsStringId(judge, static_cast<tBEGameType>(type), specific, variant, number,
                                 female);
}

cVKString cStarShowMan::judgeComments() {
    return judgeComments(cGameBE::getStarShow());
}
