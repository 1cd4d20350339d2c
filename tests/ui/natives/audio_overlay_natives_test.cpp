// The "FEAudio" and "FEOverlay" natives over recording stand-ins of the
// audio root and the game flow; the interface sounds go through the real
// registry with a sound module of the test's own.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/registry/Orvik.h"
#include "core/registry/OrvikTestAccess.h"
#include "csi_writer.h"
#include "game_links_fixture.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "host_allocator.h"
#include "natives_fixture.h"
#include "shell/cUnplug.h"
#include "support/machine.h"
#include "ui/natives/cAudioCmdTranslator.h"
#include "ui/natives/cOverlayCmdTranslator.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

namespace {

using nativestest::IsUndefined;
using nativestest::NativesRuntime;
using nativestest::RecordingAudioLinks;
using nativestest::RecordingGameLinks;
using nativestest::RecordingLinks;
using nativestest::RecordingManagers;
using N = NativesRuntime;
using Log = std::vector<std::string>;

TEST(AudioNatives, MusicAndSongPlayerCalls) {
    RecordingAudioLinks audio;
    NativesRuntime natives;
    natives.Call("FEAudio", "FadeMusicForPreview");
    natives.Call("FEAudio", "StartMusicPreview", {N::I(30)});
    audio.songPlaying = true;
    EXPECT_FALSE(N::Bool(natives.Call("FEAudio", "IsMusicPreviewPlaying"), nullptr))
        << "false even while a preview plays";
    natives.Call("FEAudio", "StopMusicPreview");
    natives.Call("FEAudio", "UnfadeMusicForPreview");
    natives.Call("FEAudio", "FadeMusicOut");
    // The two FadeMusicOut calls differ only in songPlaying, yet the log below holds a single
    // "song:goto-end": with no song playing the native has nothing to send to its end and stays
    // silent.
    audio.songPlaying = false;
    natives.Call("FEAudio", "FadeMusicOut");
    EXPECT_EQ(audio.log, (Log{"music:fe-pause", "fade:1", "preview:30", "preview:end", "fade:0",
                              "music:fe-resume", "song:goto-end"}));

    struct Time {
        float seconds;
        int32_t milliseconds;
    };
    // The native turns seconds into whole milliseconds and drops the rest: 1.2345 s is 1234.5 ms
    // and comes back as 1234.
    for (const Time t : {Time{1.2345f, 1234}, Time{0.0f, 0}, Time{2.0f, 2000}}) {
        audio.songTime = t.seconds;
        EXPECT_EQ(N::Int(natives.Call("FEAudio", "GetSongTime"), nullptr), t.milliseconds);
    }

    // Only -1 stands for "no alternative track". The -2 case must still answer true, which rules
    // out a plain test for negative numbers.
    for (const int32_t track : {-1, 0, 5, -2}) {
        audio.altTrack = track;
        EXPECT_EQ(N::Bool(natives.Call("FEAudio", "SongHasAlt", {N::I(30)}), nullptr), track != -1)
            << track;
    }
}

TEST(AudioNatives, SongFoldersMustBeOnePathSegment) {
    RecordingAudioLinks audio;
    NativesRuntime natives;
    // Each name is empty, a dot name, or holds a slash, backslash or colon, so it is no plain
    // folder name. The log is checked once after the loop, since a single accepted name would
    // already leave a "music:load" entry in it.
    for (const char* name : {"../x", "", "/", "\\\\", "..", ".", "a/b", "c:", "menu\\x"}) {
        natives.Call("FEAudio", "LoadMeandroSong", {N::S(name)});
    }
    EXPECT_TRUE(audio.log.empty());
    natives.Call("FEAudio", "LoadMeandroSong", {N::S("FE_Music")});
    EXPECT_EQ(audio.log, (Log{"music:load:FE_Music:sync"}));
}

TEST(AudioNatives, VoiceOverMicrophoneAndSpeech) {
    RecordingAudioLinks audio;
    // Set before the runtime is built, because building it registers the natives and that is the
    // step expected to clear this static flag. Set afterwards, it would still be true at the first
    // query.
    cAudioCmdTranslator::smVoiceoverPlaying = true;
    NativesRuntime natives;
    EXPECT_FALSE(N::Bool(natives.Call("FEAudio", "IsVoiceoverPlaying"), nullptr))
        << "registration clears the flag";
    natives.Call("FEAudio", "PlayVoiceover", {N::I(3)});
    EXPECT_TRUE(N::Bool(natives.Call("FEAudio", "IsVoiceoverPlaying"), nullptr));
    natives.Call("FEAudio", "EnableMic", {N::B(true)});
    natives.Call("FEAudio", "EnableMic", {N::B(false)});
    natives.Call("FEAudio", "StartVandlish", {N::S("Hello")});
    EXPECT_EQ(audio.speech, u"Hello");
    // EnableMic reaches the audio links inverted, as a mute switch: true gives "mic:mute:0" and
    // false gives "mic:mute:1". PlayVoiceover only shows in the flag read above and leaves no
    // entry here.
    EXPECT_EQ(audio.log, (Log{"mic:mute:0", "mic:mute:1", "speech:2:4"}));
}

TEST(AudioNativesOnMachine, BeatsReachTheBackgroundOnlyWhenDrivenAndNoLockedRemoteIsGone) {
    EXPECT_EQ(support::RunOnMachine([] {
                  RecordingLinks host;
                  NativesRuntime natives;
                  cUnplug unplug;
                  cUnplug::SetMonitor(&unplug);

                  cAudioCmdTranslator::triggerFEBeat();
                  EXPECT_TRUE(host.calls.empty()) << "not beat-driven";
                  natives.Call("FEAudio", "SetIsFEBeatDriven", {N::B(true)});
                  cAudioCmdTranslator::triggerFEBeat();
                  EXPECT_EQ(host.calls, (Log{"QOXScreenBg.triggerOnBeat"}));

                  // A locked remote that is not there holds the beats back.
                  unplug.setLockedController(0, 0);
                  unplug.checkRemoteUnplugged();
                  // The state is asserted first, so that the unchanged call count below can be put
                  // down to the missing remote and to nothing else.
                  ASSERT_TRUE(unplug.isRemoteUnplugged());
                  cAudioCmdTranslator::triggerFEBeat();
                  EXPECT_EQ(host.calls.size(), 1u);

                  // With the lock gone, only the cleared beat-driven flag can hold the next beat
                  // back. The count stays at 1, the single beat delivered earlier.
                  unplug.clearLockedControllers();
                  natives.Call("FEAudio", "SetIsFEBeatDriven", {N::B(false)});
                  cAudioCmdTranslator::triggerFEBeat();
                  EXPECT_EQ(host.calls.size(), 1u);
                  // The monitor points at the local unplug, so it is taken away before that object
                  // is destroyed.
                  cUnplug::SetMonitor(nullptr);
              }),
              0);
}

// A sound module of the interface sound classes: it logs each new instance
// with its member data, every later member data, and each release.
struct SoundModule {
    // The record kept for one registry instance. The registry is given the addresses of memberData
    // and destructor, and both carry this record as their user pointer, so it must not move or die
    // while they are subscribed.
    struct Instance {
        SoundModule* module = nullptr;
        Orvik::Class* instance = nullptr;
        Orvik::FunctionClient memberData;
        Orvik::ClassDestructorClient destructor;
        // Length of the member data in 32-bit words: 2 for the single class, 3 for the persistent
        // one. The callback receives a bare block with no size, so a wrong number here would read
        // too little or run past its end.
        int words = 0;
    };

