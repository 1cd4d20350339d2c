// The game's sound calls reaching the sound modules: the character
// controls' sounds and loops, the HUD's cue sounds, the scorers' one-shots,
// the challenge events' crowd, and the front end's sound maps and speech.

#include <gtest/gtest.h>

#include <vector>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cSfx.h"
#include "audio/game/cVandlish.h"
#include "audio/game/sound_interface.h"
#include "game_audio_fixture.h"
#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/links/audio_root_link.h"
#include "gameflow/links/control_game_link.h"
#include "gameflow/links/population_links.h"
#include "gameflow/score/score_links.h"
#include "sfx_disc.h"
#include "ui/natives/fe_audio_links.h"

namespace {

using Words = std::vector<std::vector<int32_t>>;

TEST(SoundLinks, TheGamesSoundCallsReachTheSchemasClasses) {
    const sfxtest::SfxDisc disc;
    ASSERT_TRUE(disc.Built());
    gameaudiotest::RecordingStandIns standIns;
    gameaudiotest::RunAudioMachine(standIns, disc.Path(), [&] {
        Audio::cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        Audio::cQoxAudio* root = Audio::cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);
        root->InitStage2Long();
        // Each recorder's second argument is the number of constructor words it keeps, which fixes
        // the row width in the checks: three for singles, four for loops. They are set up before
        // the first sound so that none is missed.
        sfxtest::ConstructorRecorder singles(Orvik::VFX_singeId, 3);
        sfxtest::ConstructorRecorder loops(Orvik::VFX_persistentId, 4);
        sfxtest::ConstructorRecorder crowdSingles(Orvik::Crowd_singleId, 1);
        sfxtest::ConstructorRecorder crowdLoops(Orvik::Crowd_persistentId, 2);

        // Outside co-op events (no event: game type 0) nothing is placed.
        cEventControlGame control;
        control.playSound(23, -1);
        cPopulationHudDance hud;
        hud.PlayCueSound(0, 15);
        ScoreLinks().PlaySingleSound(1, -1);
        // Three different callers end in one class, in call order. The HUD's sound is its second
        // argument, hence 15 in the middle row.
        EXPECT_EQ(singles.made, (Words{{23, 0, 1}, {15, 0, 1}, {1, 0, 1}}));

        const int32_t loop = control.startLoop(1, -1);
        EXPECT_EQ(loop, 1);
        control.setLoopParameter(loop, 5000);
        control.stopLoop(loop);
        // Stopping a loop twice, or setting a parameter on the unknown loop 99, must be harmless:
        // the check below still finds just one loop made.
        control.stopLoop(loop);
        control.setLoopParameter(99, 1);
        EXPECT_EQ(loops.made, (Words{{1, 0, 0, 0}}));

        control.crowdSound(50);
        // The temporary vector lives until the end of the full expression, so its data is valid
        // during the call but not after it.
        void* single =
            CreateSoundInstanceWithRetry("crowd_single", std::vector<int32_t>{1}.data(), 1);
        EXPECT_NE(single, nullptr) << "the crowd bank makes the instance";
        ChallengeLinks().ReleaseSoundInstance(single);
        EXPECT_EQ(CreateSoundInstanceWithRetry("no_such_class", nullptr, 0), nullptr);
        tPersistentCrowd* crowd = StartPersistentCrowd(cChallengeEvent::sCrowdWetAmount);
        ASSERT_NE(crowd, nullptr);
        EXPECT_NE(crowd->instance, nullptr);
        StopPersistentCrowd(crowd);
        // The first row comes from crowdSound(50), which reaches the constructor as 30; the second
        // is the word passed directly above.
        EXPECT_EQ(crowdSingles.made, (Words{{30}, {1}}));
        EXPECT_EQ(crowdLoops.made, (Words{{10, 0}}));

        // The front end's links answer from the root's maps and speech.
        InstallAudioRootLink();
        tFESoundEntry* select = FEAudioLinks().FindSound(eFESoundMap::kSingle, "Select");
        ASSERT_NE(select, nullptr);
        EXPECT_EQ(select->value, 1);
        // Names are matched by case: "Select" is found and "select" is not.
        EXPECT_EQ(FEAudioLinks().FindSound(eFESoundMap::kSingle, "select"), nullptr);
        EXPECT_NE(FEAudioLinks().FindSound(eFESoundMap::kPersistent, "Level"), nullptr);
        EXPECT_TRUE(FEAudioLinks().SpeechIsFinished() == false)
            << "no line has finished since the speech started";
        root->GetVandlish()->Init();
        FEAudioLinks().SpeechStart(u"Welcome to the show!", 2, 4, 0.0f);
        EXPECT_TRUE(root->GetVandlish()->IsStartPending());
        FEAudioLinks().SpeechStop();
        // Stopping a line whose start was still pending must leave the speech finished rather than
        // waiting.
        EXPECT_TRUE(FEAudioLinks().SpeechIsFinished());
        root->GetVandlish()->DeInit();
        // Undoes InstallAudioRootLink while the audio machine is still running, so the front end
        // keeps no link to this root afterwards.
        SetFEAudioLinks(nullptr);
    });
}

}  // namespace
