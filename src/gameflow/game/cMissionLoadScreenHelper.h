#pragma once

// Chooses the load-screen movie of a game's start and end from the table
// below, by the front end's current flow, and shows it in the in-game overlay
// while the game ends.

#include <cstdint>

#include "core/string/VKString.h"

struct tLoadScreenRow {
    const char* movieNoGame;
    const char* movieInGame;
    int32_t transitionType;
};

constexpr int kLoadScreenRows = 5;
extern const tLoadScreenRow kLoadScreenDB[kLoadScreenRows];

enum eLoadScreenType : int32_t {
    kLoadScreenDefault = 0,
    kLoadScreenForFlow = 1,
};

class cMissionLoadScreenHelper {
public:
    enum eState : int32_t { kIdle = 0, kPlaying = 1, kComplete = 2 };
    // No row chosen yet.
    static constexpr int32_t kNoRow = 5;

    void startLoadScreen(const char* movie);
    void update();
    bool completeOperation();
    bool isPlaying() const;
    void endLoadScreen();

    static const char* getLoadScreen(eLoadScreenType type);
    static void resetLoadScreen() { CurrentLoadScreen = kNoRow; }
    static int32_t getGameLoadScreen();
    static int32_t getLoadScreenTransitionType();
    // The chosen row; the marker (no row chosen) reads as row 0.
    static const tLoadScreenRow& currentRow();

    int32_t m_state = kIdle;
    cVKString m_movie;
    bool m_skipped = false;

    static int32_t CurrentLoadScreen;
};
