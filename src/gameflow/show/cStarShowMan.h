#pragma once

// The show (career mode): four contestants, the human players and computer
// contestants for the other places, meet in the challenges of the back-end
// show record. The manager is a holder of static operations on that
// record: setting a show up (contestants, pairings, remotes, imposed songs),
// turning a challenge into an event sequence, simulating the events without
// a human, the intro and outro cut scenes, and after every song the results,
// ranks, tokens and the judges' comments.
//
// The record can be set whole by a front-end script, so every count and
// index read from it is checked before use: counts are cut to their
// arrays, a current challenge or event outside its array makes the
// operation do nothing, and a human whose profile slot holds no custom
// character marks no roster character, is not female and merges into no
// profile.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/backend/BETypes.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"

class iGameEvent;

// A participant index 0 to 3 in a challenge's contestant table; 4 is none.
enum eContestant : int32_t {
    kContestantNone = 4,
};

class cStarShowMan {
public:
    static constexpr int32_t kMaxChallenges = 3;
    static constexpr int32_t kMaxEvents = 4;
    static constexpr int32_t kMaxParticipants = 4;
    static constexpr int32_t kRosterCharacters = 6;
    static constexpr int32_t kCpuAverages = 5;

    // Screens of the show (cScreensBE's table).
    static constexpr int32_t kJudgesCommentsScreen = 7;
    static constexpr int32_t kChallengeSetupScreen = 8;
    static constexpr int32_t kTallyScreen = 9;
    static constexpr int32_t kMainMenuScreen = 12;
    static constexpr int32_t kShowScreen = 14;

    static bool mIsReady;

    // Set-up.
    static void GenerateEvents(tStarShow& show);
    static int32_t GeneratePossibleEventsTable(tBEGameType* table, int32_t players,
                                               int32_t remotes);
    static void GenerateRandomContestantsTable(eContestant* table, int32_t players, bool pairHumans,
                                               bool mixed);
    static void SelectImposedSong(int32_t players, const tContestant* contestants, int32_t& songId,
                                  tChoreography& choreography, tStarShow& show, bool karaoke,
                                  int32_t challenge, int32_t event);
    static ChoreoManager::ChoreoQuery* GetPrebuiltQueryForSong(const ItemDB::Song& song,
                                                               int32_t players,
                                                               const ePlayerSkillLevel* maxLevel);
    static ePlayerSkillLevel GetLevelForParticipant(const tStarShow& show,
                                                    const tContestant& contestant,
                                                    DanceStyle style);
    static ePlayerSkillLevel GetCpuStyleLevel(const tStarShow& show, const tContestant& contestant,
                                              DanceStyle style);

    // Walking the show.
    static bool GoToNextChallenge(tStarShow& show);
    static bool GoToNextEvent(tStarShow& show);
    static void LaunchNextChallenge(tStarShow& show);
    static void PushEventSongAndChoreography(const tStarShow& show, int32_t eventIndex,
                                             iGameEvent* event);
    static void LaunchIntroCutScene(const tStarShow& show);
    static void LaunchOutroCutScene(const tStarShow& show);
    // The participants of the outro's four places: by ascending total rank
    // of the last challenge, equal ranks the higher participant first.
    static void OutroLineUp(const tStarShow& show, int32_t* lineUp);

    static void ClearStarShow();
    static void KillStarShow();
    static void RestartStarShow();

    // Results.
    static void SetEventResults(const tEventResults& results);
    static void FinalizeEventResults();
    static int32_t GetTokenRankForParticipant(const tStarShow& show, int32_t participant);
    static void SaveData(tStarShow& show);
    static cVKString judgeComments();
    static cVKString judgeCommentsStringId(eCharacter judge, tBEGameType type, bool specific,
                                           int32_t variant, int32_t number, bool female);

    // The worked parts of FinalizeEventResults on a record, for the natives'
    // stored-back copy and for tests.
    static void SetEventResults(tStarShow& show, const tEventResults& results);
    static void FinalizeEventResults(tStarShow& show);
    static cVKString judgeComments(const tStarShow& show);

    // Entries of the two sorts. The rank entry's key breaks full ties: one
    // random key per participant drawn before the sort, so the comparison
    // stays consistent while equal contestants still come out in a random
    // order.
    struct tEventScoreEntry {
        int32_t adjustedScore;
        int32_t finalScore;
        int32_t participant;
    };
    struct tPlayerRankEntry {
        int32_t totalPoints;
        int32_t averageScore;
        int32_t averageDifficulty;
        int32_t participant;
        uint32_t tieBreak;
    };
    static int sortEventScore(const void* first, const void* second);
    static int sortPlayerRank(const void* first, const void* second);
};