    // Writes the block as "data" followed by its words. With words at 2 and a block of 200 and 0,
    // the entry is "data:200:0".
    static void OnMemberData(void* block, void* user) {
        auto* self = static_cast<Instance*>(user);
        const auto* words = static_cast<const int32_t*>(block);
        std::string entry = "data";
        for (int i = 0; i < self->words; ++i) {
            entry += ":" + std::to_string(words[i]);
        }
        self->module->log.push_back(entry);
    }

    // Logs the release and takes both clients off the instance that is going away. The record
    // itself stays in instances until the module ends, so self is still valid throughout this
    // callback.
    static void OnRelease(Orvik::Class* instance, void* user) {
        auto* self = static_cast<Instance*>(user);
        self->module->log.emplace_back("release");
        instance->UnsubscribeMemberDataFast(&self->memberData);
        instance->UnsubscribeDestructorFast(&self->destructor);
    }

    // Shared by both classes; user is a pair of the module and the word count. The count also
    // tells the classes apart: 2 logs "new single" and any other value "new persistent".
    static void OnConstruct(Orvik::Class* instance, void*, void* user) {
        auto* client = static_cast<std::pair<SoundModule*, int>*>(user);
        SoundModule& module = *client->first;
        // Held by pointer so that the record keeps its address when the vector grows; storing it
        // by value would leave the registry with dangling clients after a reallocation.
        module.instances.emplace_back(std::make_unique<Instance>());
        Instance& made = *module.instances.back();
        made.module = &module;
        made.instance = instance;
        made.words = client->second;
        module.log.emplace_back(client->second == 2 ? "new single" : "new persistent");
        made.memberData.callback = &OnMemberData;
        made.memberData.user = &made;
        // Subscribing while the instance is still being constructed lets the module catch its very
        // first member data, which is why each "new" entry in the log can be followed directly by
        // "data".
        instance->SubscribeMemberDataFast(&made.memberData);
        made.destructor.callback = &OnRelease;
        made.destructor.user = &made;
        instance->SubscribeDestructorFast(&made.destructor);
    }

