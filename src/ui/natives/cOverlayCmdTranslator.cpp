/*
 * Turns script calls from the overlay into requests on the running game, made through
 * FEGameLinks(), and into small script values read from the back-end records. Natives that leave
 * the overlay all go through Exit, which hands over one exit mode and answers undefined. Natives
 * that unpause, switch anti-aliasing or read the pause controller first check that a game is
 * running, and do nothing or answer undefined otherwise. The result natives take their player
 * count from PlayersWithResults, so the records are read only for contestants the current event
 * has.
 */
#include "ui/natives/cOverlayCmdTranslator.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/fe_game_links.h"
#include "ui/natives/game_natives_support.h"
#include "ui/vex/VexValueFactory.h"

using namespace gamenatives;

namespace {

constexpr const char* kNextSongKey = "TIP_CHOOSES_NEXT_SONG";

// The single place where an exit mode is handed over. The call only makes the request, so a native
// must store whatever the exit depends on before calling it.
VexValue* Exit(int32_t mode) {
    FEGameLinks().SetOverlayExitModeAndPurge(mode);
    return Undefined();
}

VexValue* EmptyObject() {
    return VexExtObject::CreateNewVexObject();
}

// The current event's contestants, at most the two players a song has.
int32_t PlayersWithResults() {
    // The clamp keeps the result natives inside the first two records: 3 contestants count as 2,
    // and a negative count as 0.
    return std::clamp(FEGameLinks().CurrentEventContestants(), 0, 2);
}

}  // namespace

cOverlayCmdTranslator::cOverlayCmdTranslator() : cVexBaseCmdTranslator("FEOverlay") {
    Zetl::Singleton<cOverlayCmdTranslator>::mSingleton = this;
}

cOverlayCmdTranslator::~cOverlayCmdTranslator() {
    // Only the translator still registered clears the pointer, so destroying an older one does not
    // unregister its successor.
    if (Zetl::Singleton<cOverlayCmdTranslator>::mSingleton == this) {
        Zetl::Singleton<cOverlayCmdTranslator>::mSingleton = nullptr;
    }
}

void cOverlayCmdTranslator::Initialize() {
    RegisterNative("playAgain", &sMethod_playAgain);
    RegisterNative("eventDescriptionDone", &sMethod_eventDescriptionDone);
    RegisterNative("skipTutorialSing", &sMethod_skipTutorialSing);
    RegisterNative("PauseExiting", &sMethod_PauseExiting);
    RegisterNative("ReturnToGame", &sMethod_ReturnToGame);
    RegisterNative("GoToLoading", &sMethod_GoToLoading);
    RegisterNative("RestartGame", &sMethod_RestartGame);
    RegisterNative("ExitGame", &sMethod_ExitGame);
    RegisterNative("ReplayChoreography", &sMethod_ReplayChoreography);
    RegisterNative("RestartChoreography", &sMethod_RestartChoreography);
    RegisterNative("GetPauseController", &sMethod_GetPauseController);
    RegisterNative("IsPauseMenu", &sMethod_IsPauseMenu);
    RegisterNative("getSingleResults", &sMethod_getSingleResults);
    RegisterNative("getVersusResults", &sMethod_getVersusResults);
    RegisterNative("getSingleTokens", &sMethod_getSingleTokens);
    RegisterNative("getMPTokens", &sMethod_getMPTokens);
    RegisterNative("isNewHighScore", &sMethod_isNewHighScore);
    RegisterNative("gotoFEScreen", &sMethod_gotoFEScreen);
    RegisterNative("getNextSongPlayerString", &sMethod_getNextSongPlayerString);
    RegisterNative("setAntiAliasing", &sMethod_setAntiAliasing);
    RegisterNative("setAllowPause", &sMethod_setAllowPause);
}

// Substitutes by hand instead of using the text as a printf format, so a stray conversion in a
// translation cannot read an argument that was never passed. For example, "%d of %d" with 2 gives
// "2 of %d". Null text gives an empty string.
std::u16string cOverlayCmdTranslator::FormatPlayerNumber(const char16_t* text, int32_t number) {
    std::u16string out;
    bool replaced = false;
    for (const char16_t* at = text; at != nullptr && *at != u'\0'; ++at) {
        // Looking one unit ahead stays inside the text: after a "%" in last place comes the
        // terminator, which matches neither letter, so the "%" is copied as it is.
        if (!replaced && at[0] == u'%' && (at[1] == u'd' || at[1] == u'i')) {
            // Sixteen chars hold the longest 32-bit number, "-2147483648", with its terminator.
            char digits[16];
            std::snprintf(digits, sizeof digits, "%d", static_cast<int>(number));
            for (const char* digit = digits; *digit != '\0'; ++digit) {
                // Digits and the minus sign are ASCII, so each char widens directly to one UTF-16
                // unit.
                out.push_back(static_cast<char16_t>(*digit));
            }
            replaced = true;
            // Moves onto the conversion letter; the loop's own step then passes it. Without this
            // the "d" would be copied after the number.
            ++at;
            continue;
        }
        out.push_back(*at);
    }
    return out;
}

VexValue* cOverlayCmdTranslator::sMethod_playAgain(VexValue*, int) {
    // The same mode as RestartGame: to the overlay the two natives are one request.
    return Exit(kExitRestart);
}

VexValue* cOverlayCmdTranslator::sMethod_RestartGame(VexValue*, int) {
    return Exit(kExitRestart);
}

VexValue* cOverlayCmdTranslator::sMethod_ExitGame(VexValue*, int) {
    return Exit(kExitGame);
}

