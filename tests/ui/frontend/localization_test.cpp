// cLocalization on a booted machine whose disc holds locale files made by
// the disc's writer: the language choice, lookups, the language-change hooks
// and the links through which the save layer and the disc-error boxes reach
// it.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/shell/exception_strings.h"
#include "core/shell/ngc_exception.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "locale_fixture.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/localization_links.h"

namespace localetest {
namespace {

// What the two language-change hooks were given, kept so that tests can check how often and with
// which number they ran.
struct HookRecord {
    std::vector<std::string> languageChanges;
    int reallocations = 0;
};
// Global because the hooks are set to lambdas that capture nothing and so cannot reach a test's
// local variables.
HookRecord gHooks;

// Starts a new record and then sets both hooks. It has to run before the first SetLanguage that a
// test wants counted; the fixture's TearDown removes the hooks again.
void InstallCountingHooks() {
    gHooks = HookRecord{};
    cLocalization::Hooks().callLanguageChange = [](const char* number) {
        gHooks.languageChanges.emplace_back(number);
    };
    cLocalization::Hooks().reallocateAllStrings = [] { ++gHooks.reallocations; };
}

// Gives a missing string a visible value, because building a std::u16string from null is
// undefined. A failed lookup then prints as a mismatch and does not stop the whole run.
std::u16string Text(const char16_t* text) {
    return text != nullptr ? std::u16string(text) : u"(null)";
}

class LocalizationTest : public LocaleDiscTest {};

TEST_F(LocalizationTest, NothingIsLoadedBeforeALanguageIsSet) {
    WriteLocale(0, {{"abc", u"English"}});
    SetConsoleLanguageCode(cConsoleConfig::kLanguageFrench);
    RunOnDisc([] {
        cLocalization localization;
        // The service enters itself as the singleton when built and takes itself out when
        // destroyed, as the check after the run shows.
        EXPECT_EQ(Zetl::Singleton<cLocalization>::mSingleton, &localization);
        EXPECT_EQ(localization.GetStringByName("abc", false), nullptr);
        EXPECT_EQ(localization.GetStringByHash(26499u), nullptr);
        EXPECT_EQ(localization.GetLanguage(), kBELocaleFrench);
    });
    EXPECT_EQ(Zetl::Singleton<cLocalization>::mSingleton, nullptr);
}

// The codes 0 and 7 belong to none of the six languages and fall back to English.
TEST_F(LocalizationTest, TheConsoleLanguageIsMappedOnceAsTheGameNumbersLanguages) {
    const struct {
        int32_t code;
        eBELocale language;
    } cases[] = {
        {0, kBELocaleEnglish},
        {cConsoleConfig::kLanguageEnglish, kBELocaleEnglish},
        {cConsoleConfig::kLanguageFrench, kBELocaleFrench},
        {cConsoleConfig::kLanguageSpanish, kBELocaleSpanish},
        {cConsoleConfig::kLanguageGerman, kBELocaleGerman},
        {cConsoleConfig::kLanguageItalian, kBELocaleItalian},
        {cConsoleConfig::kLanguageDutch, kBELocaleDutch},
        {7, kBELocaleEnglish},
    };
    for (const auto& test : cases) {
        SetConsoleLanguageCode(test.code);
        // A new service for each case, since one service keeps its first answer for as long as it
        // lives.
        cLocalization localization;
        EXPECT_EQ(localization.GetLanguage(), test.language) << test.code;
        // Later changes of the console are not seen.
        SetConsoleLanguageCode(cConsoleConfig::kLanguageDutch);
        EXPECT_EQ(localization.GetLanguage(), test.language) << test.code;
    }
}

// The file holds both "abc" and "~abc" with different texts, so the result tells which of the two
// names was hashed.
TEST_F(LocalizationTest, LooksKeysUpWithAndWithoutTheTilde) {
    WriteLocale(1,
                {{"abc", u"French abc"}, {"~abc", u"tilde kept"}, {"TIPS_Loading", u"Chargement"}});
    RunOnDisc([] {
        cLocalization localization;
        localization.SetLanguage(kBELocaleFrench, false);
        EXPECT_EQ(localization.GetLanguage(), kBELocaleFrench);
        EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"French abc");
        EXPECT_EQ(Text(localization.GetStringByName("~abc", true)), u"French abc");
        // Without the flag the "~" is part of the hashed name.
        EXPECT_EQ(Text(localization.GetStringByName("~abc", false)), u"tilde kept");
        // The flag only drops a leading "~".
        EXPECT_EQ(Text(localization.GetStringByName("abc", true)), u"French abc");
        // The hash sees upper and lower case as different, so "ABC" is another key.
        EXPECT_EQ(localization.GetStringByName("ABC", false), nullptr);
        EXPECT_EQ(localization.GetStringByName(nullptr, true), nullptr);

        char out[64];
        // The result is the number of characters without the terminator, 10 for "Chargement". No
        // tags are given here, so the table is null with a count of 0.
        EXPECT_EQ(localization.GetStringByName("~TIPS_Loading", nullptr, 0, out, 64, true), 10);
        EXPECT_STREQ(out, "Chargement");
        // Old text is put in first, so that the check below proves a missing key empties the
        // buffer and does not merely leave it alone.
        std::strcpy(out, "stale");
        EXPECT_EQ(localization.GetStringByName("MISSING", nullptr, 0, out, 64, true), 0);
        EXPECT_STREQ(out, "");
    });
}

TEST_F(LocalizationTest, SetLanguageReloadsOnlyWhenTheLanguageChangesOrIsForced) {
    WriteLocale(2, {{"abc", u"first German"}});
    WriteLocale(3, {{"abc", u"Spanish"}});
    RunOnDisc([this] {
        InstallCountingHooks();
        cLocalization localization;
        localization.SetLanguage(kBELocaleGerman, false);
        EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"first German");
        // The hook receives the game's number of the language as text, and German is 2.
        EXPECT_EQ(gHooks.languageChanges, std::vector<std::string>{"2"});
        EXPECT_EQ(gHooks.reallocations, 1);

        // The file on the disc changes; only a forced call reads it again.
        WriteLocale(2, {{"abc", u"second German"}});
        localization.SetLanguage(kBELocaleGerman, false);
        EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"first German");
        EXPECT_EQ(gHooks.languageChanges.size(), 1u);
        EXPECT_EQ(gHooks.reallocations, 1);
        // Forcing reloads even the current language. Both hooks run again, because strings that
        // the UI took earlier belong to the old file.
        localization.SetLanguage(kBELocaleGerman, true);
        EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"second German");
        EXPECT_EQ(gHooks.languageChanges, (std::vector<std::string>{"2", "2"}));
        EXPECT_EQ(gHooks.reallocations, 2);

