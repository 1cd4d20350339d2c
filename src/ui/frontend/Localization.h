#pragma once

// The localisation service: the loaded locale file of the current language,
// the language choice (explicit, or the console's), lookups by key name or
// key hash, switchable-tag replacement and each language's way of writing
// numbers, amounts of money and times. Reached through
// Zetl::Singleton<cLocalization>::mSingleton.

#include <cstdint>

#include "core/string/VKString.h"
#include "gamedata/backend/GameDataServices.h"
#include "ui/frontend/LocaleFile.h"
#include "ui/frontend/Singleton.h"

enum eBELocale : int32_t {
    kBELocaleEnglish = 0,
    kBELocaleFrench = 1,
    kBELocaleGerman = 2,
    kBELocaleSpanish = 3,
    kBELocaleItalian = 4,
    kBELocaleDutch = 5,
    kBELocaleConsole = 6,  // follow the console's language
};

enum eLocalizationTimeFormat : int32_t {
    kTimeHoursMinutesSeconds = 0,
    kTimeMinutesSecondsHundredths = 1,
    kTimeSecondsHundredths = 2,
    kTimeMinutesSeconds = 3,
};

// What a language change tells the UI. The UI host and the front-end module
// fill these in when they exist; until then a change only reloads the file.
struct tLocalizationHooks {
    // Calls the movies' script function "_level0._root.gblLanguageChange"
    // with the language number as text; left null while there is no
    // front-end module.
    void (*callLanguageChange)(const char* languageNumber) = nullptr;
    // Rebuilds every UI text from the new file.
    void (*reallocateAllStrings)() = nullptr;
};

class cLocalization {
public:
    static constexpr int kLanguageCount = 6;
    static constexpr int kWorkBufferSize = 512;
    static constexpr int kTimeBufferSize = 128;

    struct tLanguageInfo {
        const char* name;
        const char* localeFile;
    };
    static const tLanguageInfo LanguageInfo[kLanguageCount];

    // Registers itself as the singleton; no file is loaded until SetLanguage.
    cLocalization();
    ~cLocalization();
    cLocalization(const cLocalization&) = delete;
    cLocalization& operator=(const cLocalization&) = delete;

    eBELocale GetLanguage();
    // Loads the language's file unless it is the current choice and `force`
    // is false. A language outside 0-5 is refused and the current one stays.
    void SetLanguage(eBELocale language, bool force);
    void PurgeAllFiles();

    const char16_t* GetStringByHash(unsigned int hash) const;
    const char16_t* GetStringByName(const char* key, bool skipTilde) const;
    // The key's text with the tags replaced, as 8-bit characters in `out`
    // (an empty text when the key has none); returns its length.
    int GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                        int outSize, bool skipTilde) const;

    // Narrows `text` (units of 256 and above become "\x" escapes), replaces
    // each tag in array order and writes at most min(511, outSize - 1)
    // characters and a terminator; returns the length written.
    static int ReplaceString(const char16_t* text, const tSwitchableTags* tags, int tagCount,
                             char* out, int outSize);
    // Replaces every occurrence of `tag` in `text` (a 512-byte buffer)
    // left to right, never searching text that a replacement brought in;
    // returns 1 when something was replaced. An empty tag replaces nothing.
    static int ReplaceTags(char* text, const char* tag, const char* replacement);

    // The value with the language's digit groups, at most `size` units with
    // the terminator. Negative numbers show as 0.
    void GetLocalNumber(int value, char16_t* out, unsigned int size);
    void GetLocalCurrency(int value, char16_t* out, unsigned int size);

    void GetLocalTime(int seconds, char* out, unsigned int size, eLocalizationTimeFormat format);
    cVKString GetLocalTime(int seconds, eLocalizationTimeFormat format);
    void GetLocalTimeFromMilliseconds(int milliseconds, char* out, unsigned int size,
                                      eLocalizationTimeFormat format);
    cVKString GetLocalTimeFromMilliseconds(int milliseconds, eLocalizationTimeFormat format);
    cVKString GetLocalTimeFromTicks(int ticks, eLocalizationTimeFormat format);

    void Update() {}
    void Render() {}

    static tLocalizationHooks& Hooks();
    const CLocaleFile& GetLocaleFile() const { return mLocaleFiles[0]; }

private:
    // The service was built for several files and uses one.
    CLocaleFile mLocaleFiles[1];
    eBELocale mLanguageChoice = kBELocaleConsole;
    eBELocale mConsoleLanguage = kBELocaleEnglish;
    bool mConsoleLanguageKnown = false;
};

// The console configuration's language code as the game numbers languages.
eBELocale LocaleFromConsoleLanguageCode(int32_t code);
