// Converters of the star show, its challenges and contestants, the
// profile's statistics and scores, and the lists that go to the movies.

#include <type_traits>

#include "ui/natives/VexConvert.h"
#include "ui/natives/vex_convert_support.h"

using vexconvert::Add;
using vexconvert::ArrayFromWith;
using vexconvert::ArrayInitWith;
using vexconvert::ArrayToWith;
using vexconvert::ClampCount;
using vexconvert::Member;
using vexconvert::NewObject;

namespace {

// A fixed array read whole: its count is not kept.
template <class T, int N>
void FixedArrayTo(VexValue* array, T (&elements)[N]) {
    int32_t dropped = 0;
    if constexpr (std::is_same_v<T, bool>) {
        VexConvert::ArrayTo_bool(array, elements, N, dropped);
    } else if constexpr (std::is_same_v<T, ePlayerSkillLevel>) {
        VexConvert::ArrayTo_ePlayerSkillLevel(array, elements, N, dropped);
    } else {
        VexConvert::ArrayTo_int(array, elements, N, dropped);
    }
}

}  // namespace

namespace VexConvert {

void To_tChoreography(VexValue* value, tChoreography& out) {
    To_bool(Member(value, "prebuilt"), out.prebuilt);
    To_int(Member(value, "relativeId"), out.relativeId);
    To_int(Member(value, "level"), out.level);
    To_int(Member(value, "nbPlayer"), out.nbPlayer);
    To_cVKString(Member(value, "creatorName"), out.creatorName);
    To_cVKString(Member(value, "choreographyName"), out.choreographyName);
}

VexValue* From_tChoreography(const tChoreography& record) {
    VexValue* object = NewObject(6);
    Add(object, "prebuilt", From_bool(record.prebuilt));
    Add(object, "relativeId", From_int(record.relativeId));
    Add(object, "level", From_int(record.level));
    Add(object, "nbPlayer", From_int(record.nbPlayer));
    Add(object, "creatorName", From_cVKString(record.creatorName));
    Add(object, "choreographyName", From_cVKString(record.choreographyName));
    return object;
}

void Init_tChoreography(tChoreography& record) {
    record = tChoreography{};
}

VexValue* ArrayFrom_tChoreography(const tChoreography* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tChoreography);
}

void To_tChallengeEvent(VexValue* value, tChallengeEvent& out) {
    To_int(Member(value, "songId"), out.songId);
    To_tChoreography(Member(value, "choreography"), out.choreography);
    ArrayTo_int(Member(value, "participantId"), out.participantIds, 2, out.participantCount);
    FixedArrayTo(Member(value, "controllerId"), out.controllerIds);
    FixedArrayTo(Member(value, "hasBribeMari"), out.hasBribeMari);
    FixedArrayTo(Member(value, "score"), out.score);
    FixedArrayTo(Member(value, "modifierScore"), out.modifierScore);
    FixedArrayTo(Member(value, "adjustedScore"), out.adjustedScore);
    FixedArrayTo(Member(value, "finalScore"), out.finalScore);
}

VexValue* From_tChallengeEvent(const tChallengeEvent& record) {
    VexValue* object = NewObject(9);
    Add(object, "songId", From_int(record.songId));
    Add(object, "choreography", From_tChoreography(record.choreography));
    Add(object, "participantId",
        ArrayFrom_int(record.participantIds, ClampCount(record.participantCount, 2)));
    Add(object, "controllerId", ArrayFrom_int(record.controllerIds, 2));
    Add(object, "hasBribeMari", ArrayFrom_bool(record.hasBribeMari, 2));
    Add(object, "score", ArrayFrom_int(record.score, 2));
    Add(object, "modifierScore", ArrayFrom_int(record.modifierScore, 2));
    Add(object, "adjustedScore", ArrayFrom_int(record.adjustedScore, 2));
    Add(object, "finalScore", ArrayFrom_int(record.finalScore, 2));
    return object;
}

void ArrayTo_tChallengeEvent(VexValue* array, tChallengeEvent* first, int32_t capacity,
                             int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_tChallengeEvent);
}

VexValue* ArrayFrom_tChallengeEvent(const tChallengeEvent* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tChallengeEvent);
}

void ArrayInit_tChallengeEvent(tChallengeEvent* first, int32_t count) {
    ArrayInitWith(first, count, &Init_tChallengeEvent);
}

void To_tChallenge(VexValue* value, tChallenge& out) {
    To_eStage(Member(value, "stage"), out.stage);
    To_tBEGameType(Member(value, "gameType"), out.gameType);
    To_int(Member(value, "currentEvent"), out.currentEvent);
    ArrayTo_tChallengeEvent(Member(value, "events"), out.events, 4, out.eventCount);
    FixedArrayTo(Member(value, "points"), out.points);
    FixedArrayTo(Member(value, "totalRanks"), out.totalRanks);
    FixedArrayTo(Member(value, "totalPoints"), out.totalPoints);
    To_eChoreographyMode(Member(value, "choreographyMode"), out.choreographyMode);
}