        localization.SetLanguage(kBELocaleSpanish, false);
        EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"Spanish");
        EXPECT_EQ(gHooks.languageChanges.back(), "3");

        // Numbers outside the six languages are refused and change nothing.
        for (int refused : {7, 6, -1}) {
            // These calls are forced, so it is the range check that stops them and not the test
            // for an unchanged language. The loaded Spanish strings must survive.
            localization.SetLanguage(static_cast<eBELocale>(refused), true);
            EXPECT_EQ(localization.GetLanguage(), kBELocaleSpanish);
            EXPECT_EQ(Text(localization.GetStringByName("abc", false)), u"Spanish");
        }
        // The three are German, German forced and Spanish; the refused numbers added none.
        EXPECT_EQ(gHooks.languageChanges.size(), 3u);

        localization.PurgeAllFiles();
        EXPECT_EQ(localization.GetStringByName("abc", false), nullptr);
    });
}

TEST_F(LocalizationTest, AMissingOrMalformedFileGivesNoStrings) {
    WriteLocale(0, {{"abc", u"English"}});
    // WriteLocale makes folders for its own file, but this one is written by hand and cannot rely
    // on that.
    std::filesystem::create_directories(mFolder / "data/locale");
    // This is the Italian file of the disc. It exists and can be read but is no string table,
    // which differs from the Dutch case, where there is no file at all.
    std::ofstream(mFolder / "data/locale/feital.loc") << "not a string table";
    RunOnDisc([] {
        InstallCountingHooks();
        cLocalization localization;
        localization.SetLanguage(kBELocaleEnglish, false);
        // English must really be loaded first. The null results below then show that its strings
        // were dropped and not that nothing had ever been there.
        ASSERT_NE(localization.GetStringByName("abc", false), nullptr);
        localization.SetLanguage(kBELocaleDutch, false);  // no file on the disc
        EXPECT_EQ(localization.GetLanguage(), kBELocaleDutch);
        EXPECT_EQ(localization.GetStringByName("abc", false), nullptr);
        localization.SetLanguage(kBELocaleItalian, false);
        EXPECT_EQ(localization.GetStringByName("abc", false), nullptr);
        // The UI is still told, so it shows the keys of the new language.
        EXPECT_EQ(gHooks.reallocations, 3);
    });
}

