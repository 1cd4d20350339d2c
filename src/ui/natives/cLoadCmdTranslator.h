#pragma once

// "Load": the start-up screens' minimum display times and the preloads
// behind them, and a few loading controls.

#include "rvl/os.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

class cLoadCmdTranslator final : public cVexBaseCmdTranslator {
public:
    static constexpr int32_t kLegalWaitMilliseconds = 5000;
    static constexpr int32_t kPressStartWaitMilliseconds = 4000;

    enum ePressStartState : int32_t {
        kPressStartNotLoaded = 0,
        kPressStartWaiting = 1,
        kPressStartDone = 2,
    };

    cLoadCmdTranslator();
    void Initialize() override;

    ePressStartState GetPressStartState() const { return mPressStartState; }

    static VexValue* sMethod_LoadScreen(VexValue*, int);
    static VexValue* sMethod_LegalScreenLoadComplete(VexValue*, int);
    static VexValue* sMethod_QueryLegalTimeout(VexValue*, int);
    static VexValue* sMethod_PressStartLoadComplete(VexValue*, int);
    static VexValue* sMethod_QueryPressStartTimeout(VexValue*, int);
    static VexValue* sMethod_QueryException(VexValue*, int);
    static VexValue* sMethod_SetTransitionInterrupt(VexValue*, int);
    static VexValue* sMethod_PreloadVexScreen(VexValue*, int);
    static VexValue* sMethod_DisableTrackAllocate(VexValue*, int);
    static VexValue* sMethod_MarkGarbageCollector(VexValue*, int);

    // The start of the current wait; the legal screen and the press-start
    // screen share it.
    static OSTime sCPUCycleStart;
    static bool isTransitionInterrupt;

private:
    ePressStartState mPressStartState = kPressStartNotLoaded;
};
