#pragma once

// "Options": the options screen reads and changes the options record and
// applies it to the audio and the language. The record's previous copy
// remembers the options as last confirmed, so a screen can restore them and
// ask whether anything changed.

#include "ui/natives/cVexBaseCmdTranslator.h"

class cOptionsCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cOptionsCmdTranslator();
    ~cOptionsCmdTranslator() override;
    void Initialize() override;

    // The options differ from their previous copy in any byte of the saved
    // image.
    static bool IsRamDirty();

    static VexValue* sMethod_GetOptionsSettings(VexValue*, int);
    static VexValue* sMethod_ResetOptions(VexValue*, int);
    static VexValue* sMethod_RestoreOptions(VexValue*, int);
    static VexValue* sMethod_ApplyOptions(VexValue*, int);
    static VexValue* sMethod_SetMusicVolume(VexValue*, int);
    static VexValue* sMethod_SetSoundVolume(VexValue*, int);
    static VexValue* sMethod_SetVocalAssistType(VexValue*, int);
    static VexValue* sMethod_SetMicVolume(VexValue*, int);
    static VexValue* sMethod_SetScreenMode(VexValue*, int);
    static VexValue* sMethod_SetScreenPosition(VexValue*, int);
    static VexValue* sMethod_IsRamDirtyFlag(VexValue*, int);
    static VexValue* sMethod_ResetRamDirtyFlag(VexValue*, int);
    static VexValue* sMethod_IsMemCardDirtyFlag(VexValue*, int);
};
