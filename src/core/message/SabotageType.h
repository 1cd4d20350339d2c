#pragma once

// The kinds of sabotage one contestant can throw at the other, as
// SabotageMsg and SabotageEndedMsg carry them. The sabotage manager picks
// them; the song player, the HUD, the move managers and the cameras each act
// on the kinds that concern them. The numbers are the messages' words and
// the index of each kind's icon, so they never change.

#include <cstdint>

enum SabotageType : int32_t {
    kSabotageShake = 1,
    kSabotageStopMusic = 2,
    kSabotageItchingPowder = 3,
    kSabotagePhotoFlash = 4,
    kSabotageGlue = 5,
    // The karaoke kinds, 6 to 11: the lane's three, then the song player's.
    kSabotageLyrics = 6,
    kSabotageBlankPage = 7,
    kSabotageArrow = 8,
    kSabotagePitchShift = 9,
    kSabotageACappella = 10,
    kSabotageEcho = 11,
};

constexpr int32_t kSabotageFirstKaraoke = kSabotageLyrics;
constexpr int32_t kSabotageKaraokeKinds = kSabotageEcho - kSabotageLyrics + 1;
