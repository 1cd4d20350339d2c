// The duel sabotages the song player carries out: a tone song playing on a
// running machine, sabotages announced on the message bus, their effects on
// the music heard, the song voice's levels and the microphone's playthrough
// voice (a recording one), and their end messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "audio/game/AuInGameMusicVoice.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "core/message/MsgBus.h"
#include "game_audio_fixture.h"
#include "gamedata/backend/CommonBE.h"
#include "rvl/os.h"
#include "song_fixture.h"
#include "temp_folder_test.h"

namespace {

using namespace Audio;
using songtest::TonePower;

constexpr float kFrameSeconds = 1.0f / 60.0f;

AuInGameMusicVoice* SongVoice() {
    return AuVoiceManager::mSingleton->GetInGameMusicVoice();
}

struct Ended {
    int32_t kind;
    int32_t player;
    bool operator==(const Ended&) const = default;
};

class SabotageTest : public support::TempFolderTest {
protected:
    SabotageTest() : TempFolderTest("encore-sabotage") {}

    // Plays an 8 s tone song (music 440 Hz, guide vocal 660 Hz) in an event
    // of `gameType` with the recording voice as the microphone's playthrough.
    void Run(tBEGameType gameType, const std::function<void(cQoxMusic*)>& body) {
        songtest::ToneSong song;
        song.seconds = 8.0;
        songtest::WriteSongFolder(mFolder, "t1", song, "[TRACK-INFO]\ntrack_item_db_id = 30\n");
        songtest::WriteTrackList(mFolder, {"t1"});
        songtest::GameStandIns standIns;
        const tBEGameType previous = cCommonBE::Data.gameType;
        cCommonBE::Data.gameType = gameType;
        SetMicPlaythroughVoice(&mVoice);
        songtest::RunSongMachine(mFolder, standIns, mHeard, [&] {
            cQoxAudio::mAudio->InGameInit();
            cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
            songtest::LoadTrack(music, 0);
            music->Start();
            Frames(30);
            body(music);
            music->UnloadTrack();
        });
        SetMicPlaythroughVoice(nullptr);
        cCommonBE::Data.gameType = previous;
    }

    // One game frame: the bus update (what was posted becomes readable), the
    // end messages read, the audio root's update, then the frame's time.
    void Frame() {
        cMsgBus::ms_instance->Update();
        for (auto* m = cMsgBus::ms_instance->ReadFrameMsg<SabotageEndedMsg>(); m != nullptr;
             m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
            mEnded.push_back({m->mKind, m->mDancer});
        }
        cQoxAudio::mAudio->Update();
        OSSleepMilliseconds(16);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }

    // Announces a sabotage from now + start to now + end (song seconds); it
    // is read in the next frame.
    static void Post(int32_t kind, cQoxMusic* music, float start, float end) {
        SabotageMsg message;
        message.mKind = kind;
        message.mStart = music->GetSongTime(false) + start;
        message.mEnd = music->GetSongTime(false) + end;
        cMsgBus::ms_instance->WriteMsg(message);
    }

    // Power of the music's tone in the last `frames` frames of output.
    double MusicPower(int frames) const {
        const size_t span = static_cast<size_t>(frames) * 32000 / 60;
        return TonePower(mHeard, mHeard.size() - span, mHeard.size(), 440.0);
    }

    gameaudiotest::RecordingPlaythroughVoice mVoice;
    std::vector<int32_t> mHeard;
    std::vector<Ended> mEnded;
};

TEST_F(SabotageTest, StopMusicInADanceEventHighPassesTheMusicAndKeepsItsLevel) {
    Run(kGameTypeDance, [&](cQoxMusic* music) {
        Frames(30);
        const double before = MusicPower(30);
        const float musicLevel = SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelMusic);
        const float vocalLevel = SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelVocal);
        ASSERT_GT(before, 0.0);
        Post(2, music, 0.0f, 1.5f);
        for (int frame = 0; frame < 60; ++frame) {
            Frame();
            EXPECT_EQ(SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelMusic), musicLevel);
            EXPECT_EQ(SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelVocal), vocalLevel);
        }
        EXPECT_TRUE(music->IsVolumeSabotageActive());
        EXPECT_LT(MusicPower(30), 0.1 * before) << "440 Hz under the 1 kHz high-pass";
        EXPECT_TRUE(mEnded.empty());
        Frames(40);
        EXPECT_FALSE(music->IsVolumeSabotageActive());
        EXPECT_EQ(mEnded, (std::vector<Ended>{{10, 2}})) << "kind 2 ends as kind 10";
        Frames(30);
        EXPECT_NEAR(MusicPower(30), before, 0.05 * before);
    });
}

