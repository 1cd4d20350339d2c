#pragma once

// "FEPersistentData": the profile, statistics, song-list and choreography
// screens read and change the data saved with the profiles: custom
// characters and their records, the unlock flags, the playable songs sorted
// for display, the item database's groovy moves and sequences, and the
// choreographies of the choreography index. Nothing is saved here; the
// changes stay in memory until a save is asked for ("FEMemoryCard").
//
// Indexes from the movies are checked: a profile slot outside 0-19 or a
// cheat outside 0-3 answers undefined and changes nothing.

#include "ui/natives/cVexBaseCmdTranslator.h"

struct tSongs;

class cPersistentDataCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cPersistentDataCmdTranslator();
    ~cPersistentDataCmdTranslator() override;
    void Initialize() override;

    // The longest profile name the movies may enter.
    static constexpr int32_t kMaxNameLength = 7;

    // The playable songs (those with an in-game track), by level, then by
    // their localised titles.
    static void CollectSongs(tSongs& songs);
    // qsort order of two tSong records.
    static int SongCompare(const void* a, const void* b);

    static VexValue* sMethod_CreateProfile(VexValue*, int);
    static VexValue* sMethod_GetMaxNameLength(VexValue*, int);
    static VexValue* sMethod_DeleteProfile(VexValue*, int);
    static VexValue* sMethod_GetSongs(VexValue*, int);
    static VexValue* sMethod_GetChoreographies(VexValue*, int);
    static VexValue* sMethod_GetChoreographiesQueryInfo(VexValue*, int);
    static VexValue* sMethod_GetFreeSlotChoreoIndex(VexValue*, int);
    static VexValue* sMethod_SaveNewChoreography(VexValue*, int);
    static VexValue* sMethod_GetGroovys(VexValue*, int);
    static VexValue* sMethod_GetSequences(VexValue*, int);
    static VexValue* sMethod_GetStats(VexValue*, int);
    static VexValue* sMethod_SetStats(VexValue*, int);
    static VexValue* sMethod_GetScore(VexValue*, int);
    static VexValue* sMethod_SetScore(VexValue*, int);
    static VexValue* sMethod_SetAvatar(VexValue*, int);
    static VexValue* sMethod_GetSavedNumChallenges(VexValue*, int);
    static VexValue* sMethod_SetSavedNumChallenges(VexValue*, int);
    static VexValue* sMethod_GetRelativeDifficultyInfo(VexValue*, int);
    static VexValue* sMethod_GetIsCheatUnlocked(VexValue*, int);
    static VexValue* sMethod_SetCheatUnlocked(VexValue*, int);
    static VexValue* sMethod_GetStarshowSabotagesEnabled(VexValue*, int);
    static VexValue* sMethod_SetStarshowSabotagesEnabled(VexValue*, int);
};
