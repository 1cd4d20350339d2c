/*
 * Gives the UI movies localised text for numbers, money, times and scores, along with the language
 * number and the Home-button controls. Initialize binds script names to static natives, which read
 * their arguments by position through the base class, ask the localisation, the options or the
 * Home button, and wrap the answer as a script value. The localisation and the Home button are
 * looked up on each call and may be null; the natives then answer empty text or false, or use
 * language 0 for a score.
 */
#include "ui/natives/cUtilCmdTranslator.h"

#include <cmath>
#include <cstdio>

#include "core/shell/gx_colour.h"
#include "gamedata/backend/OptionsBE.h"
#include "shell/cHomeButton.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"
#include "ui/vex/VexValueFactory.h"

namespace {

cLocalization* Localization() {
    return Zetl::Singleton<cLocalization>::mSingleton;
}

VexValue* Undefined() {
    return VexExtObject::GetUndefinedValue();
}

VexValue* StringResult(const char* text) {
    return VexValueFactory::CreateString(text);
}

// A UTF-16 result of the localisation as a script string.
VexValue* Utf16Result(const char16_t* text) {
    return StringResult(cVexBaseCmdTranslator::Utf16ToUtf8(text).c_str());
}

// The time natives differ only in `format` and `unit`, so they all end here. `unit` picks the
// localisation call that knows how to read `value`: 0 for GetLocalTime, 1 for ticks, 2 for
// milliseconds. Without a localisation the movie gets an empty string, not undefined.
VexValue* TimeResult(int32_t value, eLocalizationTimeFormat format, int unit) {
    cLocalization* localization = Localization();
    if (localization == nullptr) {
        return StringResult("");
    }
    cVKString text;
    switch (unit) {
        case 0:
            text = localization->GetLocalTime(value, format);
            break;
        case 1:
            text = localization->GetLocalTimeFromTicks(value, format);
            break;
        // Any unit other than 0 or 1 is taken as milliseconds, so a new unit needs its own case
        // above this one.
        default:
            text = localization->GetLocalTimeFromMilliseconds(value, format);
            break;
    }
    return StringResult(text.c_str());
}

// A missing argument reads as 0 and a float loses its fraction, so the number and time natives
// format 0 when a movie passes nothing.
int32_t IntArgument(int32_t index) {
    return cVexBaseCmdTranslator::GetVexInt(cVexBaseCmdTranslator::GetVexValue(index), nullptr);
}

}  // namespace

void FormatVandelScore(float score, int language, char* out, size_t size) {
    if (out == nullptr || size == 0) {
        return;
    }
    // The sign is taken off first because floor rounds toward minus infinity: -3.25 would split
    // into -4 and 0.75. As 3.25 it gives 3 and 2.5 tenths, which round up to 3, so the text is
    // "-3.3" in English.
    const char* sign = "";
    if (score < 0.0f) {
        sign = "-";
        score = -score;
    }
    float wholePart = std::floor(score);
    int32_t tenths = shell::SaturateToInt(std::floor(10.0f * (score - wholePart) + 0.5f));
    // 12.96 splits into 12 and 9.6 tenths, which round to 10; the carry makes it 13 with no
    // tenths, so "13" is written and not "12.10".
    if (tenths >= 10) {
        wholePart += 1.0f;
        tenths = 0;
    }
    // The carry is added while the whole part is still a float, so it cannot overflow the integer;
    // the conversion comes last.
    const int32_t whole = shell::SaturateToInt(wholePart);
    // English and Spanish write a point; the other languages a comma.
    const char mark = (language == 0 || language == 3) ? '.' : ',';
    if (tenths != 0) {
        std::snprintf(out, size, "%s%d%c%d", sign, static_cast<int>(whole), mark,
                      static_cast<int>(tenths));
    } else {
        std::snprintf(out, size, "%s%d", sign, static_cast<int>(whole));
    }
}

// Only the singleton is set here; the object offers no natives until Initialize has run.
cUtilCmdTranslator::cUtilCmdTranslator() : cVexBaseCmdTranslator("Util") {
    Zetl::Singleton<cUtilCmdTranslator>::mSingleton = this;
}

