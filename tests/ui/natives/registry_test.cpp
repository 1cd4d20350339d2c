// The script objects' registry, the argument getters and result builders,
// and the extern variables.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/hash/HashName.h"
#include "gamedata/backend/FeBE.h"
#include "natives_fixture.h"
#include "ui/frontend/Singleton.h"
#include "ui/natives/cFlowCmdTranslator.h"
#include "ui/natives/cInputCmdTranslator.h"
#include "ui/natives/cLoadCmdTranslator.h"
#include "ui/natives/cUtilCmdTranslator.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

using nativestest::NativesRuntime;
using N = NativesRuntime;

// Builds a NativesRuntime in every test below and looks at the native side as a script would:
// which objects can be found by name, how a script value turns into a C++ argument, and how a C++
// result turns back into a member of a script object. The getters and result builders are static,
// so those tests pass values straight to them. The last two tests work on the extern variable
// table, whose state is static too. Building a fixture gives that table its starting records, so
// the fixture has to exist before a variable is read or written.
std::string TextOf(VexValue* value) {
    return N::Text(value);
}

// An object's index is checked as well as its name, so a change in registration order fails here
// even if lookup by name still works. The second half looks up the natives of eight of the objects
// by member name.
TEST(NativesRegistry, FifteenObjectsInOrderWithTheirNatives) {
    NativesRuntime natives;
    // The position in this list is the translator index: Util is 1, Flow is 5 and Cursor is 14.
    // The direct requests for index 1 and 5 further down rest on the same order.
    const char* const order[] = {
        "FECredits",        "Util",        "Input",   "Load",      "Game",       "Flow",
        "FEMemoryCard",     "Options",     "FEAudio", "FEOverlay", "FELanguage", "MovieCommand",
        "FEPersistentData", "FECharacter", "Cursor"};
    const cKVTCmdTranslatorMan& man = natives.variables->GetTranslatorMan();
    // The bound is the manager's constant while the list is sized by its own initializer, so the
    // two must grow together: a sixteenth translator needs a sixteenth name here.
    for (int32_t i = 0; i < cKVTCmdTranslatorMan::kNumTranslators; ++i) {
        SCOPED_TRACE(order[i]);
        cVexBaseCmdTranslator* translator = man.GetTranslator(i);
        // Stops the test on a null entry, because the next lines call through the pointer.
        ASSERT_NE(translator, nullptr);
        EXPECT_STREQ(translator->GetName(), order[i]);
        EXPECT_EQ(translator->GetTranslatorHash(), GetHashValue32(order[i]));
        // Compares pointers, not names: what scripts find under the name must be the very object
        // the manager holds.
        EXPECT_EQ(natives.Object(order[i]), translator) << "published under its name";
    }
    // One past the last index, 14, gives null.
    EXPECT_EQ(man.GetTranslator(15), nullptr);
    // The size recorded is that of the concrete class, not of the translator base through which
    // the pointer is held.
    EXPECT_EQ(man.GetTranslator(1)->GetRecordedAllocationSize(), sizeof(cUtilCmdTranslator));
    // The singleton pointer and entry 5 must be one object; a second instance would split the flow
    // state between C++ callers and scripts.
    EXPECT_EQ(Zetl::Singleton<cFlowCmdTranslator>::mSingleton, man.GetTranslator(5));

    // Spelling and case matter, since these are the member names looked up: "enableUnplugged" and
    // "playAgain" start with a small letter while their neighbours do not.
    const std::vector<std::pair<const char*, std::vector<const char*>>> tables = {
        {"Util",
         {"Assert", "GetLocale", "GetLocalCurrency", "GetLocalNumber", "GetLocalTime",
          "GetLocalTimeWithMilliseconds", "GetLocalTimeFromTicks",
          "GetLocalTimeFromTicksWithMilliseconds", "GetLocalTimeFromMilliseconds",
          "GetLocalTimeFromMillisecondsWithMilliseconds", "GetLocalTimeInMMSS",
          "SetHomeButtonEnabled", "IsHomeButtonPressed", "FormatVandelScore"}},
        {"Input",
         {"SetControllerEnable",
          "SetLockedController",
          "GetLockedController",
          "GetUnPluggedControllerID",
          "PushInputState",
          "PopInputState",
          "enableUnplugged",
          "GetWiiDPDPosition",
          "GetScreenSize",
          "GetWiiRoll",
          "GetWiiDistance",
          "SetControllerActiveCallback",
          "GetControllerActiveState",
          "IsMicrophonePlugged",
          "SetEnableWiiCursor",
          "GetCurrentDPDId",
          "VibrationStart",
          "VibrationStop",
          "EnableDPD",
          "IsSecondRemoteUnplugged",
          "IsPressedAB"}},
        {"Load",
         {"LoadScreen", "LegalScreenLoadComplete", "QueryLegalTimeout", "PressStartLoadComplete",
          "QueryPressStartTimeout", "QueryException", "SetTransitionInterrupt", "PreloadVexScreen",
          "DisableTrackAllocate", "MarkGarbageCollector"}},
        {"Flow", {"InitialScreen",    "RequiresBackground",  "ScreenChange",
                  "GetScreenBuffer",  "LogCurrentScreen",    "LogCurrentTransition",
                  "LogLoadStart",     "LogLoadFinished",     "LogScreenStateChanged",
                  "HudOutroFinished", "GetCurrentFlow",      "SetCurrentFlow",
                  "ClearFlow",        "GetMainFlow",         "SetMainFlow",
                  "GetAcademyFlow",   "SetAcademyFlow",      "GetPrepareFlow",
                  "SetPrepareFlow",   "GetChoreographyFlow", "SetChoreographyFlow",
                  "GetTrialFlow",     "SetTrialFlow",        "GetAuditionFlow",
                  "SetAuditionFlow"}},
        {"Game",
         {"Launch",
          "Resume",
          "SetGameMode",
          "GetGameMode",
          "SetWatchMode",
          "SetSong",
          "GetSong",
          "SetDifficultyLevel",
          "GetDifficultyLevel",
          "GetGameType",
          "GetLoadScreen",
          "LoadScreenStarted",
          "LoadScreenReady",
          "GotoDebugFe",
          "SetPlayerCharacter",
          "GetPlayersCharacter",
          "SetStage",
          "GetStage",
          "StartGame",
          "EnableDimming",
          "GetDemoStatus",
          "SetDemoStatus",
          "GetHeading",
          "GetGroovyFeedback",
          "ClearStarShow",
          "KillStarShow",
          "RestartStarShow",
          "GetStarShow",
          "SetStarShow",
          "GetAllowedGameTypes",
          "GetCPULevels",
          "GenerateStarShowEvents",
          "StartChallengeSequence",
          "GoToNextChallenge",
          "GoToNextEvent",
          "StartIntroCutScene",
          "StartOutroCutScene",
          "GetJudgeComments",
          "SetSongAndChoreography",
          "StarShowSaveData",
          "LaunchPractice",
          "SetPracticeData",
          "LaunchTutorial",
          "ContinueTutorial",
          "LaunchChoreographyEditor",
          "GetStages",
          "GetSabotageProbability",
          "ApplySabotageSettings",
          "PrepareTrial",
          "SetupTrialDanceEvent",
          "SetupTrialKaraokeEvent",
          "GetVuvudLoadingTipID"}},
        {"FEAudio",
         {"LoadMeandroSong",
          "CallMeandroEvent",
          "UnloadMeandroSong",
          "SetIsFEBeatDriven",
          "PlaySong",
          "StopSong",
          "PauseSong",
          "ResumeSong",
          "IsSongPlaying",
          "IsMusicPreviewPlaying",
          "FadeMusicOut",
          "PlaySingleSound",
          "StartPersistentSound",
          "StopPersistentSound",
          "SetPersistentSoundParameters",
          "PlayVoiceover",
          "IsVoiceoverPlaying",
          "EnableMic",
          "StartMusicPreview",
          "FadeMusicForPreview",
          "UnfadeMusicForPreview",
          "StopMusicPreview",
          "SongHasAlt",
          "GetSongTime",
          "StartVandlish",
          "StopVandlish",
          "IsVandlishFinished"}},
        {"FEOverlay",
         {"playAgain",
          "eventDescriptionDone",
          "skipTutorialSing",
          "PauseExiting",
          "ReturnToGame",
          "GoToLoading",
          "RestartGame",
          "ExitGame",
          "ReplayChoreography",
          "RestartChoreography",
          "GetPauseController",
          "IsPauseMenu",
          "getSingleResults",
          "getVersusResults",
          "getSingleTokens",
          "getMPTokens",
          "isNewHighScore",
          "gotoFEScreen",
          "getNextSongPlayerString",
          "setAntiAliasing",
          "setAllowPause"}},
        {"Cursor", {"Update", "SetInTitleScreen"}},
    };
    // One count per table in the same order as above, so Flow's 25 stands before Game's 52. A name
    // added to or dropped from a table must be matched by a change here.
    const size_t counts[] = {14, 21, 10, 25, 52, 27, 21, 2};
    for (size_t t = 0; t < tables.size(); ++t) {
        const auto& [object, names] = tables[t];
        EXPECT_EQ(names.size(), counts[t]) << object;
        VexValue* self = natives.Object(object);
        for (const char* name : names) {
            const JXStringC key(name);
            VexValue* member = self->objectMemberLookup(self, &key);
            // The null test comes first so that a missing native is reported by object and name
            // instead of being dereferenced, and the loop then goes on to the rest.
            EXPECT_TRUE(member != nullptr && member->isNativeFunction()) << object << "." << name;
        }
    }
    // The objects whose natives are built elsewhere have no members yet.
    const JXStringC key("GetCredits");
    VexValue* credits = natives.Object("FECredits");
    EXPECT_EQ(credits->objectMemberLookup(credits, &key), nullptr);
}

