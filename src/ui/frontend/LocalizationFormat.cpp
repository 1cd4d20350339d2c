// Each language's way of writing numbers, amounts of money and times.

#include <cstdio>
#include <cstring>

#include "core/shell/gx_colour.h"
#include "ui/frontend/Localization.h"

namespace {

// How one language writes numbers and money. GetLocalNumber uses only the separator;
// GetLocalCurrency uses all three fields.
struct tNumberStyle {
    // 8-bit texts widened byte for byte: 0xA0 is the no-break space and 0x80
    // the euro sign's place in the fonts.
    const char* groupSeparator;
    // Holds its own blank where the language wants one, so GetLocalCurrency adds no space between
    // symbol and amount.
    const char* currency;
    bool currencyBefore;
};

// Indexed directly by eBELocale, so the rows must stay in the order of the enum values 0 to 5.
constexpr tNumberStyle kNumberStyles[cLocalization::kLanguageCount] = {
    {",", "$", true},             // English
    {"\xA0", "\xA0\x80", false},  // French
    {".", "\xA0\x80", false},     // German
    {"", "\xA0\x80", false},      // Spanish
    {".", " \x80", false},        // Italian
    {".", "\x80 ", true},         // Dutch
};

// Room for a sign, ten digits, three separators, a two-unit currency and the
// terminator, with some to spare.
constexpr int kNumberUnits = 32;

// `a` follows the hours, `b` stands before the seconds and `c` before the hundredths; each format
// uses only the ones it needs.
struct tTimeSeparators {
    const char* a;
    const char* b;
    const char* c;
};

// Any value outside 0 to 5, kBELocaleConsole (6) included, takes the English row, so the index
// cannot leave the table.
const tNumberStyle& StyleOf(eBELocale language) {
    return kNumberStyles[language >= 0 && language < cLocalization::kLanguageCount ? language : 0];
}

// Separators for times given in whole seconds. French changes `b` with the format: 3725 seconds
// reads "1h02m05" with hours, but its minutes and seconds are otherwise parted by a colon.
tTimeSeparators SecondsSeparators(eBELocale language, eLocalizationTimeFormat format) {
    switch (language) {
        case kBELocaleFrench:
            return {"h", format == kTimeHoursMinutesSeconds ? "m" : ":", ":"};
        case kBELocaleGerman:
        case kBELocaleDutch:
            return {":", ":", ","};
        default:
            return {":", ":", "."};
    }
}

// Differs from SecondsSeparators only for French, which here marks minutes with ' and seconds with
// a double quote: 83450 ms as minutes, seconds and hundredths gives 01'23"45.
tTimeSeparators MillisecondsSeparators(eBELocale language, eLocalizationTimeFormat format) {
    if (language == kBELocaleFrench) {
        return {"h", format == kTimeHoursMinutesSeconds ? "m" : "'", "\""};
    }
    return SecondsSeparators(language, format);
}

// Appends 8-bit text widened as unsigned bytes.
void AppendWidened(char16_t* units, int* used, const char* text) {
    // Stops at 31 units, so a text that does not fit is cut instead of running past the caller's
    // kNumberUnits buffer.
    for (const char* byte = text; *byte != '\0' && *used < kNumberUnits - 1; ++byte) {
        // The unsigned step matters where char is signed: 0xA0 would otherwise widen to 0xFFA0
        // instead of 0x00A0.
        units[(*used)++] = static_cast<char16_t>(static_cast<unsigned char>(*byte));
    }
}

// The magnitude's digits with a separator before every third digit counted
// from the right; a minus sign stays in front of the groups.
void AppendGrouped(char16_t* units, int* used, int value, const char* separator) {
    char digits[16];
    // Printing the signed value and stepping over the '-' avoids negating it, which would overflow
    // for the lowest int. Its 11 characters and terminator fit in 16 bytes.
    std::snprintf(digits, sizeof digits, "%d", value);
    const char* first = digits;
    if (*first == '-') {
        AppendWidened(units, used, "-");
        ++first;
    }
    const int count = static_cast<int>(std::strlen(first));
    for (int index = 0; index < count; ++index) {
        // `count - index` is the number of digits still to write. For 1234567 it is 6 at index 1
        // and 3 at index 4, giving 1,234,567; the `index > 0` test keeps 123456 from starting with
        // a separator.
        if (index > 0 && (count - index) % 3 == 0) {
            AppendWidened(units, used, separator);
        }
        const char digit[2] = {first[index], '\0'};
        AppendWidened(units, used, digit);
    }
}

// Copies at most size - 1 units and a terminator.
void CopyOut(const char16_t* units, int used, char16_t* out, unsigned int size) {
    if (out == nullptr || size == 0) {
        return;
    }
    // `size` is at least 1 here, so `size - 1` cannot wrap round to a huge count.
    const unsigned int count =
        static_cast<unsigned int>(used) < size - 1 ? static_cast<unsigned int>(used) : size - 1;
    std::memcpy(out, units, count * sizeof(char16_t));
    out[count] = u'\0';
}

}  // namespace