// What the save layer gives the UI movie.
class DialogRecorder final : public iGameDataServices {
public:
    // French, a language that the dialog test loads no file for, so an answer that came from here
    // can be told apart from one of the service.
    int GetLanguage() override { return 1; }
    const char16_t* GetStringByName(const char*, bool) override { return nullptr; }
    void GetStringByName(const char*, const tSwitchableTags*, int, char* out, int outSize,
                         bool) override {
        // The buffer is emptied so that the caller gets a terminated string, but a size of 0
        // leaves no byte to write.
        if (outSize > 0) {
            out[0] = '\0';
        }
    }
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return nullptr; }
    void VexCallFunction(const char* path, int count, const char* const* arguments) override {
        // Other calls into the movie are ignored. The arguments are copied into strings, because
        // the pointers belong to the caller and the test looks at them after the call has
        // returned.
        if (std::string(path) == "_level0._root.gblMCOpenDialog") {
            dialog.assign(arguments, arguments + count);
        }
    }
    int PushInputState() override { return -1; }
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override {}
    void ActivateBEOptions() override {}
    void ClearLockedControllers() override {}

    std::vector<std::string> dialog;
};

// Follows one save message from the key to the movie's arguments in two languages, and checks
// which language the disc-error boxes choose before, during and after the life of the service. The
// recorder answers null for any string, so the dialog texts can have come from nowhere but the
// loaded files.
TEST_F(LocalizationTest, TheSaveDialogsAndDiscErrorBoxesUseTheLoadedLanguage) {
    // English uses keys of its own with "MC_NA_" for two of the three texts, while the German file
    // below has the plain "MC_" names. The wrong choice of key would find no string.
    WriteLocale(0, {{"MC_NA_NAND02", u"Free <BLOCK> blocks, please."},
                    {"MC_CONTINUE_WITHOUT_SAVING", u"Go on \u00e9"},
                    {"MC_NA_RETURN_WII_MENU", u"Back"}});
    WriteLocale(2, {{"MC_NAND02", u"Bitte <BLOCK> Bl\u00f6cke freigeben."},
                    {"MC_CONTINUE_WITHOUT_SAVING", u"Weiter"},
                    {"MC_RETURN_WII_MENU", u"Zur\u00fcck"}});
    // French is neither of the two languages loaded below, so a box in French means that the
    // console was asked.
    SetConsoleLanguageCode(cConsoleConfig::kLanguageFrench);
    RunOnDisc([] {
        DialogRecorder recorder;
        SetGameDataServices(&recorder);
        // Without the service the disc-error boxes follow the console.
        InstallLocalizationLinks();
        EXPECT_EQ(cNGCException::ChooseLanguageRow(), kExceptionRowFrench);
        EXPECT_EQ(GameDataServices().GetLanguage(), 1);  // the recorder's answer

        {
            cLocalization localization;
            localization.SetLanguage(kBELocaleEnglish, false);
            EXPECT_EQ(cNGCException::ChooseLanguageRow(), kExceptionRowEnglish);
            GameMemCardMessage message;
            // The number of blocks, which takes the place of <BLOCK> in the text.
            message.mMessageParam = 13;
            message.mMessageId = GameMemCardMessage::kInsufficientSpace;
            message.ShowMessageToUser();
            // The highest argument read below is number 6. This stops the test before it would
            // index past a shorter list.
            ASSERT_GE(recorder.dialog.size(), 7u);
            EXPECT_EQ(recorder.dialog[1], "Free 13 blocks, please.");
            EXPECT_EQ(recorder.dialog[5], "Go on \xC3\xA9");  // UTF-8 for the movie
            EXPECT_EQ(recorder.dialog[6], "Back");

            localization.SetLanguage(kBELocaleGerman, false);
            EXPECT_EQ(cNGCException::ChooseLanguageRow(), kExceptionRowGerman);
            message.mMessageParam = 13;
            message.mMessageId = GameMemCardMessage::kInsufficientSpace;
            message.ShowMessageToUser();
            ASSERT_GE(recorder.dialog.size(), 7u);
            // The literal is split on purpose. A hex escape takes in all hex digits that follow,
            // and "c" is one, so "\xB6cke" would be read as a single oversized value. "Zurück"
            // below needs the same split.
            EXPECT_EQ(recorder.dialog[1],
                      "Bitte 13 Bl\xC3\xB6"
                      "cke freigeben.");
            EXPECT_EQ(recorder.dialog[6],
                      "Zur\xC3\xBC"
                      "ck");
        }
        // The service is gone: back to the console's language.
        EXPECT_EQ(cNGCException::ChooseLanguageRow(), kExceptionRowFrench);
        // Comes after the service is gone. The recorder must still be the installed game data
        // service afterwards.
        RemoveLocalizationLinks();
        EXPECT_EQ(&GameDataServices(), &recorder);
        // The recorder is a local variable of this body, so the global pointer to it has to be
        // cleared before it goes out of scope.
        SetGameDataServices(nullptr);
    });
}

}  // namespace
}  // namespace localetest