// With a null member name a getter reads the value it is handed; with a name it reads that member
// of the object. Both forms are covered, the second by the "count" object at the end.
TEST(NativesArguments, GettersFollowTheScriptRules) {
    NativesRuntime natives;
    struct Case {
        VexValue* value;
        int32_t asInt;
        float asFloat;
        bool asBool;
        const char* asText;
    };
    // Numbers are cut toward zero: 2.7 gives 2 and -2.7 gives -2, not -3. Text is not parsed, so
    // "5" is 0 as a number yet true as a bool because it is not empty. A bool gives 0 as a number
    // even when true, and a null value reads as 0, false and empty text.
    const Case cases[] = {
        {N::F(2.7f), 2, 2.7f, true, nullptr}, {N::F(-2.7f), -2, -2.7f, true, nullptr},
        {N::S("5"), 0, 0.0f, true, "5"},      {N::I(7), 7, 7.0f, true, "7"},
        {N::B(true), 0, 0.0f, true, "true"},  {N::S(""), 0, 0.0f, false, ""},
        {nullptr, 0, 0.0f, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asInt);
        EXPECT_EQ(cVexBaseCmdTranslator::GetVexInt(c.value, nullptr), c.asInt);
        EXPECT_FLOAT_EQ(cVexBaseCmdTranslator::GetVexFloat(c.value, nullptr), c.asFloat);
        EXPECT_EQ(cVexBaseCmdTranslator::GetVexBool(c.value, nullptr), c.asBool);
        // The two fractional rows carry a null text, which leaves their text form unchecked.
        if (c.asText != nullptr) {
            EXPECT_EQ(TextOf(c.value), c.asText);
        }
    }
    VexValue* object = natives.Keep(N::Obj({{"count", N::F(3.9f)}}));
    // The member goes through the same cut as a bare value, 3.9 to 3, and a member that does not
    // exist reads as 0.
    EXPECT_EQ(N::Int(object, "count"), 3);
    EXPECT_EQ(N::Int(object, "missing"), 0);
}

