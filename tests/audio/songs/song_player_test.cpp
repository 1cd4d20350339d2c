// The song voice and the song player on a running machine: a four-channel
// tone song on a disc folder, rendered through the engine frame by frame.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/PlugIn.h"
#include "audio/engine/Voice.h"
#include "audio/game/AuInGameMusicVoice.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "audio/game/song_player_seams.h"
#include "core/message/MsgBus.h"
#include "host/audio.h"
#include "rvl/os.h"
#include "song_fixture.h"
#include "temp_folder_test.h"

namespace {

using namespace Audio;
using songtest::TonePower;

// The path has no extension because it stands for the group of files track.snr, track.sns and
// track.sek that WriteSongFolder creates.
constexpr const char* kBase = "data\\audio\\Music\\t1\\track";

class SongPlayerTest : public support::TempFolderTest {
protected:
    SongPlayerTest() : TempFolderTest("encore-songs") {}
};

// Looked up on each call because the voice manager exists only while a machine runs; call this
// only inside the body of RunSongMachine.
AuInGameMusicVoice* SongVoice() {
    return AuVoiceManager::mSingleton->GetInGameMusicVoice();
}

float SendGain(int voice, int plugIn) {
    // Starts at a value that no check expects, so a read that leaves it untouched fails the test.
    float gain = -1.0f;
    SongVoice()->GetVoice(voice)->GetPlugIn(static_cast<unsigned>(plugIn))->GetAttribute(0, &gain);
    return gain;
}

// One game frame: 16 ms of virtual time.
void Frame() {
    OSSleepMilliseconds(16);
}

// Allows 200 frames, or 3.2 s of virtual time, for the load. ProcessAsyncLoad must follow a
// finished load before the length is read or the voice is played.
void LoadVoice(AuInGameMusicVoice* voice) {
    voice->LoadAsync(kBase);
    for (int i = 0; i < 200 && !voice->IsLoadFinished(); ++i) {
        Frame();
    }
    ASSERT_TRUE(voice->IsLoadFinished());
    voice->ProcessAsyncLoad();
}

TEST_F(SongPlayerTest, SongVoiceLevelsChannelsAndStates) {
    songtest::WriteSongFolder(mFolder, "t1", {}, "");
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        AuInGameMusicVoice* voice = SongVoice();
        ASSERT_NE(voice, nullptr);
        ASSERT_TRUE(voice->IsInitialised());
        LoadVoice(voice);
        // 64000 samples at 32000 Hz.
        EXPECT_FLOAT_EQ(voice->GetLength(), 2.0f);
        EXPECT_TRUE(voice->HasPlayableStream());

        voice->SetVolume(AuInGameMusicVoice::kChannelMusic, 1.0f);
        voice->SetVolume(AuInGameMusicVoice::kChannelVocal, 1.0f);
        // The levels are read one frame after they were set, so that the engine has had time to
        // apply them to the sends. The music is split into a direct and a delayed send of one half
        // each, while the vocal goes out whole on one.
        Frame();
        EXPECT_FLOAT_EQ(SendGain(2, 3), 0.5f) << "the direct music send";
        EXPECT_FLOAT_EQ(SendGain(1, 2), 0.5f) << "the delayed music send";
        EXPECT_FLOAT_EQ(SendGain(3, 1), 1.0f) << "the vocal send";

        voice->Play();
        EXPECT_EQ(voice->GetState(), AuInGameMusicVoice::kStatePlaying);
        // The first 20 frames let the stream start up; the next 20 are the window that is
        // measured, 320 ms or about 10240 samples.
        for (int i = 0; i < 20; ++i) {
            Frame();
        }
        const size_t both = heard.size();
        for (int i = 0; i < 20; ++i) {
            Frame();
        }
        const double music = TonePower(heard, both, heard.size(), 440.0);
        const double vocal = TonePower(heard, both, heard.size(), 660.0);
        EXPECT_GT(music, 1e4);
        EXPECT_GT(vocal, 1e4);
        EXPECT_GT(voice->GetPosition(), 0.3f);

        voice->SetVolume(AuInGameMusicVoice::kChannelVocal, 0.0f);
        // The frame between the mute and the window keeps samples rendered at the old level out of
        // the measurement.
        Frame();
        const size_t musicOnly = heard.size();
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
        EXPECT_GT(TonePower(heard, musicOnly, heard.size(), 440.0), 1e4);
        // The limit is relative to the level measured before the mute: a power ratio of 1e-4 means
        // a hundredth of the amplitude.
        EXPECT_LT(TonePower(heard, musicOnly, heard.size(), 660.0), vocal * 1e-4)
            << "a muted vocal leaves only the music tone";

        // Seeking while paused leaves the stream stopped; resume plays from
        // the new place.
        voice->Pause();
        EXPECT_FALSE(voice->FinishedPlaying()) << "never while paused";
        voice->SetPosition(1.5f);
        EXPECT_EQ(voice->GetState(), AuInGameMusicVoice::kStateLoaded);
        EXPECT_FLOAT_EQ(voice->GetStartPosition(), 1.5f);
        voice->Resume();
        EXPECT_EQ(voice->GetState(), AuInGameMusicVoice::kStatePlaying);
        for (int i = 0; i < 4; ++i) {
            Frame();
        }
        // The position counts from the start of the song and not from the place where playback
        // resumed.
        EXPECT_GE(voice->GetPosition(), 1.5f);

        // It plays out once.
        int finished = 0;
        // Only half a second is left after the seek, and 60 frames last 0.96 s, so the end falls
        // inside this loop. FinishedPlaying reports the end to one call and then returns false
        // again, so a second poller would miss it.
        for (int i = 0; i < 60; ++i) {
            Frame();
            finished += voice->FinishedPlaying() ? 1 : 0;
        }
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(voice->GetState(), AuInGameMusicVoice::kStateLoaded);

        voice->SetPosition(5.0f);
        EXPECT_FLOAT_EQ(voice->GetStartPosition(), 0.0f) << "beyond the length starts at 0";
        // The result tells whether there was anything to unload, hence false the second time.
        EXPECT_TRUE(voice->Unload());
        EXPECT_FALSE(voice->Unload());
    });
}