void cLocalization::GetLocalNumber(int value, char16_t* out, unsigned int size) {
    char16_t units[kNumberUnits];
    int used = 0;
    AppendGrouped(units, &used, value < 0 ? 0 : value, StyleOf(GetLanguage()).groupSeparator);
    CopyOut(units, used, out, size);
}

// Unlike GetLocalNumber, negative values keep their sign, which stays next to the digits: -1500 is
// "$-1,500" in English, with the symbol ahead of the sign.
void cLocalization::GetLocalCurrency(int value, char16_t* out, unsigned int size) {
    const tNumberStyle& style = StyleOf(GetLanguage());
    char16_t units[kNumberUnits];
    int used = 0;
    if (style.currencyBefore) {
        AppendWidened(units, &used, style.currency);
    }
    AppendGrouped(units, &used, value, style.groupSeparator);
    if (!style.currencyBefore) {
        AppendWidened(units, &used, style.currency);
    }
    CopyOut(units, used, out, size);
}

void cLocalization::GetLocalTime(int seconds, char* out, unsigned int size,
                                 eLocalizationTimeFormat format) {
    if (out == nullptr || size == 0) {
        return;
    }
    const tTimeSeparators separators = SecondsSeparators(GetLanguage(), format);
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    const int totalMinutes = seconds / 60;
    const int secondsOfMinute = seconds % 60;
    switch (format) {
        case kTimeHoursMinutesSeconds:
            std::snprintf(out, size, "%d%s%02d%s%02d", hours, separators.a, minutes, separators.b,
                          secondsOfMinute);
            break;
        case kTimeMinutesSecondsHundredths:
            // The input has no fraction, so the hundredths are a fixed 00. Minutes are not wrapped
            // at 60: 3725 seconds gives "62:05.00" in English.
            std::snprintf(out, size, "%02d%s%02d%s%02d", totalMinutes, separators.b,
                          secondsOfMinute, separators.c, 0);
            break;
        case kTimeMinutesSeconds:
            // Below one minute the minutes figure is dropped but its separator stays: 125 seconds
            // gives "2:05" and 45 gives ":45".
            if (totalMinutes >= 1) {
                std::snprintf(out, size, "%d%s%02d", totalMinutes, separators.b, secondsOfMinute);
            } else {
                std::snprintf(out, size, "%s%02d", separators.b, secondsOfMinute);
            }
            break;
        default:
            // Seconds are not split into minutes here: 75 gives "75.00" in English.
            std::snprintf(out, size, "%02d%s%02d", seconds, separators.c, 0);
            break;
    }
}

cVKString cLocalization::GetLocalTime(int seconds, eLocalizationTimeFormat format) {
    char text[kTimeBufferSize];
    GetLocalTime(seconds, text, sizeof text, format);
    return cVKString(text);
}

void cLocalization::GetLocalTimeFromMilliseconds(int milliseconds, char* out, unsigned int size,
                                                 eLocalizationTimeFormat format) {
    if (out == nullptr || size == 0) {
        return;
    }
    const tTimeSeparators separators = MillisecondsSeparators(GetLanguage(), format);
    const int ms = milliseconds;
    switch (format) {
        case kTimeHoursMinutesSeconds:
            std::snprintf(out, size, "%d%s%02d%s%02d", ms / 3600000, separators.a,
                          (ms % 3600000) / 60000, separators.b, (ms % 60000) / 1000);
            break;
        case kTimeMinutesSecondsHundredths:
            // Integer division cuts the hundredths instead of rounding, so 999 ms shows as 99 and
            // can never become a three-digit 100.
            std::snprintf(out, size, "%02d%s%02d%s%02d", ms / 60000, separators.b,
                          (ms % 60000) / 1000, separators.c, (ms % 1000) / 10);
            break;
        default:
            std::snprintf(out, size, "%02d%s%02d", ms / 1000, separators.c, (ms % 1000) / 10);
            break;
    }
}

cVKString cLocalization::GetLocalTimeFromMilliseconds(int milliseconds,
                                                      eLocalizationTimeFormat format) {
    char text[kTimeBufferSize];
    GetLocalTimeFromMilliseconds(milliseconds, text, sizeof text, format);
    return cVKString(text);
}

cVKString cLocalization::GetLocalTimeFromTicks(int ticks, eLocalizationTimeFormat format) {
    // Single precision throughout, as the game computes it: 60 ticks a second.
    const float milliseconds = 1000.0f * (0.016666668f * static_cast<float>(ticks));
    // 90 ticks come to 1500 ms. The largest tick counts give about 3.6e10 ms, beyond the range of
    // int, where a plain cast would be undefined.
    return GetLocalTimeFromMilliseconds(shell::SaturateToInt(milliseconds), format);
}