TEST(NativesArguments, ArraysReadUpToTheCapacityAndTheLength) {
    NativesRuntime natives;
    // 25 elements against a capacity of 20 make the capacity the limit. The output has 22 places,
    // so two lie beyond what the call may write.
    std::vector<int32_t> values(25);
    for (int32_t i = 0; i < 25; ++i) {
        values[size_t(i)] = 100 + i;
    }
    VexValue* array = natives.Keep(N::IntArray(values));
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArraySize(array, nullptr), 25);
    int32_t out[22];
    // The values run from 100 to 124, so a -5 left in the output can only be an untouched place.
    std::fill(std::begin(out), std::end(out), -5);
    // The return value is the number of elements copied, the smaller of length and capacity: 20
    // here, although the array's size is 25.
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArray(out, 20, array, nullptr), 20);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[19], 119);
    EXPECT_EQ(out[20], -5) << "nothing past the capacity";

    VexValue* holder = natives.Keep(N::Obj({{"list", N::IntArray({4, 5})}}));
    // Filled again because the first read left 102 in place 2, which would hide whether the
    // two-element read stopped in time.
    std::fill(std::begin(out), std::end(out), -5);
    // Now the length is the limit: two elements copied out of a possible 20, and place 2 keeps its
    // mark.
    EXPECT_EQ(cVexBaseCmdTranslator::GetVexArray(out, 20, holder, "list"), 2);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], -5);
}