VexValue* cOverlayCmdTranslator::sMethod_eventDescriptionDone(VexValue*, int) {
    return Exit(kExitReturnToGame);
}

VexValue* cOverlayCmdTranslator::sMethod_ReturnToGame(VexValue*, int) {
    return Exit(kExitReturnToGame);
}

VexValue* cOverlayCmdTranslator::sMethod_GoToLoading(VexValue*, int) {
    return Exit(kExitToLoading);
}

VexValue* cOverlayCmdTranslator::sMethod_skipTutorialSing(VexValue*, int) {
    return Exit(kExitSkipTutorialSing);
}

VexValue* cOverlayCmdTranslator::sMethod_gotoFEScreen(VexValue*, int) {
    // The target is stored before the exit is requested, so it is in place when the exit is
    // carried out. The exit mode is the one ExitGame uses.
    FEGameLinks().SetInitialScreenTarget(IntArgument(0));
    return Exit(kExitGame);
}

VexValue* cOverlayCmdTranslator::sMethod_PauseExiting(VexValue*, int) {
    // Registered in the front end too, where no game runs to unpause.
    const bool flag = BoolArgument(0);
    if (FEGameLinks().HasRunningGame()) {
        FEGameLinks().OnUnpauseFocus(flag);
    }
    return Undefined();
}

VexValue* cOverlayCmdTranslator::sMethod_setAntiAliasing(VexValue*, int) {
    const bool on = BoolArgument(0);
    // Without a running game the setting is dropped; nothing here keeps it for the next one.
    if (FEGameLinks().HasRunningGame()) {
        FEGameLinks().SwitchInGameAntiAliasing(on, true, false);
    }
    return Undefined();
}

VexValue* cOverlayCmdTranslator::sMethod_setAllowPause(VexValue*, int) {
    FEGameLinks().SetOverlayAllowPause(BoolArgument(0));
    return Undefined();
}

VexValue* cOverlayCmdTranslator::sMethod_ReplayChoreography(VexValue*, int) {
    // Only the choreography editor's event has a replay request.
    static_cast<void>(FEGameLinks().RequestChoreographyReplay());
    // The request's result is discarded, so the script gets undefined whether or not there was an
    // event to replay.
    return Undefined();
}

VexValue* cOverlayCmdTranslator::sMethod_RestartChoreography(VexValue*, int) {
    // The setup is given a local copy, which is stored back once the call has returned. The shared
    // flow is therefore not altered through the argument while the setup is still running.
    tChoreographyFlow flow = cFeBE::Data.choreographyFlow;
    FEModeManagers().SetupChoreographyEvent(flow);
    cFeBE::Data.choreographyFlow = flow;
    return Undefined();
}

VexValue* cOverlayCmdTranslator::sMethod_GetPauseController(VexValue*, int) {
    // Undefined tells the script that no game is running, which no controller number could do
    // unambiguously.
    if (!FEGameLinks().HasRunningGame()) {
        return Undefined();
    }
    return VexValueFactory::CreateInteger(FEGameLinks().GetPauseController());
}

VexValue* cOverlayCmdTranslator::sMethod_IsPauseMenu(VexValue*, int) {
    return VexValueFactory::CreateBoolean(cScreensBE::Data.pauseMenu);
}

VexValue* cOverlayCmdTranslator::sMethod_getNextSongPlayerString(VexValue*, int) {
    const int32_t player = IntArgument(0);
    const cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    const char16_t* text =
        localization != nullptr ? localization->GetStringByName(kNextSongKey, false) : nullptr;
    std::u16string message;
    if (text != nullptr) {
        message = FormatPlayerNumber(text, player);
    } else {
        // Without a localisation or a text for the key, the message is the key itself behind a
        // tilde, "~TIP_CHOOSES_NEXT_SONG", and the player number does not appear.
        message = u"~";
        for (const char* c = kNextSongKey; *c != '\0'; ++c) {
            message.push_back(static_cast<char16_t>(*c));
        }
    }
    VexValue* result = VexExtObject::CreateNewVexObject(1);
    AddReturnParam(result, "textMessage", message.c_str());
    return result;
}

// The results of the song just played, from the game records: every
// contestant of the current event has one, written when the song ended.
VexValue* cOverlayCmdTranslator::sMethod_getSingleResults(VexValue*, int) {
    // With no contestants, record 0 does not belong to the current event, so the script gets an
    // object without members instead.
    if (PlayersWithResults() < 1) {
        return EmptyObject();
    }
    return VexConvert::From_tEventResults(cGameBE::Data.results[0]);
}

VexValue* cOverlayCmdTranslator::sMethod_getVersusResults(VexValue*, int) {
    VexValue* result = EmptyObject();
    const int32_t players = PlayersWithResults();
    // The "results" member is present only when there are contestants, so a script has to allow
    // for its absence. One contestant gives an array of one entry.
    if (players > 0) {
        AddReturnParam(result, "results",
                       VexConvert::ArrayFrom_tEventResults(cGameBE::Data.results, players));
    }
    return result;
}

VexValue* cOverlayCmdTranslator::sMethod_getSingleTokens(VexValue*, int) {
    return EmptyObject();
}

VexValue* cOverlayCmdTranslator::sMethod_getMPTokens(VexValue*, int) {
    return EmptyObject();
}

VexValue* cOverlayCmdTranslator::sMethod_isNewHighScore(VexValue*, int) {
    return VexValueFactory::CreateBoolean(false);
}
