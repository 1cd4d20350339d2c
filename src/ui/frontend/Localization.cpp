/*
 * Keeps the UI's language and its loaded string table, and turns key names into texts. SetLanguage
 * loads the table into mLocaleFiles[0]; lookups hash the key and search that slot, giving null
 * while nothing is loaded. The buffer variant passes the text on to ReplaceString, which converts
 * it to bytes and fills in the tags. GetLanguage only reports a language and loads nothing.
 */
#include "ui/frontend/Localization.h"

#include <cstdio>
#include <cstring>

#include "core/hash/HashName.h"
#include "core/shell/console_config.h"
#include "core/shell/shell_links.h"
#include "core/string/UString.h"
#include "rvl/os.h"

// SetLanguage indexes this table with the eBELocale value, so the rows must keep the order of that
// enum.
const cLocalization::tLanguageInfo cLocalization::LanguageInfo[kLanguageCount] = {
    {"English", "data/locale/feamer.loc"}, {"French", "data/locale/fefren.loc"},
    {"German", "data/locale/fegrmn.loc"},  {"Spanish", "data/locale/fespan.loc"},
    {"Italian", "data/locale/feital.loc"}, {"Dutch", "data/locale/fedutc.loc"},
};

eBELocale LocaleFromConsoleLanguageCode(int32_t code) {
    switch (code) {
        case cConsoleConfig::kLanguageFrench:
            return kBELocaleFrench;
        case cConsoleConfig::kLanguageSpanish:
            return kBELocaleSpanish;
        case cConsoleConfig::kLanguageGerman:
            return kBELocaleGerman;
        case cConsoleConfig::kLanguageItalian:
            return kBELocaleItalian;
        case cConsoleConfig::kLanguageDutch:
            return kBELocaleDutch;
        default:
            return kBELocaleEnglish;
    }
}

tLocalizationHooks& cLocalization::Hooks() {
    // Built on the first call, so it is ready whenever it is asked for; callers install hooks by
    // writing through the reference.
    static tLocalizationHooks hooks;
    return hooks;
}

cLocalization::cLocalization() {
    Zetl::Singleton<cLocalization>::mSingleton = this;
}

cLocalization::~cLocalization() {
    // The latest instance is the registered one, so destroying an earlier one must not unregister
    // it.
    if (Zetl::Singleton<cLocalization>::mSingleton == this) {
        Zetl::Singleton<cLocalization>::mSingleton = nullptr;
    }
}

eBELocale cLocalization::GetLanguage() {
    // The console is asked once and its answer kept. The first call needs the shell's app link in
    // place; a null config counts as English.
    if (!mConsoleLanguageKnown) {
        cConsoleConfig* config = shell::GetLinks().app->GetConsoleConfig();
        mConsoleLanguage = LocaleFromConsoleLanguageCode(
            config != nullptr ? config->getLanguageCode() : cConsoleConfig::kLanguageEnglish);
        mConsoleLanguageKnown = true;
    }
    return mLanguageChoice != kBELocaleConsole ? mLanguageChoice : mConsoleLanguage;
}

void cLocalization::SetLanguage(eBELocale language, bool force) {
    // Only six languages have a file; any other number would read past the
    // language table.
    if (language < kBELocaleEnglish || language >= kLanguageCount) {
        OSReport("cLocalization: language %d does not exist; the language stays %d\n",
                 static_cast<int>(language), static_cast<int>(mLanguageChoice));
        return;
    }
    // This compares with the explicit choice, not with the console's language, so choosing the
    // language the console already uses still loads its file.
    if (language == mLanguageChoice && !force) {
        return;
    }
    // The choice is kept even if the load below fails; lookups then return null.
    mLanguageChoice = language;
    PurgeAllFiles();
    mLocaleFiles[0].LoadFile(LanguageInfo[language].localeFile, 1);

    const tLocalizationHooks& hooks = Hooks();
    if (hooks.callLanguageChange != nullptr) {
        // The hook receives the number as decimal text; 12 bytes hold the longest 32-bit value,
        // sign and terminator included.
        char number[12];
        std::snprintf(number, sizeof number, "%d", static_cast<int>(language));
        hooks.callLanguageChange(number);
    }
    // Texts handed out earlier pointed into the old file.
    if (hooks.reallocateAllStrings != nullptr) {
        hooks.reallocateAllStrings();
    }
}