VexValue* From_tChallenge(const tChallenge& record) {
    VexValue* object = NewObject(8);
    Add(object, "stage", From_eStage(record.stage));
    Add(object, "gameType", From_tBEGameType(record.gameType));
    Add(object, "currentEvent", From_int(record.currentEvent));
    Add(object, "events",
        ArrayFrom_tChallengeEvent(record.events, ClampCount(record.eventCount, 4)));
    Add(object, "points", ArrayFrom_int(record.points, 4));
    Add(object, "totalRanks", ArrayFrom_int(record.totalRanks, 4));
    Add(object, "totalPoints", ArrayFrom_int(record.totalPoints, 4));
    Add(object, "choreographyMode", From_eChoreographyMode(record.choreographyMode));
    return object;
}

void ArrayTo_tChallenge(VexValue* array, tChallenge* first, int32_t capacity, int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_tChallenge);
}

VexValue* ArrayFrom_tChallenge(const tChallenge* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tChallenge);
}

void ArrayInit_tChallenge(tChallenge* first, int32_t count) {
    ArrayInitWith(first, count, &Init_tChallenge);
}

void To_tStarShowStats(VexValue* value, tStarShowStats& out) {
    To_int(Member(value, "currentTokens"), out.currentTokens);
    To_int(Member(value, "totalTokens"), out.totalTokens);
    To_int(Member(value, "averageScore"), out.averageScore);
    To_int(Member(value, "averageDifficulty"), out.averageDifficulty);
    FixedArrayTo(Member(value, "awardsCount"), out.awardsCount);
}

VexValue* From_tStarShowStats(const tStarShowStats& record) {
    VexValue* object = NewObject(5);
    Add(object, "currentTokens", From_int(record.currentTokens));
    Add(object, "totalTokens", From_int(record.totalTokens));
    Add(object, "averageScore", From_int(record.averageScore));
    Add(object, "averageDifficulty", From_int(record.averageDifficulty));
    Add(object, "awardsCount", ArrayFrom_int(record.awardsCount, 25));
    return object;
}

void Init_tStarShowStats(tStarShowStats& record) {
    record = tStarShowStats{};
}

void To_tContestant(VexValue* value, tContestant& out) {
    To_bool(Member(value, "human"), out.human);
    To_int(Member(value, "index"), out.index);
    To_tStarShowStats(Member(value, "starShowStats"), out.stats);
}

VexValue* From_tContestant(const tContestant& record) {
    VexValue* object = NewObject(3);
    Add(object, "human", From_bool(record.human));
    Add(object, "index", From_int(record.index));
    Add(object, "starShowStats", From_tStarShowStats(record.stats));
    return object;
}

void Init_tContestant(tContestant& record) {
    record = tContestant{};
}

void ArrayTo_tContestant(VexValue* array, tContestant* first, int32_t capacity, int32_t& count) {
    ArrayToWith(array, first, capacity, count, &To_tContestant);
}

VexValue* ArrayFrom_tContestant(const tContestant* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tContestant);
}

void ArrayInit_tContestant(tContestant* first, int32_t count) {
    ArrayInitWith(first, count, &Init_tContestant);
}

void To_tStarShow(VexValue* value, tStarShow& out) {
    To_int(Member(value, "currentChallenge"), out.currentChallenge);
    ArrayTo_tChallenge(Member(value, "challenges"), out.challenges, 3, out.challengeCount);
    ArrayTo_tContestant(Member(value, "participants"), out.contestants, 4, out.contestantCount);
    To_int(Member(value, "nbPlayers"), out.numPlayers);
    To_int(Member(value, "nbWiimotes"), out.numRemotes);
    To_bool(Member(value, "isOver"), out.over);
}

VexValue* From_tStarShow(const tStarShow& record) {
    VexValue* object = NewObject(6);
    Add(object, "currentChallenge", From_int(record.currentChallenge));
    Add(object, "challenges",
        ArrayFrom_tChallenge(record.challenges, ClampCount(record.challengeCount, 3)));
    Add(object, "participants",
        ArrayFrom_tContestant(record.contestants, ClampCount(record.contestantCount, 4)));
    Add(object, "nbPlayers", From_int(record.numPlayers));
    Add(object, "nbWiimotes", From_int(record.numRemotes));
    Add(object, "isOver", From_bool(record.over));
    return object;
}

void To_tBEStats(VexValue* value, tBEStats& out) {
    To_int(Member(value, "totalTokens"), out.totalTokens);
    To_int(Member(value, "spentTokens"), out.spentTokens);
    To_int(Member(value, "numStarShowsCompleted"), out.numStarShowsCompleted);
    To_int(Member(value, "favoriteSong"), out.favoriteSong);
    FixedArrayTo(Member(value, "songPlayed"), out.songPlayed);
    FixedArrayTo(Member(value, "awardsCount"), out.awardsCount);
    FixedArrayTo(Member(value, "rankingCount"), out.rankingCount);
    FixedArrayTo(Member(value, "styleLevel"), out.styleLevel);
    To_bool(Member(value, "isLuminaro"), out.isLuminaro);
}

