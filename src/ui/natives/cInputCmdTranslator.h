#pragma once

// "Input": controller enables, the input-level stack, the remote locks of
// the unplugged-controller monitor, the remote's pointer, roll and distance,
// pointer tracking, rumble and the microphone. Controller numbers from a
// movie are checked: one outside the range a native accepts answers
// undefined (or {"isValid": 0} for the pointer queries) and changes nothing.

#include "ui/natives/cVexBaseCmdTranslator.h"

class cInputCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cInputCmdTranslator();
    void Initialize() override;

    static VexValue* sMethod_SetControllerEnable(VexValue*, int);
    static VexValue* sMethod_SetLockedController(VexValue*, int);
    static VexValue* sMethod_GetLockedController(VexValue*, int);
    static VexValue* sMethod_GetUnPluggedControllerID(VexValue*, int);
    static VexValue* sMethod_PushInputState(VexValue*, int);
    static VexValue* sMethod_PopInputState(VexValue*, int);
    static VexValue* sMethod_enableUnplugged(VexValue*, int);
    static VexValue* sMethod_GetWiiDPDPosition(VexValue*, int);
    static VexValue* sMethod_GetScreenSize(VexValue*, int);
    static VexValue* sMethod_GetWiiRoll(VexValue*, int);
    static VexValue* sMethod_GetWiiDistance(VexValue*, int);
    static VexValue* sMethod_SetControllerActiveCallback(VexValue*, int);
    static VexValue* sMethod_GetControllerActiveState(VexValue*, int);
    static VexValue* sMethod_IsMicrophonePlugged(VexValue*, int);
    static VexValue* sMethod_SetEnableWiiCursor(VexValue*, int);
    static VexValue* sMethod_GetCurrentDPDId(VexValue*, int);
    static VexValue* sMethod_VibrationStart(VexValue*, int);
    static VexValue* sMethod_VibrationStop(VexValue*, int);
    static VexValue* sMethod_EnableDPD(VexValue*, int);
    static VexValue* sMethod_IsSecondRemoteUnplugged(VexValue*, int);
    static VexValue* sMethod_IsPressedAB(VexValue*, int);
};