TEST_F(SabotageTest, ACappellaInAKaraokeEventChopsTheMusicAndSilencesTheGuide) {
    Run(kGameTypeKaraokeSolo, [&](cQoxMusic* music) {
        const float musicLevel = SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelMusic);
        ASSERT_GT(musicLevel, 0.0f);
        Post(10, music, 0.0f, 5.0f);
        // Lengths (s) of the stretches at full level and at the low level.
        std::vector<float> full;
        std::vector<float> low;
        float run = 0.0f;
        float previous = music->GetMusicGate();
        for (int frame = 0; frame < 4 * 60; ++frame) {
            Frame();
            // The levels are set before the sabotage step moves the gate.
            EXPECT_NEAR(SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelMusic),
                        musicLevel * previous, 1e-5f);
            const float gate = music->GetMusicGate();
            ASSERT_GE(gate, 0.05f - 1e-6f);
            ASSERT_LE(gate, 1.0f);
            if (frame >= 30) {
                EXPECT_EQ(music->GetVocalSabotageLevel(), 0.0f);
                EXPECT_EQ(SongVoice()->GetChannelVolume(AuInGameMusicVoice::kChannelVocal), 0.0f)
                    << "the guide vocal is down after 0.4 s";
            }
            if (gate == previous) {
                run += kFrameSeconds;
            } else {
                if (previous == 1.0f && run > 0.0f) {
                    full.push_back(run);
                } else if (previous == 0.05f && run > 0.0f) {
                    low.push_back(run);
                }
                run = 0.0f;
            }
            previous = gate;
        }
        // The first full stretch is the start's, a frame long: the gate closes
        // as soon as it has opened.
        ASSERT_FALSE(full.empty());
        EXPECT_LE(full.front(), 2 * kFrameSeconds);
        full.erase(full.begin());
        // Full for 0.3-0.7 s and low for 0.15-0.3 s, each less its 0.1 s ramp.
        ASSERT_GE(full.size(), 3u);
        ASSERT_GE(low.size(), 3u);
        for (float seconds : full) {
            EXPECT_GE(seconds, 0.2f - 2 * kFrameSeconds);
            EXPECT_LE(seconds, 0.6f + 2 * kFrameSeconds);
        }
        for (float seconds : low) {
            EXPECT_GE(seconds, 0.05f - 2 * kFrameSeconds);
            EXPECT_LE(seconds, 0.2f + 2 * kFrameSeconds);
        }
        Frames(120);
        EXPECT_EQ(mEnded, (std::vector<Ended>{{10, 2}}));
        EXPECT_EQ(music->GetMusicGate(), 1.0f);
        EXPECT_EQ(music->GetVocalSabotageLevel(), 1.0f) << "the guide vocal is back";
    });
}

TEST_F(SabotageTest, OnlyTheFirstSabotageOfAFrameActsAndAPastOneEndsAtOnce) {
    Run(kGameTypeKaraokeSolo, [&](cQoxMusic* music) {
        Post(11, music, 0.0f, 1.0f);
        Post(9, music, 0.0f, 1.0f);
        Frame();
        EXPECT_TRUE(music->IsEchoSabotageActive());
        EXPECT_FALSE(music->IsPitchSabotageActive());
        EXPECT_EQ(mVoice.delayTime, 0.3f) << "the sabotage echo";
        Frames(70);
        EXPECT_FALSE(music->IsEchoSabotageActive());
        EXPECT_EQ(mEnded, (std::vector<Ended>{{11, 2}}));
        EXPECT_EQ(mVoice.delayTime, 0.2f) << "the standard echo";

        mEnded.clear();
        Post(2, music, -2.0f, -1.0f);
        Frame();
        EXPECT_FALSE(music->IsVolumeSabotageActive());
        Frame();
        EXPECT_EQ(mEnded, (std::vector<Ended>{{10, 2}}));
    });
}

