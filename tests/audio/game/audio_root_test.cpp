// The audio root: its pause stack against recording stand-ins of the absent
// parts, the audio events, the modes, the shell's link and the mode byte.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "core/shell/shell_links.h"
#include "game_audio_fixture.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

using Audio::cQoxAudio;
using Audio::eStandInCall;
using C = Audio::eStandInCall;
using gameaudiotest::Calls;
using gameaudiotest::RecordingStandIns;
using Mic = std::vector<std::string>;

TEST(AudioRoot, AudioModeByteMapsToTheSoundMode) {
    const struct {
        unsigned char byte;
        Audio::eSOUNDDEF_MODE mode;
    } cases[] = {{0, Audio::kSoundDefMode1},
                 {1, Audio::kSoundDefMode2},
                 {2, Audio::kSoundDefMode0},
                 {7, Audio::kSoundDefMode1},
                 {255, Audio::kSoundDefMode1}};
    for (const auto& test : cases) {
        EXPECT_EQ(cQoxAudio::BEAudioModeToAudioMode(test.byte), test.mode) << int{test.byte};
    }
}

std::vector<int> Stack(const cQoxAudio& root) {
    std::vector<int> entries;
    for (int i = 0; i < root.GetPauseDepth(); ++i) {
        entries.push_back(root.GetPauseEntry(i));
    }
    return entries;
}

TEST(AudioRoot, PauseStackCases) {
    using Audio::kPauseGame;
    using Audio::kPauseSystem;
    struct Case {
        const char* name;
        std::function<void(cQoxAudio&)> setUp;  // calls not recorded
        std::function<void(cQoxAudio&)> act;
        Calls calls;
        Mic mic;  // the microphone's pauses and resumes of its playthrough
        std::vector<int> stack;
        bool previewFade = false;
        bool movieActive = false;
    };
    const std::vector<Case> cases = {
        {"game pause twice pushes once",
         nullptr,
         [](cQoxAudio& root) {
             root.Pause(kPauseGame);
             root.Pause(kPauseGame);
         },
         {C::kSfxPause, C::kSfxVoiceOverPause},
         {"pause"},
         {0}},
        {"system pauses stack, the effects pause once",
         nullptr,
         [](cQoxAudio& root) {
             root.Pause(kPauseSystem);
             root.Pause(kPauseSystem);
         },
         {C::kSfxSystemPause},
         {"pause"},
         {2, 2}},
        {"a game resume ends the system pause above it first",
         [](cQoxAudio& root) {
             root.Pause(kPauseGame);
             root.Pause(kPauseSystem);
         },
         [](cQoxAudio& root) { root.Resume(kPauseGame); },
         {C::kSfxSystemResume, C::kSfxVoiceOverResume, C::kSfxResume},
         {"resume"},
         {}},
        {"only the top can be resumed",
         [](cQoxAudio& root) {
             root.Pause(kPauseSystem);
             root.Pause(kPauseGame);
         },
         [](cQoxAudio& root) { root.Resume(kPauseSystem); },
         {},
         {},
         {2, 0}},
        {"an empty stack resumes nothing",
         nullptr,
         [](cQoxAudio& root) {
             root.Resume(kPauseGame);
             root.Resume(kPauseSystem);
             root.UnwindPauseState();
         },
         {},
         {},
         {}},
        {"unwinding resumes from the top down",
         [](cQoxAudio& root) {
             root.Pause(kPauseSystem);
             root.Pause(kPauseGame);
             root.Pause(kPauseSystem);
         },
         [](cQoxAudio& root) { root.UnwindPauseState(); },
         // The top system pause has another below it: only the last one
         // resumes the effects.
         {C::kSfxVoiceOverResume, C::kSfxResume, C::kSfxSystemResume},
         {"resume"},
         {}},
        {"the preview fade keeps the interactive music out of a game pause",
         nullptr,
         [](cQoxAudio& root) {
             root.Pause(kPauseGame);
             root.Resume(kPauseGame);
         },
         {C::kSfxPause, C::kSfxVoiceOverPause, C::kSfxVoiceOverResume, C::kSfxResume},
         {"pause", "resume"},
         {},
         true},
        {"a playing movie keeps all music out",
         nullptr,
         [](cQoxAudio& root) {
             root.Pause(kPauseGame);
             root.Resume(kPauseGame);
         },
         {C::kSfxPause, C::kSfxVoiceOverPause, C::kSfxVoiceOverResume, C::kSfxResume},
         {"pause", "resume"},
         {},
         false,
         true},
        {"an effects-only pause below keeps the effects paused",
         [](cQoxAudio& root) { root.Pause(Audio::kPauseEffectsOnly); },
         [](cQoxAudio& root) {
             root.Pause(kPauseGame);
             root.Resume(kPauseGame);
         },
         {C::kSfxVoiceOverPause, C::kSfxVoiceOverResume},
         {},
         {1}},
        {"an eleventh push is ignored",
         [](cQoxAudio& root) {
             for (int i = 0; i < 9; ++i) {
                 root.Pause(kPauseSystem);
             }
             root.Pause(kPauseGame);
         },
         [](cQoxAudio& root) { root.Pause(kPauseSystem); },
         {},
         {},
         {2, 2, 2, 2, 2, 2, 2, 2, 2, 0}},
    };

    RecordingStandIns standIns;
    gameaudiotest::RecordingPlaythroughVoice voice;
    Audio::SetMicPlaythroughVoice(&voice);
    gameaudiotest::RunAudioMachine(standIns, [&] {
        cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        cQoxAudio* root = cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            root->ModeDeInit();
            root->SetPreviewFade(test.previewFade);
            standIns.movieActive = test.movieActive;
            if (test.setUp) {
                test.setUp(*root);
            }
            standIns.calls.clear();
            voice.calls.clear();
            test.act(*root);
            EXPECT_EQ(standIns.calls, test.calls);
            EXPECT_EQ(voice.calls, test.mic);
            EXPECT_EQ(Stack(*root), test.stack);
        }
    });
    Audio::SetMicPlaythroughVoice(nullptr);
}

