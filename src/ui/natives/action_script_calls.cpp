#include "ui/natives/action_script_calls.h"

const char* const cVexVariableIntegration::gActionScriptCalls[16] = {
    "_level0._root.dumpCurrentScreen",
    "_level0._root.gblMCOPComplete",
    "_level0._root.gblMCOPCancel",
    "_level0._root.gblMCOPCardChange",
    "_level0._root.gblMCOpenDialog",
    "_level0._root.gblMCCloseDialog",
    "_level0._root.gblMCStopProcessingInput",
    "_level0._root.gblMCAutosaveWarningDialog",
    "_level0._root.gblMCShowIcon",
    "_level0._root.gblMCHideIcon",
    "_level0._root.gblGotoScreen",
    "_level0._root.gblPurgeScreen",
    "_level0._root.gblMovieComplete",
    "_level0._root.gblLoadComplete",
    "_level0._root.gblLanguageChange",
    "_level0._root.gblGotoManagementScreen",
};
