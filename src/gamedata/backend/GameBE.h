#pragma once

// The current star show (career) and the per-player results of the last
// event.

#include <cstdint>

#include "gamedata/backend/FeRecords.h"

class cGameBE {
public:
    struct tPlayerResult {
        int32_t playerIndex;
        float first;
        float second;
        int32_t resultPercentage;
    };

    struct tData {
        tPlayerResult results[4];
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