TEST(AudioRoot, AudioEventsStartStopAndPauseForTheMicrophone) {
    RecordingStandIns standIns;
    gameaudiotest::RunAudioMachine(standIns, [&] {
        cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        cQoxAudio* root = cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);

        standIns.microphoneNeeded = true;
        standIns.events = {0};
        standIns.calls.clear();
        root->Update();
        EXPECT_EQ(standIns.calls, (Calls{C::kSfxInGameStart, C::kSfxPause, C::kSfxVoiceOverPause}));
        EXPECT_EQ(Stack(*root), std::vector<int>{0});
        Audio::cWiiUsbMicrophone* mic = Audio::cWiiUsbMicrophone::getInstance();
        ASSERT_NE(mic, nullptr);
        EXPECT_TRUE(mic->isPlaythroughPaused());

        standIns.microphoneNeeded = false;
        standIns.events = {2, 1};
        standIns.calls.clear();
        root->ProcessMessages();
        EXPECT_EQ(standIns.calls, (Calls{C::kSfxInGameStop, C::kSfxVoiceOverResume, C::kSfxResume,
                                         C::kSfxInGameStart, C::kSfxInGameStop}))
            << "a restart stops (unwinding the pause) and starts; a stop stops";
        EXPECT_TRUE(Stack(*root).empty());
        EXPECT_FALSE(mic->isPlaythroughPaused());
    });
}

