#pragma once

// The trial: one player dances song 30 and then sings song 7, each scored
// in percent into the front end's trial record.

#include <cstdint>

#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameBE.h"

class cTrialMan {
public:
    static constexpr int32_t kDanceSong = 30;
    static constexpr int32_t kKaraokeSong = 7;
    static constexpr int32_t kChoreographyLevel = 5;
    static constexpr int32_t kResultsScreen = 17;
    static constexpr int32_t kUpgradeScreen = 18;

    static void prepareTrial(tTrialFlow& flow);
    // Both refuse a song the item database lacks (nothing is queued) and
    // answer false then.
    static bool setupDanceEvent(const tTrialFlow& flow);
    static bool setupKaraokeEvent(const tTrialFlow& flow);
    // The result lands in the trial record at its current index.
    static void SetEventResults(const tEventResults& results);
};

// The choreography editor's event.
class cChoreographyMan {
public:
    static constexpr int32_t kEndChoreographyScreen = 16;
    static constexpr int32_t kAcademyScreen = 15;

    // False (nothing queued) for a song the item database lacks.
    static bool setupChoreographyEvent(const tChoreographyFlow& flow);
};