VexValue* From_tBEStats(const tBEStats& record) {
    VexValue* object = NewObject(9);
    Add(object, "totalTokens", From_int(record.totalTokens));
    Add(object, "spentTokens", From_int(record.spentTokens));
    Add(object, "numStarShowsCompleted", From_int(record.numStarShowsCompleted));
    Add(object, "favoriteSong", From_int(record.favoriteSong));
    Add(object, "songPlayed", ArrayFrom_int(record.songPlayed, kBESongCount));
    Add(object, "awardsCount", ArrayFrom_int(record.awardsCount, kBEAwardCount));
    Add(object, "rankingCount", ArrayFrom_int(record.rankingCount, kBERankingCount));
    Add(object, "styleLevel", ArrayFrom_ePlayerSkillLevel(record.styleLevel, kBEDanceStyleCount));
    Add(object, "isLuminaro", From_bool(record.isLuminaro));
    return object;
}

void To_tBEScoreData(VexValue* value, tBEScoreData& out) {
    To_int(Member(value, "averageScore"), out.averageScore);
    To_int(Member(value, "totalPoints"), out.totalPoints);
    To_int(Member(value, "numScores"), out.numScores);
    FixedArrayTo(Member(value, "numScoresForEventType"), out.numScoresForEventType);
    FixedArrayTo(Member(value, "averageScoreForEventType"), out.averageScoreForEventType);
}

VexValue* From_tBEScoreData(const tBEScoreData& record) {
    VexValue* object = NewObject(5);
    Add(object, "averageScore", From_int(record.averageScore));
    Add(object, "totalPoints", From_int(record.totalPoints));
    Add(object, "numScores", From_int(record.numScores));
    Add(object, "numScoresForEventType",
        ArrayFrom_int(record.numScoresForEventType, kBEEventTypeCount));
    Add(object, "averageScoreForEventType",
        ArrayFrom_int(record.averageScoreForEventType, kBEEventTypeCount));
    return object;
}

VexValue* From_tChoreographiesQueryInfo(const tChoreographiesQueryInfo& record) {
    VexValue* object = NewObject(2);
    Add(object, "choreographiesNum", From_int(record.choreographiesNum));
    Add(object, "choreographiesMaxLevel", From_int(record.choreographiesMaxLevel));
    return object;
}

VexValue* From_tStage(const tStage& record) {
    VexValue* object = NewObject(2);
    Add(object, "id", From_int(record.id));
    Add(object, "name", From_cVKString(record.name));
    return object;
}

VexValue* ArrayFrom_tStage(const tStage* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tStage);
}

VexValue* From_tEventResults(const tEventResults& record) {
    VexValue* object = NewObject(4);
    Add(object, "player", From_int(record.player));
    Add(object, "perfectSequences", From_int(record.perfectSequences));
    Add(object, "completedSequences", From_int(record.completedSequences));
    Add(object, "percent", From_int(record.percent));
    return object;
}

VexValue* ArrayFrom_tEventResults(const tEventResults* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tEventResults);
}

VexValue* From_tPackageItem(const tPackageItem& record) {
    VexValue* object = NewObject(3);
    Add(object, "BEId", From_int(record.BEId));
    Add(object, "danceStyle", From_int(record.danceStyle));
    Add(object, "level", From_int(record.level));
    return object;
}

VexValue* From_tGroovy(const tGroovy& record) {
    VexValue* object = NewObject(2);
    Add(object, "packageItem", From_tPackageItem(record.packageItem));
    Add(object, "halID", From_int(record.halID));
    return object;
}

VexValue* ArrayFrom_tGroovy(const tGroovy* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tGroovy);
}

VexValue* From_tSequence(const tSequence& record) {
    VexValue* object = NewObject(1);
    Add(object, "packageItem", From_tPackageItem(record.packageItem));
    return object;
}

VexValue* ArrayFrom_tSequence(const tSequence* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tSequence);
}

VexValue* From_tSong(const tSong& record) {
    VexValue* object = NewObject(3);
    Add(object, "packageItem", From_tPackageItem(record.packageItem));
    Add(object, "songType", From_eSongTypes(record.songType));
    Add(object, "cheatType", From_eCheatTypes(record.cheatType));
    return object;
}

VexValue* ArrayFrom_tSong(const tSong* first, int32_t count) {
    return ArrayFromWith(first, count, &From_tSong);
}

VexValue* From_tGroovys(const tGroovys& record) {
    VexValue* object = NewObject(1);
    Add(object, "groovys",
        ArrayFrom_tGroovy(record.groovys, ClampCount(record.count, tGroovys::kCapacity)));
    return object;
}

VexValue* From_tSequences(const tSequences& record) {
    VexValue* object = NewObject(1);
    Add(object, "sequences",
        ArrayFrom_tSequence(record.sequences, ClampCount(record.count, tSequences::kCapacity)));
    return object;
}

VexValue* From_tSongs(const tSongs& record) {
    VexValue* object = NewObject(1);
    Add(object, "songs",
        ArrayFrom_tSong(record.songs, ClampCount(record.count, tSongs::kCapacity)));
    return object;
}

}  // namespace VexConvert