TEST(NativesResults, ReturnParamsKeepTheLastValueAndConvertUtf16) {
    NativesRuntime natives;
    VexValue* object = natives.Keep(VexExtObject::CreateNewVexObject(4));
    cVexBaseCmdTranslator::AddReturnParam(object, "x", int32_t{1});
    // Adding a name a second time replaces its value, so a native may set a default first and
    // overwrite it later.
    cVexBaseCmdTranslator::AddReturnParam(object, "x", int32_t{2});
    EXPECT_EQ(N::Int(object, "x"), 2);

    cVexBaseCmdTranslator::AddReturnParam(object, "text", u"caf\u00e9 \u20ac");
    // The accented letter becomes two bytes, c3 a9, and the euro sign three, e2 82 ac.
    EXPECT_EQ(N::Text(object, "text"), "caf\xc3\xa9 \xe2\x82\xac");
    // The cast gives the null the type of a UTF-16 text. Such a null still creates the member,
    // with empty text; Has is asked separately because empty text alone would not prove that.
    cVexBaseCmdTranslator::AddReturnParam(object, "none", static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(N::Has(object, "none"));
    EXPECT_EQ(N::Text(object, "none"), "");

    // A text longer than a kilobyte of UTF-8 comes through whole.
    const std::u16string euros(600, u'\u20ac');
    cVexBaseCmdTranslator::AddReturnParam(object, "long", euros.c_str());
    // 600 euro signs at three bytes each make 1800 bytes.
    EXPECT_EQ(N::Text(object, "long").size(), 1800u);
}

TEST(ExternVariables, RegisteredTableReadsAndWrites) {
    struct Case {
        bool overlay;
        bool demo;
    };
    // The second pass builds a new fixture on the same static table, so the count of 15 also shows
    // that records do not pile up from one fixture to the next.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.overlay);
        // Set ahead of the fixture so that the table is built with the flag already in place.
        cFeBE::Data.demo = c.demo;
        NativesRuntime natives(c.overlay);
        EXPECT_EQ(cVexVariableIntegration::mNumExtern, 15);
        auto read = [&](const char* name) {
            return TextOf(natives.Keep(cVexVariableIntegration::GetExternVariable(name)));
        };
        EXPECT_EQ(read("Overlay"), c.overlay ? "1" : "0");
        EXPECT_EQ(read("Demo"), c.demo ? "1" : "0");
        // CampJX follows the same demo flag as Demo. The values are held as text, so flags read
        // "0" or "1" and the controller count reads "2".
        EXPECT_EQ(read("CampJX"), c.demo ? "1" : "0");
        EXPECT_EQ(read("Platform"), "NGC");
        EXPECT_EQ(read("NumController"), "2");
        EXPECT_EQ(read("PressStartHold"), "1");

        cVexVariableIntegration::SetExternVariable("Overlay", "written");
        EXPECT_EQ(read("Overlay"), "written");
        // Writing to an unknown name is refused and does not create it. Reading one gives the text
        // "deadbeef", and the repeated read shows that a miss leaves nothing behind.
        EXPECT_FALSE(cVexVariableIntegration::SetExternal("NoSuchName", "1"));
        EXPECT_EQ(read("NoSuchName"), "deadbeef");
        EXPECT_EQ(read("NoSuchName"), "deadbeef");
        EXPECT_EQ(TextOf(natives.Keep(cVexVariableIntegration::LoadVariables("x.txt"))), "");

        // The runtime reaches the table through its host slots.
        VexUserFunctions table;
        cVexVariableIntegration::ApplyVariableCallbacks(&table);
        // Both slots must be filled before they are called; the write and the read back then go
        // through the slots alone.
        ASSERT_NE(table.GetExternVariable, nullptr);
        ASSERT_NE(table.SetExternVariable, nullptr);
        table.SetExternVariable("draggingControllerId", "1");
        EXPECT_EQ(TextOf(natives.Keep(table.GetExternVariable("draggingControllerId"))), "1");
    }
    cFeBE::Data.demo = false;
}

TEST(ExternVariables, LongValuesAreCutAndTheTableHasSixteenRecords) {
    NativesRuntime natives;
    const std::string hundred(100, 'a');
    EXPECT_TRUE(cVexVariableIntegration::SetExternal("Debug", hundred.c_str()));
    VexValue* value = natives.Keep(cVexVariableIntegration::GetExternVariable("Debug"));
    // A record keeps at most 31 bytes of text, so 100 letters come back as 31, and SetExternal
    // still reports success.
    EXPECT_EQ(TextOf(value), std::string(31, 'a'));
    // 30 bytes and a two-byte character: the character does not fit.
    const std::string accented = std::string(30, 'b') + "\xc3\xa9";
    cVexVariableIntegration::SetExternal("Debug", accented.c_str());
    value = natives.Keep(cVexVariableIntegration::GetExternVariable("Debug"));
    // 30 bytes plus 2 would make 32, one over the limit of 31. The whole character is dropped,
    // since keeping its first byte would leave broken UTF-8.
    EXPECT_EQ(TextOf(value), std::string(30, 'b'));

    // The fixture has registered 15, so this one fills the sixteenth and last record. The next
    // registration returns false, and its name then reads like any unknown one.
    EXPECT_TRUE(cVexVariableIntegration::RegisterExternVariable("Sixteenth", "16"));
    EXPECT_FALSE(cVexVariableIntegration::RegisterExternVariable("Seventeenth", "17"));
    EXPECT_EQ(TextOf(natives.Keep(cVexVariableIntegration::GetExternVariable("Sixteenth"))), "16");
    EXPECT_EQ(TextOf(natives.Keep(cVexVariableIntegration::GetExternVariable("Seventeenth"))),
              "deadbeef");
}

}  // namespace
