/*
 * Routes language and string requests from lower layers to the localisation singleton. One object
 * answers the shell; the other sits at the head of the game-data service chain and falls back to
 * mNext while no singleton exists. Both are static objects, so the pointers handed out at install
 * stay valid while the program runs.
 */
#include "ui/frontend/localization_links.h"

#include "core/shell/shell_links.h"
#include "gamedata/backend/GameDataServices.h"
#include "ui/frontend/Localization.h"

namespace {

cLocalization* Service() {
    return Zetl::Singleton<cLocalization>::mSingleton;
}

class cLocalizationShellLink final : public shell::ILocalizationLink {
public:
    bool GetLanguage(int32_t* language) override {
        cLocalization* localization = Service();
        // On false the output is left unwritten, so the caller has to check the result before it
        // reads the language.
        if (localization == nullptr || language == nullptr) {
            return false;
        }
        *language = localization->GetLanguage();
        return true;
    }
};

// Answers the localisation calls and hands everything else to the services
// that were installed before.
class cLocalizationGameData final : public cChainedGameDataServices {
public:
    int GetLanguage() override {
        cLocalization* localization = Service();
        return localization != nullptr ? localization->GetLanguage() : mNext->GetLanguage();
    }
    const char16_t* GetStringByName(const char* key, bool skipTilde) override {
        cLocalization* localization = Service();
        return localization != nullptr ? localization->GetStringByName(key, skipTilde)
                                       : mNext->GetStringByName(key, skipTilde);
    }
    void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                         int outSize, bool skipTilde) override {
        if (cLocalization* localization = Service()) {
            localization->GetStringByName(key, tags, tagCount, out, outSize, skipTilde);
        } else {
            mNext->GetStringByName(key, tags, tagCount, out, outSize, skipTilde);
        }
    }
};

cLocalizationShellLink gShellLink;
cLocalizationGameData gGameData;
bool gInstalled = false;

}  // namespace

void InstallLocalizationLinks() {
    shell::Links links{};
    links.localization = &gShellLink;
    shell::SetLinks(links);
    // The shell link is set again on every call, but the chain is extended once. A second pass
    // would store gGameData as its own mNext, and a call without a singleton would then recurse
    // without end.
    if (!gInstalled) {
        // mNext has to be read before gGameData is installed, while GameDataServices() still
        // returns the previous object.
        gGameData.mNext = &GameDataServices();
        SetGameDataServices(&gGameData);
        gInstalled = true;
    }
}

void RemoveLocalizationLinks() {
    if (gInstalled) {
        // The quiet stand-in comes back when nothing was installed before.
        SetGameDataServices(gGameData.mNext);
        // Clearing the flag lets a later install pick up whichever services are current by then.
        gInstalled = false;
    }
}
