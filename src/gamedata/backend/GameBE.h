#pragma once

// The current star show (career) and the per-player results of the last
// event.

#include <cstdint>

#include "gamedata/backend/FeRecords.h"

// One contestant's result of a song: player, perfect sequences, completed
// sequences and percent 0 to 100.
struct tEventResults {
    int32_t player;
    int32_t perfectSequences;
    int32_t completedSequences;
    int32_t percent;
};

class cGameBE {
public:
    struct tData {
        tEventResults results[4];
        bool loaderFlag;
        tStarShow* starShow;  // on the engine heap for the whole run
    };

    static tData Data;

    // Makes the star show and resets it.
    static void init();
    // A copy of the current star show.
    static tStarShow getStarShow();
    // Replaces the current star show (the show manager and the front end
    // copy it out, change it and put it back).
    static void setStarShow(const tStarShow& show);
};