TEST_F(SongPlayerTest, SongVoiceWithoutAStreamPlaysOutAtOnce) {
    // The track is listed but has no folder on disk. The load must still finish, and playing must
    // still report its end once, so that a caller waiting for the end does not wait forever.
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        AuInGameMusicVoice* voice = SongVoice();
        LoadVoice(voice);
        EXPECT_FALSE(voice->HasPlayableStream());
        EXPECT_FLOAT_EQ(voice->GetLength(), 0.0f);
        voice->Play();
        EXPECT_TRUE(voice->FinishedPlaying());
        EXPECT_FALSE(voice->FinishedPlaying());
        EXPECT_TRUE(voice->Unload());
    });
}

// A copy of the message fields, collected during the run so that the checks can look at the whole
// sequence afterwards.
struct Beat {
    int beat;
    int songTimeMs;
    bool last;
};

// Lets a test set the microphone level in 16-bit sample units; dividing by 32768 turns 500 into
// about 0.0153 of full scale.
class MicLevel final : public iSongPlayerSeams {
public:
    float GetMicrophoneRms() override { return level / 32768.0f; }
    float GetDisplayDelay() override { return 1.0f; }
    float level = 0.0f;
};

TEST_F(SongPlayerTest, SongTimeBeatsPhonemesAndTheEnd) {
    songtest::WriteSongFolder(mFolder, "t1", {},
                              "[TRACK-INFO]\ntrack_item_db_id = 30\n"
                              "[BEAT-INFO]\nBPM = 120\n500000 1000000 1500000\n"
                              "[PHONEME-INFO]\nphn 0 300 1 aa\nphn 300 600 1 m\nphn 600 900 1 f\n"
                              "phn 900 1200 1 b\nphn 1200 1500 0 aa\nphn 1500 1800 1 aa\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    MicLevel mic;
    // The player keeps using this pointer during the run, so it is set before the machine starts
    // and cleared before `mic` goes out of scope.
    SetSongPlayerSeams(&mic);
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        ASSERT_NE(music, nullptr);
        // Maps the item id in track.inf to the playlist index, here 0 for the only track listed.
        EXPECT_EQ(
            cQoxAudio::mAudio->GetPlayListMan()->getTrackIdForItemDbId(30, kTrackCategoryInGame),
            0);
        songtest::LoadTrack(music, 0);
        ASSERT_TRUE(music->isSoundtrackDataAvailable());
        EXPECT_EQ(music->getSongInfo(), nullptr) << "no chart in the folder";
        EXPECT_EQ(music->getCurrentSingingPlayer(), kSingingPlayerNobody);
        music->Start();

        std::vector<Beat> beats;
        std::vector<int> phonemes;
        std::vector<bool> mouth;
        int ended = 0;
        bool sawZeroWithPosition = false;
        // 170 frames are 2.72 s, enough for the two-second song to start, play out and report its
        // end.
        for (int frame = 0; frame < 170; ++frame) {
            // Each step lasts 20 frames or 320 ms, close to the 300 ms spacing of the phonemes, so
            // successive phoneme changes meet different levels: 500, 600, 250, then 200.
            mic.level =
                frame < 20 ? 500.0f : (frame < 40 ? 600.0f : (frame < 60 ? 250.0f : 200.0f));
            // The order matters: the audio update posts messages, the bus update makes them
            // readable, and only then are they read. Time moves on at the end of the frame.
            cQoxAudio::mAudio->Update();
            const float position = SongVoice()->GetPosition();
            const float time = music->GetSongTime(false);
            if (music->IsStarted() && position > 0.0f && position < 1.9f) {
                // Song time runs 0.05 s ahead of the stream, and karaoke time 0.15 s behind song
                // time but not below 0. At position 0.5 they are 0.55 and 0.4; at position 0.05
                // karaoke time is still 0.
                EXPECT_NEAR(time, position + 0.05f, 0.001f);
                const float karaoke = music->GetSongTime(true);
                EXPECT_NEAR(karaoke, time > 0.15f ? time - 0.15f : 0.0f, 0.001f);
            }
            if (music->IsStarted() && position <= 0.0f) {
                sawZeroWithPosition = sawZeroWithPosition || time != 0.0f;
            }
            cMsgBus::ms_instance->Update();
            for (auto* m = cMsgBus::ms_instance->ReadFrameMsg<sBeatMsg>(); m != nullptr;
                 m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
                beats.push_back({m->mBeat, m->mSongTimeMs, m->mLastBeat != 0});
            }
            for (auto* m = cMsgBus::ms_instance->ReadFrameMsg<PhonemeChangeMsg>(); m != nullptr;
                 m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
                phonemes.push_back(m->mPhoneme);
                mouth.push_back(m->mSinging != 0);
            }
            ended += cMsgBus::ms_instance->ReadFrameMsg<MusicEndedMsg>() != nullptr ? 1 : 0;
            Frame();
        }
        EXPECT_FALSE(sawZeroWithPosition) << "song time stays 0 until the stream reports";
        ASSERT_EQ(beats.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(beats[i].beat, i);
            EXPECT_EQ(beats[i].last, i == 2);
        }
        // Beat 0 has its time at 500 ms but covers everything up to it, so its message comes at
        // the start of the song.
        EXPECT_LT(beats[0].songTimeMs, 500) << "beat 0 is announced as the time passes 0";
        EXPECT_EQ(ended, 1) << "the played-out song ends once, in game";
        // Each change carries the phoneme passed into; weight 0 is the
        // closed mouth.
        EXPECT_EQ(phonemes, (std::vector<int>{8, 6, 8, 9, 0}));
        // Levels of exactly 500 never open the gate and 250 never close it;
        // 600 opens it and 200 closes it.
        EXPECT_EQ(mouth, (std::vector<bool>{false, true, true, false, false}));
        EXPECT_FALSE(music->IsStarted());
        music->UnloadTrack();
        EXPECT_FALSE(music->IsTrackLoaded());
    });
    SetSongPlayerSeams(nullptr);
}

TEST_F(SongPlayerTest, StopEndsInGameOnlyAndPreviewModeKeepsTheTrack) {
    songtest::WriteSongFolder(mFolder, "t1", {}, "[TRACK-INFO]\ntrack_item_db_id = 30\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        // Switches the reported module while the machine runs, so the player has to ask again on
        // each pass and must not remember the first answer.
        for (bool frontEnd : {false, true}) {
            standIns.inFrontEnd = frontEnd;
            songtest::LoadTrack(music, 0);
            music->Start();
            Frame();
            music->Stop();
            // Stop alone is not enough for the check: the player's update and then the bus update
            // have to run before the message can be read.
            music->Update();
            cMsgBus::ms_instance->Update();
            EXPECT_EQ(cMsgBus::ms_instance->ReadFrameMsg<MusicEndedMsg>() != nullptr, !frontEnd);
            // A processed track counts as a preview load: asking for it in
            // preview mode keeps it.
            EXPECT_FALSE(music->LoadTrackAsync(0, true));
            EXPECT_TRUE(music->IsTrackLoaded());
            // Leaves no track behind, so that the second pass starts from a real load.
            music->UnloadTrack();
        }
    });
}

}  // namespace