void cLocalization::PurgeAllFiles() {
    for (CLocaleFile& file : mLocaleFiles) {
        file.UnloadFile();
    }
}

const char16_t* cLocalization::GetStringByHash(unsigned int hash) const {
    return mLocaleFiles[0].GetStringByHash(hash);
}

const char16_t* cLocalization::GetStringByName(const char* key, bool skipTilde) const {
    if (key == nullptr) {
        return nullptr;
    }
    // Only one leading tilde is dropped: ~PLAY is looked up as PLAY.
    if (skipTilde && key[0] == '~') {
        ++key;
    }
    return GetStringByHash(GetHashValue32(key));
}

int cLocalization::GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount,
                                   char* out, int outSize, bool skipTilde) const {
    const char16_t* text = GetStringByName(key, skipTilde);
    // A missing key empties the buffer and returns 0, the same result as an empty text.
    if (text == nullptr) {
        if (out != nullptr && outSize > 0) {
            out[0] = '\0';
        }
        return 0;
    }
    return ReplaceString(text, tags, tagCount, out, outSize);
}

int cLocalization::ReplaceString(const char16_t* text, const tSwitchableTags* tags, int tagCount,
                                 char* out, int outSize) {
    char work[kWorkBufferSize];
    USTR_strcpyW(work, sizeof work, text != nullptr ? text : u"");
    // Tags are applied in array order to the same buffer, so a later tag also replaces matches
    // that an earlier value brought in.
    for (int index = 0; tags != nullptr && index < tagCount; ++index) {
        // The tag fields need not be terminated within their 100 bytes.
        char tag[sizeof tags[index].tag + 1];
        char value[sizeof tags[index].value + 1];
        std::memcpy(tag, tags[index].tag, sizeof tags[index].tag);
        tag[sizeof tags[index].tag] = '\0';
        std::memcpy(value, tags[index].value, sizeof tags[index].value);
        value[sizeof tags[index].value] = '\0';
        // One pass replaces every occurrence; a second would expand a tag
        // that the replacement itself holds, without end.
        ReplaceTags(work, tag, value);
    }
    if (out == nullptr || outSize <= 0) {
        return 0;
    }
    size_t length = std::strlen(work);
    // A text too long is cut to leave room for the terminator: 10 bytes into an outSize of 8 store
    // 7 and return 7.
    if (length > static_cast<size_t>(outSize - 1)) {
        length = static_cast<size_t>(outSize - 1);
    }
    std::memcpy(out, work, length);
    out[length] = '\0';
    return static_cast<int>(length);
}

// The text must sit in a buffer of kWorkBufferSize bytes, since the result written back can grow
// to that size. Returns 1 when something was replaced, else 0.
int cLocalization::ReplaceTags(char* text, const char* tag, const char* replacement) {
    const size_t tagLength = std::strlen(tag);
    // Every position matches an empty tag, so it would never finish.
    if (tagLength == 0 || std::strstr(text, tag) == nullptr) {
        return 0;
    }
    const size_t replacementLength = std::strlen(replacement);
    char result[kWorkBufferSize];
    size_t used = 0;
    const auto append = [&](const char* bytes, size_t count) {
        // One byte is held back for the terminator; what does not fit is dropped, so used never
        // passes kWorkBufferSize - 1.
        const size_t room = kWorkBufferSize - 1 - used;
        const size_t taken = count < room ? count : room;
        std::memcpy(result + used, bytes, taken);
        used += taken;
    };
    const char* rest = text;
    while (const char* found = std::strstr(rest, tag)) {
        append(rest, static_cast<size_t>(found - rest));
        append(replacement, replacementLength);
        // The search goes on behind the tag in the source, never in the result. Replacing NAME by
        // NAME2 in "Hi NAME" therefore ends with "Hi NAME2".
        rest = found + tagLength;
    }
    append(rest, std::strlen(rest));
    result[used] = '\0';
    std::memcpy(text, result, used + 1);
    return 1;
}
