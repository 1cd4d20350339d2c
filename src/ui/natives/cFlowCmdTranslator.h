/*
 * Declares the handlers behind the "Flow" name. They are static and work on back-end data, not on
 * the object, which only serves to register them. Arguments are fetched through the base class's
 * accessors, so the two parameters go unused. Each handler returns a value, which is undefined
 * when there is nothing to tell.
 */
#pragma once

// "Flow": the first front-end screen, screen changes, and the menu flow
// records that remember where the player is in each flow (kept by the
// front end's back-end data across games).

#include "ui/natives/cVexBaseCmdTranslator.h"

class cFlowCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cFlowCmdTranslator();
    // The constructor only publishes the object; the handlers below are tied to their names here.
    void Initialize() override;

    static VexValue* sMethod_InitialScreen(VexValue*, int);
    static VexValue* sMethod_RequiresBackground(VexValue*, int);
    static VexValue* sMethod_ScreenChange(VexValue*, int);
    static VexValue* sMethod_GetScreenBuffer(VexValue*, int);
    static VexValue* sMethod_LogCurrentScreen(VexValue*, int);
    static VexValue* sMethod_LogCurrentTransition(VexValue*, int);
    static VexValue* sMethod_LogLoadStart(VexValue*, int);
    static VexValue* sMethod_LogLoadFinished(VexValue*, int);
    static VexValue* sMethod_LogScreenStateChanged(VexValue*, int);
    static VexValue* sMethod_HudOutroFinished(VexValue*, int);
    static VexValue* sMethod_GetCurrentFlow(VexValue*, int);
    static VexValue* sMethod_SetCurrentFlow(VexValue*, int);
    // Takes an eFEFlow number, not a record: it selects which of the six flow records is reset.
    static VexValue* sMethod_ClearFlow(VexValue*, int);
    static VexValue* sMethod_GetMainFlow(VexValue*, int);
    static VexValue* sMethod_SetMainFlow(VexValue*, int);
    static VexValue* sMethod_GetAcademyFlow(VexValue*, int);
    static VexValue* sMethod_SetAcademyFlow(VexValue*, int);
    static VexValue* sMethod_GetPrepareFlow(VexValue*, int);
    static VexValue* sMethod_SetPrepareFlow(VexValue*, int);
    static VexValue* sMethod_GetChoreographyFlow(VexValue*, int);
    static VexValue* sMethod_SetChoreographyFlow(VexValue*, int);
    static VexValue* sMethod_GetTrialFlow(VexValue*, int);
    static VexValue* sMethod_SetTrialFlow(VexValue*, int);
    static VexValue* sMethod_GetAuditionFlow(VexValue*, int);
    static VexValue* sMethod_SetAuditionFlow(VexValue*, int);
};