TEST(AudioRoot, FrontEndModesAndTheShellLink) {
    RecordingStandIns standIns;
    gameaudiotest::RunAudioMachine(standIns, [&] {
        shell::IAudioLink* link = shell::GetLinks().audio;
        cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        cQoxAudio* root = cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMasterVolume(), 0.0f) << "silent until a mode starts";
        EXPECT_EQ(root->GetMusicUserVolume(), 1.0f);
        EXPECT_NE(root->GetMndrMusic(), nullptr) << "the root makes the interactive music player";
        ASSERT_NE(shell::GetLinks().audio, link) << "stage 1 installs the root's link";
        link = shell::GetLinks().audio;
        EXPECT_TRUE(link->IsAudioInited());
        EXPECT_TRUE(link->IsInFE());
        EXPECT_FALSE(link->IsInGame());

        standIns.calls.clear();
        root->FeLoad();
        root->FeInit();
        EXPECT_EQ(root->GetMasterVolume(), 1.0f);
        EXPECT_EQ(root->GetVocAssist()->GetGuideLevel(), 1.0f);
        link->Pause(Audio::kPauseSystem);
        EXPECT_EQ(Stack(*root), std::vector<int>{2}) << "the shell's pause reaches the root";
        link->SetMasterVolume(0.5f);
        EXPECT_EQ(link->GetMasterVolume(), 0.5f);
        link->Resume(Audio::kPauseSystem);
        root->Pause(Audio::kPauseGame);
        root->FePurge(true);
        root->FeDeInit();
        EXPECT_TRUE(Stack(*root).empty()) << "leaving a mode empties the stack";
        EXPECT_EQ(standIns.calls,
                  (Calls{C::kSfxFeLoad, C::kSpeechLoadAnnouncer, C::kSfxFeInit, C::kSpeechInit,
                         C::kSfxSystemPause, C::kSfxSystemResume, C::kSfxPause,
                         C::kSfxVoiceOverPause, C::kSpeechUnloadAllSpeakers, C::kSfxFePurge,
                         C::kSpeechDeInit, C::kSfxFeDeInit}));

        root->SetUserVocalSettings(0.7f, Audio::cVocAssist::kAssistNoPlaythrough);
        EXPECT_EQ(root->GetVocAssist()->GetAssistType(), Audio::cVocAssist::kAssistNoPlaythrough);
        EXPECT_EQ(Audio::cWiiUsbMicrophone::getInstance()->getInGameVolumeMultiplier(), 0.7f);

        cQoxAudio::QoxAudio_DeInit();
        EXPECT_FALSE(Audio::cAudioInterface::isAudioInited());
        EXPECT_FALSE(link->IsAudioInited());
        link->Pause(Audio::kPauseSystem);  // no root: nothing to pause
    });
}

}  // namespace

namespace {

// The application's order: both stages on the load thread (one step less
// urgent than the main thread) while the main thread waits, the front end's
// load and purge around a few updates, then the shut-down.
TEST(AudioRoot, StagesRunOnTheLoadThreadInTheApplicationsOrder) {
    RecordingStandIns standIns;
    gameaudiotest::RunAudioMachine(standIns, [&] {
        auto load = support::CreateTestThread(17, [] {
            cQoxAudio::QoxAudio_InitStage1Fast(cQoxAudio::BEAudioModeToAudioMode(0));
            ASSERT_NE(Audio::cAudioInterface::getAudio(), nullptr);
            Audio::cAudioInterface::getAudio()->InitStage2Long();
            cQoxAudio* root = Audio::cAudioInterface::getAudio();
            root->FeLoad();
            root->FeInit();
        });
        OSJoinThread(&load->thread, nullptr);
        cQoxAudio* root = Audio::cAudioInterface::getAudio();
        ASSERT_NE(root, nullptr);
        for (int frame = 0; frame < 30; ++frame) {
            root->Update();
            root->UpdateWiiSpeaker();
            OSSleepMilliseconds(16);
        }
        EXPECT_EQ(root->GetMasterVolume(), 1.0f);
        EXPECT_EQ(root->GetVocAssist()->GetGuideLevel(), 1.0f)
            << "a singer level of 0 looks up full guide level";
        root->FePurge(true);
        root->FeDeInit();
        cQoxAudio::QoxAudio_DeInit();
        EXPECT_EQ(Audio::cAudioInterface::getAudio(), nullptr);
        EXPECT_EQ(standIns.calls.front(), C::kSfxInit);
        EXPECT_EQ(standIns.calls.back(), C::kUnloadScoreTables);
    });
}

}  // namespace
