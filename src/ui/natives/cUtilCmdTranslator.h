#pragma once

// "Util": localised numbers, money, times and scores, and the Home-button
// controls.

#include <cstddef>

#include "ui/natives/cVexBaseCmdTranslator.h"

class cUtilCmdTranslator final : public cVexBaseCmdTranslator {
public:
    cUtilCmdTranslator();
    void Initialize() override;

    static VexValue* sMethod_Assert(VexValue*, int);
    static VexValue* sMethod_GetLocale(VexValue*, int);
    static VexValue* sMethod_GetLocalCurrency(VexValue*, int);
    static VexValue* sMethod_GetLocalNumber(VexValue*, int);
    static VexValue* sMethod_GetLocalTime(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeWithMilliseconds(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeFromTicks(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeFromTicksWithMilliseconds(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeFromMilliseconds(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeFromMillisecondsWithMilliseconds(VexValue*, int);
    static VexValue* sMethod_GetLocalTimeInMMSS(VexValue*, int);
    static VexValue* sMethod_SetHomeButtonEnabled(VexValue*, int);
    static VexValue* sMethod_IsHomeButtonPressed(VexValue*, int);
    static VexValue* sMethod_FormatVandelScore(VexValue*, int);
};

// A score with one decimal in the language's notation ("12.3", "12,3");
// tenths of 0 are left out and tenths that round to 10 carry into the whole
// part. `language` is the localisation's language number.
void FormatVandelScore(float score, int language, char* out, size_t size);