// The movies find the natives by these strings, so a changed string breaks the scripts that call
// it even though the C++ still builds.
void cUtilCmdTranslator::Initialize() {
    RegisterNative("Assert", &sMethod_Assert);
    RegisterNative("GetLocale", &sMethod_GetLocale);
    RegisterNative("GetLocalCurrency", &sMethod_GetLocalCurrency);
    RegisterNative("GetLocalNumber", &sMethod_GetLocalNumber);
    RegisterNative("GetLocalTime", &sMethod_GetLocalTime);
    RegisterNative("GetLocalTimeWithMilliseconds", &sMethod_GetLocalTimeWithMilliseconds);
    RegisterNative("GetLocalTimeFromTicks", &sMethod_GetLocalTimeFromTicks);
    RegisterNative("GetLocalTimeFromTicksWithMilliseconds",
                   &sMethod_GetLocalTimeFromTicksWithMilliseconds);
    RegisterNative("GetLocalTimeFromMilliseconds", &sMethod_GetLocalTimeFromMilliseconds);
    RegisterNative("GetLocalTimeFromMillisecondsWithMilliseconds",
                   &sMethod_GetLocalTimeFromMillisecondsWithMilliseconds);
    RegisterNative("GetLocalTimeInMMSS", &sMethod_GetLocalTimeInMMSS);
    RegisterNative("SetHomeButtonEnabled", &sMethod_SetHomeButtonEnabled);
    RegisterNative("IsHomeButtonPressed", &sMethod_IsHomeButtonPressed);
    RegisterNative("FormatVandelScore", &sMethod_FormatVandelScore);
}

// The argument is not even read: a failed script assertion has no effect on the game.
VexValue* cUtilCmdTranslator::sMethod_Assert(VexValue*, int) {
    return Undefined();
}

// The number comes from the options and not from the localisation, so it is available even when
// the localisation singleton is null.
VexValue* cUtilCmdTranslator::sMethod_GetLocale(VexValue*, int) {
    return VexValueFactory::CreateInteger(cOptionsBE::getLanguage());
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalCurrency(VexValue*, int) {
    // Zeroed so that the text is a terminated empty string when there is no localisation to fill
    // it.
    char16_t text[32] = {};
    if (cLocalization* localization = Localization()) {
        localization->GetLocalCurrency(IntArgument(0), text, 32);
    }
    return Utf16Result(text);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalNumber(VexValue*, int) {
    char16_t text[32] = {};
    if (cLocalization* localization = Localization()) {
        localization->GetLocalNumber(IntArgument(0), text, 32);
    }
    return Utf16Result(text);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTime(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeHoursMinutesSeconds, 0);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeWithMilliseconds(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeMinutesSecondsHundredths, 0);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeFromTicks(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeHoursMinutesSeconds, 1);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeFromTicksWithMilliseconds(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeMinutesSecondsHundredths, 1);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeFromMilliseconds(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeHoursMinutesSeconds, 2);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeFromMillisecondsWithMilliseconds(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeMinutesSecondsHundredths, 2);
}

VexValue* cUtilCmdTranslator::sMethod_GetLocalTimeInMMSS(VexValue*, int) {
    return TimeResult(IntArgument(0), kTimeMinutesSeconds, 0);
}

VexValue* cUtilCmdTranslator::sMethod_SetHomeButtonEnabled(VexValue*, int) {
    // A missing argument reads as false, so a call without one disables the Home button.
    const bool enabled = GetVexBool(GetVexValue(0), nullptr);
    if (HomeButton != nullptr) {
        HomeButton->setHomeButtonEnabled(enabled);
    }
    return Undefined();
}

VexValue* cUtilCmdTranslator::sMethod_IsHomeButtonPressed(VexValue*, int) {
    return VexValueFactory::CreateBoolean(HomeButton != nullptr &&
                                          HomeButton->isHomeButtonPressed());
}

VexValue* cUtilCmdTranslator::sMethod_FormatVandelScore(VexValue*, int) {
    const float score = GetVexFloat(GetVexValue(0), nullptr);
    cLocalization* localization = Localization();
    // Language 0 writes a point as decimal mark, so that is the notation used without a
    // localisation.
    const int language =
        localization != nullptr ? static_cast<int>(localization->GetLanguage()) : 0;
    // A sign, ten digits, a mark, one tenth and the terminator need 14 bytes, so 32 leave room for
    // the largest whole part.
    char text[32];
    FormatVandelScore(score, language, text, sizeof text);
    return StringResult(text);
}
