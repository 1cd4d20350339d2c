#pragma once

// The Home Button menu: a small menu opened over the game with the Home
// button, offering to close it, to return to the system menu or to reset.
// The game hands it its resources and, each frame, the remote samples to read;
// HBMCalc answers when the player has chosen.

#include "rvl/kpad.h"
#include "rvl/types.h"

// Sound events the menu reports to the game's sound callback.
using HBMSoundCallback = int32_t (*)(int32_t event, int32_t argument);

// The menu's description, filled by the game.
struct HBMDataInfo {
    void* layoutArchive;        // the menu's layout in the console's language
    void* speakerSoundArchive;  // remote speaker sounds
    void* messageTable;         // message text table
    void* configText;           // configuration text
    void* workMemory;           // the menu's working memory
    HBMSoundCallback soundCallback;
    int32_t backFlag;
    int32_t region;  // console language 0-6
    int32_t cursor;
    int32_t messageFlag;
    uint32_t configSize;  // bytes of configText
    uint32_t workMemorySize;
    float frameDelta;  // frames per call of HBMCalc
    float adjustX;     // horizontal squeeze of the 16:9 layout
    float adjustY;
    void* allocator;
};

// One remote as the menu sees it: null status when the remote is absent.
struct HBMControllerEntry {
    const KPADStatus* status;
};

struct HBMControllerData {
    HBMControllerEntry remotes[WPAD_MAX_CHANNELS];
};

// Results of HBMCalc; any other value means the menu is still open.
enum : int32_t {
    HBM_RESULT_NONE = -1,
    HBM_RESULT_CLOSE = 0,  // closed with the Home button
    HBM_RESULT_RETURN_TO_MENU = 1,
    HBM_RESULT_RESET = 2,
};

// FALSE when the description is missing or unusable.
BOOL HBMCreate(const HBMDataInfo* info);
BOOL HBMCreateSound(void* soundArchive, void* memory, uint32_t size);
void HBMDelete();
void HBMDeleteSound();
// TRUE selects the layout adjusted for 16:9 televisions.
void HBMSetAdjustFlag(BOOL adjust);
// Opens the menu with its cursor on the first choice.
void HBMInit();
int32_t HBMCalc(const HBMControllerData* controllers);
void HBMDraw();
void HBMUpdateSound();
// Fades the screen to black before leaving for the system menu or a reset.
void HBMStartBlackOut();