TEST_F(SabotageTest, PitchShiftBendsThePlayedBackVoiceOncePerSecond) {
    Run(kGameTypeKaraokeSolo, [&](cQoxMusic* music) {
        for (const bool up : {true, false}) {
            SCOPED_TRACE(up ? "up" : "down");
            // The direction is drawn at random: announce until it is the one
            // wanted (a new announcement restarts the sabotage).
            for (int attempt = 0; attempt < 20; ++attempt) {
                Post(9, music, 0.2f, 2.7f);
                Frame();
                if (music->IsPitchUp() == up) {
                    break;
                }
            }
            ASSERT_EQ(music->IsPitchUp(), up);
            EXPECT_EQ(up ? mVoice.highShelfGain : mVoice.lowShelfGain, 0.5f);
            mVoice.pitches.clear();
            mEnded.clear();
            while (music->IsPitchSabotageActive()) {
                Frame();
            }
            ASSERT_FALSE(mVoice.pitches.empty());
            EXPECT_EQ(mVoice.pitches.back(), 1.0f) << "the pitch returns to 1.0 at the end";
            mVoice.pitches.pop_back();
            const float bottom = up ? 1.3f : 0.7f;
            const float top = up ? 1.5f : 0.8f;
            std::vector<size_t> peaks;
            for (size_t i = 0; i < mVoice.pitches.size(); ++i) {
                EXPECT_GE(mVoice.pitches[i], bottom - 1e-5f) << i;
                EXPECT_LE(mVoice.pitches[i], top + 1e-5f) << i;
                if (i > 0 && i + 1 < mVoice.pitches.size() &&
                    mVoice.pitches[i] > mVoice.pitches[i - 1] &&
                    mVoice.pitches[i] >= mVoice.pitches[i + 1]) {
                    peaks.push_back(i);
                }
            }
            EXPECT_NEAR(*std::max_element(mVoice.pitches.begin(), mVoice.pitches.end()), top,
                        0.01f);
            EXPECT_NEAR(*std::min_element(mVoice.pitches.begin(), mVoice.pitches.end()), bottom,
                        0.01f);
            ASSERT_GE(peaks.size(), 2u);
            for (size_t p = 1; p < peaks.size(); ++p) {
                EXPECT_NEAR(static_cast<double>(peaks[p] - peaks[p - 1]), 60.0, 2.0);
            }
            EXPECT_EQ(mVoice.lowShelfGain, 0.4f);
            EXPECT_EQ(mVoice.highShelfGain, 0.3f);
            Frame();
            EXPECT_EQ(mEnded, (std::vector<Ended>{{9, 2}}));
        }
    });
}

// With the no-playthrough assist (modifier 0) a running sabotage still plays
// the singer back, at the sabotage floor.
TEST_F(SabotageTest, SabotagesPlayThroughAtTheFloorWithoutPlaythroughAssist) {
    Run(kGameTypeKaraokeSolo, [&](cQoxMusic* music) {
        cQoxAudio::mAudio->SetUserVocalSettings(0.4f, cVocAssist::kAssistNoPlaythrough);
        const float floor = cWiiUsbMicrophone::kSabotageModifierFloor;
        const struct {
            int32_t kind;
            float dry;
            float delay;
        } cases[] = {
            {11, 0.22049601f, 1.9844636f},
            {9, cWiiUsbMicrophone::kStandardDryVolume, cWiiUsbMicrophone::kStandardDelayVolume}};
        for (const auto& test : cases) {
            SCOPED_TRACE(test.kind);
            Post(test.kind, music, 0.0f, 0.5f);
            Frame();
            EXPECT_EQ(mVoice.dryVolume, test.dry * floor);
            EXPECT_EQ(mVoice.delayVolume, test.delay * floor);
            Frames(40);
            EXPECT_EQ(mVoice.dryVolume, 0.0f) << "the assist's modifier once it has ended";
            EXPECT_EQ(mVoice.delayVolume, 0.0f);
        }
    });
}

}  // namespace
