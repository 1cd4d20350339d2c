#pragma once

// The front-end screens by name: which screen the front end opens when it
// starts, and which one it shows now.

#include <cstdint>

#include "gamedata/backend/BETypes.h"

class cScreensBE {
public:
    static constexpr int kCurrentScreenSize = 128;

    struct tData {
        eFEScreen initialScreen;
        int32_t secondScreen;
        bool requiresBackground;
        bool pauseMenu;
    };

    static const char* const ScreenNames[kFEScreenCount];
    static tData Data;
    static char currentScreen[kCurrentScreenSize];

    static void init();
    // The path of a screen, or null outside the table.
    static const char* getInitialScreenName();
    static const char* getScreenName(eFEScreen screen);
    static const char* getCurrentScreenName();
    // Copies the path, cut at 127 characters.
    static void setCurrentScreenName(const char* name);
};