    std::vector<std::string> log;
    std::vector<std::unique_ptr<Instance>> instances;
};

TEST(AudioNativesOnMachine, InterfaceSoundsByNameThroughTheRegistry) {
    EXPECT_EQ(
        support::RunOnMachine([] {
            hostsupport::HostAllocator allocator;
            // The registry is process-wide, so it is emptied of earlier state first. The allocator
            // then goes in ahead of Init, so that the allocations counted later pass through it.
            Orvik::System::ResetForTests();
            ASSERT_EQ(Orvik::System::SetAllocator(&allocator), Orvik::kResultOk);
            ASSERT_EQ(Orvik::System::Init(), Orvik::kResultOk);
            // The names and numbers given here are repeated in the two handles below. They have to
            // agree, or Set cannot find the classes and the constructor clients never see an
            // instance.
            const std::vector<uint8_t> schema =
                csiwriter::WriteCsi(0x1D11, {}, {{"fe_single", 10}, {"fe_persistent", 11}}, {});
            ASSERT_EQ(Orvik::System::Subscribe(schema.data(), uint32_t(schema.size())),
                      Orvik::kResultOk);
            SoundModule module;
            std::pair<SoundModule*, int> singleUser{&module, 2};
            std::pair<SoundModule*, int> persistentUser{&module, 3};
            Orvik::ClassConstructorClient singleClient;
            singleClient.callback = &SoundModule::OnConstruct;
            singleClient.user = &singleUser;
            Orvik::ClassConstructorClient persistentClient;
            persistentClient.callback = &SoundModule::OnConstruct;
            persistentClient.user = &persistentUser;
            Orvik::ClassHandle single;
            Orvik::ClassHandle persistent;
            ASSERT_EQ(single.Set({"fe_single", 0x1D11, 10}), Orvik::kResultOk);
            ASSERT_EQ(persistent.Set({"fe_persistent", 0x1D11, 11}), Orvik::kResultOk);
            Orvik::Class::SubscribeConstructorFast(single, &singleClient);
            Orvik::Class::SubscribeConstructorFast(persistent, &persistentClient);
            // Counted once the schema, handles and clients are in place, so a later difference can
            // come only from the sounds and natives of the block that follows.
            const int liveBefore = allocator.Live();

            {
                RecordingAudioLinks audio;
                // "Select" is listed twice to show which entry wins. The first holds 250, which is
                // clamped to 200; if the second were taken, the log would show 7 instead. "Back"
                // at -4 covers the lower limit and becomes 0.
                audio.single = {{"Select", 250}, {"Back", -4}, {"Select", 7}};
                audio.persistent = {{"Hum", 300}, {"Buzz", 40}};
                NativesRuntime natives;

                natives.Call("FEAudio", "PlaySingleSound", {N::S("Select")});
                natives.Call("FEAudio", "PlaySingleSound", {N::S("Back")});
                // Lower case on purpose: it matches neither "Select" entry, so this call adds
                // nothing and the log ends after two instances.
                natives.Call("FEAudio", "PlaySingleSound", {N::S("select")});
                EXPECT_EQ(module.log, (Log{"new single", "data:200:0", "release", "new single",
                                           "data:0:0", "release"}))
                    << "values clamped to 0..200, the first exact match, and the instance "
                       "released at once";

                module.log.clear();
                natives.Call("FEAudio", "SetPersistentSoundParameters",
                             {N::S("Hum"), N::I(5), N::I(5)});
                EXPECT_TRUE(module.log.empty()) << "a silent sound takes no parameters";
                natives.Call("FEAudio", "StartPersistentSound", {N::S("Hum")});
                natives.Call("FEAudio", "StartPersistentSound", {N::S("Hum")});
                EXPECT_EQ(module.log, (Log{"new persistent", "data:200:0:0"})) << "one instance";
                // The three calls cover both limits and a value in range. 70000 and 2000 are cut
                // to 65535 and 1000, -3 and -1 are raised to 0, and 12 and 999 pass unchanged. The
                // leading 200 is Hum's own 300 after clamping and is sent again each time.
                natives.Call("FEAudio", "SetPersistentSoundParameters",
                             {N::S("Hum"), N::I(70000), N::I(2000)});
                natives.Call("FEAudio", "SetPersistentSoundParameters",
                             {N::S("Hum"), N::I(-3), N::I(-1)});
                natives.Call("FEAudio", "SetPersistentSoundParameters",
                             {N::S("Hum"), N::I(12), N::I(999)});
                natives.Call("FEAudio", "StopPersistentSound", {N::S("Hum")});
                // Stopping a sound that is already silent is harmless: the log below still holds
                // one "release".
                natives.Call("FEAudio", "StopPersistentSound", {N::S("Hum")});
                EXPECT_EQ(module.log, (Log{"new persistent", "data:200:0:0", "data:200:65535:1000",
                                           "data:200:0:0", "data:200:12:999", "release"}));
                // Stopping also clears the handle in the sound's entry, so nothing there still
                // refers to the released instance.
                EXPECT_EQ(audio.persistent[0].handle, nullptr);
                natives.Call("FEAudio", "StartPersistentSound", {N::S("Buzz")});
                natives.Call("FEAudio", "StopPersistentSound", {N::S("Buzz")});
                EXPECT_EQ(module.log.back(), "release");
            }
            // Compared after the inner block has ended, when the natives and the audio links are
            // already destroyed.
            EXPECT_EQ(allocator.Live(), liveBefore) << "every instance and block given back";
            // The registry was given the addresses of the local allocator and constructor clients,
            // so it is reset while they still exist.
            Orvik::System::ResetForTests();
        }),
        0);
}

// ---------------------------------------------------------------------------
// Overlay

TEST(OverlayNatives, ExitModesAndTheLastOneInAFrameWins) {
    RecordingGameLinks game;
    game.runningGame = true;
    NativesRuntime natives;
    struct Case {
        const char* native;
        int32_t mode;
    };
    // Several natives share a mode: playAgain and RestartGame both ask for 4, eventDescriptionDone
    // and ReturnToGame both for 3.
    const Case cases[] = {
        {"playAgain", 4},        {"RestartGame", 4},          {"ExitGame", 5},
        {"GoToLoading", 8},      {"eventDescriptionDone", 3}, {"ReturnToGame", 3},
        {"skipTutorialSing", 7},
    };
    for (const Case& c : cases) {
        game.exitModes.clear();
        EXPECT_TRUE(IsUndefined(natives.Call("FEOverlay", c.native)));
        EXPECT_EQ(game.exitModes, (std::vector<int32_t>{c.mode})) << c.native;
    }

    game.exitModes.clear();
    natives.Call("FEOverlay", "gotoFEScreen", {N::I(12)});
    natives.Call("FEOverlay", "playAgain");
    // Both requests are recorded in call order: gotoFEScreen asks for 5, the same mode as
    // ExitGame, and playAgain then asks for 4.
    EXPECT_EQ(game.exitModes, (std::vector<int32_t>{5, 4}));
    EXPECT_EQ(game.log, (Log{"mission:screen:12"})) << "the screen target was set first";
}

TEST(OverlayNatives, GameNativesDoNothingWithoutARunningGame) {
    RecordingGameLinks game;
    NativesRuntime natives;
    natives.Call("FEOverlay", "PauseExiting", {N::B(true)});
    natives.Call("FEOverlay", "setAntiAliasing", {N::B(true)});
    natives.Call("Game", "Resume");
    // Without a game the answer is undefined rather than a number, so a script can tell "no
    // controller" from controller 0.
    EXPECT_TRUE(IsUndefined(natives.Call("FEOverlay", "GetPauseController")));
    natives.Call("FEOverlay", "ReplayChoreography");
    EXPECT_TRUE(game.log.empty());
    EXPECT_FALSE(game.replayRequested);

    // The same calls are repeated with a game running, which shows that the silence above came
    // from the missing game. GetPauseController only reads, so four calls leave three log entries.
    game.runningGame = true;
    game.pauseController = 1;
    natives.Call("FEOverlay", "PauseExiting", {N::B(true)});
    natives.Call("FEOverlay", "setAntiAliasing", {N::B(true)});
    natives.Call("Game", "Resume");
    EXPECT_EQ(N::Int(natives.Call("FEOverlay", "GetPauseController"), nullptr), 1);
    EXPECT_EQ(game.log, (Log{"game:unpause-focus:1", "game:aa:110", "overlay:resume"}));

    // Only the choreography editor's event takes a replay request.
    game.hasEvent = true;
    // Having an event is not enough: type 1 leaves replayRequested false, and the same call with
    // type 65 sets it.
    game.eventType = 1;
    natives.Call("FEOverlay", "ReplayChoreography");
    EXPECT_FALSE(game.replayRequested);
    game.eventType = 65;
    natives.Call("FEOverlay", "ReplayChoreography");
    EXPECT_TRUE(game.replayRequested);

    natives.Call("FEOverlay", "setAllowPause", {N::B(false)});
    EXPECT_FALSE(game.allowPause);
}

TEST(OverlayNatives, ResultQueriesAndPauseMenuFlag) {
    RecordingGameLinks game;
    NativesRuntime natives;
    // Without an event there is no song just played: empty objects.
    for (const char* native :
         {"getSingleResults", "getVersusResults", "getSingleTokens", "getMPTokens"}) {
        VexValue* result = natives.Call("FEOverlay", native);
        ASSERT_NE(result, nullptr);
        EXPECT_FALSE(result->isUndefined()) << native;
        EXPECT_FALSE(N::Has(result, "percent")) << native;
        EXPECT_FALSE(N::Has(result, "results")) << native;
    }
    EXPECT_FALSE(N::Bool(natives.Call("FEOverlay", "isNewHighScore"), nullptr));

    // The song's results, one record per contestant of the current event.
    const cGameBE::tData held = cGameBE::Data;
    // The four values are read back below as player, perfectSequences, completedSequences and
    // percent, so this record must give 0, 3, 5 and 82.
    cGameBE::Data.results[0] = {0, 3, 5, 82};
    cGameBE::Data.results[1] = {1, 1, 5, 21};
    game.hasEvent = true;
    // Both records stay filled for either count. With one contestant the second must still be left
    // out, which proves that the list follows the event and not whatever data is lying there.
    for (const int32_t contestants : {1, 2}) {
        SCOPED_TRACE(contestants);
        game.contestants = contestants;
        // The single result comes from record 0 whether one or two contestants took part.
        VexValue* single = natives.Call("FEOverlay", "getSingleResults");
        EXPECT_EQ(N::Int(single, "player"), 0);
        EXPECT_EQ(N::Int(single, "perfectSequences"), 3);
        EXPECT_EQ(N::Int(single, "completedSequences"), 5);
        EXPECT_EQ(N::Int(single, "percent"), 82);
        // The list is a script object with a length member and the keys "0" and "1", so its
        // entries are fetched by name.
        VexValue* results = cVexBaseCmdTranslator::GetVexValue(
            natives.Call("FEOverlay", "getVersusResults"), "results");
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(N::Int(results, "length"), contestants);
        EXPECT_EQ(N::Int(cVexBaseCmdTranslator::GetVexValue(results, "0"), "percent"), 82);
        EXPECT_EQ(N::Has(results, "1"), contestants == 2);
        if (contestants == 2) {
            VexValue* second = cVexBaseCmdTranslator::GetVexValue(results, "1");
            EXPECT_EQ(N::Int(second, "player"), 1);
            EXPECT_EQ(N::Int(second, "percent"), 21);
        }
    }
    EXPECT_FALSE(N::Bool(natives.Call("FEOverlay", "isNewHighScore"), nullptr))
        << "no best score is kept";
    cGameBE::Data = held;
    const bool pauseMenu = cScreensBE::Data.pauseMenu;
    for (const bool flag : {true, false}) {
        cScreensBE::Data.pauseMenu = flag;
        EXPECT_EQ(N::Bool(natives.Call("FEOverlay", "IsPauseMenu"), nullptr), flag);
    }
    cScreensBE::Data.pauseMenu = pauseMenu;
}

TEST(OverlayNatives, NextSongPlayerTextReplacesOnlyTheFirstNumber) {
    struct Case {
        const char16_t* text;
        int32_t player;
        const char16_t* expected;
    };
    // Only the first %d or %i is replaced and the rest is copied as it stands, unlike printf:
    // "%i%d%%" with 3 becomes "3%d%%", with the second number and the doubled percent sign
    // untouched. A leading %s is passed over, and a lone percent sign at the end is kept.
    const Case cases[] = {
        {u"Player %d chooses the next song", 2, u"Player 2 chooses the next song"},
        {u"%s and %d", 2, u"%s and 2"},
        {u"%i%d%%", 3, u"3%d%%"},
        {u"no number", 1, u"no number"},
        {u"100%", 4, u"100%"},
        {u"%d", -7, u"-7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cOverlayCmdTranslator::FormatPlayerNumber(c.text, c.player), c.expected);
    }

    // Without a localised text the key stands in.
    NativesRuntime natives;
    // The key comes back with "~" in front. It holds no %d or %i, so the player number 2 does not
    // appear in it.
    EXPECT_EQ(
        N::Text(natives.Call("FEOverlay", "getNextSongPlayerString", {N::I(2)}), "textMessage"),
        "~TIP_CHOOSES_NEXT_SONG");
}

}  // namespace
