#pragma once

// The indexes of cVexVariableIntegration::gActionScriptCalls: the root
// movie's functions that the game calls (screens, save dialogs, loads,
// movies, language).

#include "ui/natives/cVexVariableIntegration.h"

enum eActionScriptCall : int {
    kCallDumpCurrentScreen = 0,
    kCallMCOPComplete = 1,
    kCallMCOPCancel = 2,
    kCallMCOPCardChange = 3,
    kCallMCOpenDialog = 4,
    kCallMCCloseDialog = 5,
    kCallMCStopProcessingInput = 6,
    kCallMCAutosaveWarningDialog = 7,
    kCallMCShowIcon = 8,
    kCallMCHideIcon = 9,
    kCallGotoScreen = 10,
    kCallPurgeScreen = 11,
    kCallMovieComplete = 12,
    kCallLoadComplete = 13,
    kCallLanguageChange = 14,
    kCallGotoManagementScreen = 15,
};

inline const char* ActionScriptCall(eActionScriptCall call) {
    return cVexVariableIntegration::gActionScriptCalls[call];
}
