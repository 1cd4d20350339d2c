#pragma once

// "FEOverlay": the in-game overlay's movies (pause menu, event
// descriptions, results, tutorial prompts) leave the overlay, restart or
// quit the game, pause and unpause, and read a few game facts. Most natives
// end the overlay with an exit mode that the overlay module carries out on
// its next update; the last mode stored in a frame wins. The running game
// and its overlay are reached through fe_game_links.h.

#include <cstdint>
#include <string>

#include "ui/natives/cVexBaseCmdTranslator.h"

class cOverlayCmdTranslator final : public cVexBaseCmdTranslator {
public:
    // The overlay's exit modes used here.
    enum eExitMode : int32_t {
        kExitReturnToGame = 3,
        kExitRestart = 4,
        kExitGame = 5,
        kExitSkipTutorialSing = 7,
        kExitToLoading = 8,
    };

    cOverlayCmdTranslator();
    ~cOverlayCmdTranslator() override;
    void Initialize() override;

    // The localised text with its first "%d" or "%i" replaced by `number`;
    // everything else, other conversions included, stays as it is.
    static std::u16string FormatPlayerNumber(const char16_t* text, int32_t number);

    static VexValue* sMethod_playAgain(VexValue*, int);
    static VexValue* sMethod_eventDescriptionDone(VexValue*, int);
    static VexValue* sMethod_skipTutorialSing(VexValue*, int);
    static VexValue* sMethod_PauseExiting(VexValue*, int);
    static VexValue* sMethod_ReturnToGame(VexValue*, int);
    static VexValue* sMethod_GoToLoading(VexValue*, int);
    static VexValue* sMethod_RestartGame(VexValue*, int);
    static VexValue* sMethod_ExitGame(VexValue*, int);
    static VexValue* sMethod_ReplayChoreography(VexValue*, int);
    static VexValue* sMethod_RestartChoreography(VexValue*, int);
    static VexValue* sMethod_GetPauseController(VexValue*, int);
    static VexValue* sMethod_IsPauseMenu(VexValue*, int);
    static VexValue* sMethod_getSingleResults(VexValue*, int);
    static VexValue* sMethod_getVersusResults(VexValue*, int);
    static VexValue* sMethod_getSingleTokens(VexValue*, int);
    static VexValue* sMethod_getMPTokens(VexValue*, int);
    static VexValue* sMethod_isNewHighScore(VexValue*, int);
    static VexValue* sMethod_gotoFEScreen(VexValue*, int);
    static VexValue* sMethod_getNextSongPlayerString(VexValue*, int);
    static VexValue* sMethod_setAntiAliasing(VexValue*, int);
    static VexValue* sMethod_setAllowPause(VexValue*, int);
};
