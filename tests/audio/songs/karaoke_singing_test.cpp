// Singing in the game: the demo song 7 loaded and started as the music
// mediator does, the microphone fed from a WAV through the host's --mic
// source on the virtual clock, the pitch analyser scoring into the song
// player's chart, and the singer played back through the microphone voice to
// the master output.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSongInfo.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/singer/echo_correlation.h"
#include "gamedata/backend/CommonBE.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "karaoke_line.h"
#include "rvl/os.h"
#include "song_fixture.h"
#include "song_writer.h"
#include "temp_folder_test.h"

namespace {

namespace fs = std::filesystem;
using namespace Audio;

constexpr OSTime kFrame = OS_TIMER_CLOCK / 60;

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// One game frame as a karaoke event runs it: the audio root, then the
// microphone.
void Frame() {
    OSSleepTicks(kFrame);
    cQoxAudio::mAudio->Update();
    cWiiUsbMicrophone::getInstance()->update();
}

class KaraokeSingingTest : public support::TempFolderTest {
protected:
    KaraokeSingingTest() : TempFolderTest("encore-karaoke-singing") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        int files = 0;
        std::string error;
        ASSERT_TRUE(songgen::WriteSongs(ENCORE_CONTENT_DIR, mFolder, &files, &error)) << error;
        std::ifstream in(mFolder / "data/audio/Music/007/karaoke.bts", std::ios::binary);
        const std::vector<uint8_t> chart((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        ASSERT_TRUE(singer::ReadKaraokeLine(chart, &mLine, &error)) << error;
    }

    void TearDown() override {
        std::string error;
        host::microphone::SetSource("silence", &error);
        TempFolderTest::TearDown();
    }

    // Sings song 7 with `options` (started kStart seconds after boot) for
    // the song's first `seconds` and returns its chart's vertices after the
    // run, with the scores the analyser wrote.
    std::vector<SongVertex> Sing(singer::SingOptions options, float seconds) {
        options.startSeconds = kStart;
        options.karaokeOffsetSeconds = 0.15;
        const fs::path wav = mFolder / "singer.wav";
        WriteBytes(wav, singer::WavImage(singer::SingLine(mLine, options), options.sampleRate));
        std::string error;
        EXPECT_TRUE(host::microphone::SetSource(wav.string(), &error)) << error;

        std::vector<SongVertex> vertices;
        songtest::GameStandIns standIns;
        std::vector<int32_t> heard;
        const tBEGameType gameType = cCommonBE::Data.gameType;
        cCommonBE::Data.gameType = kGameTypeKaraokeSolo;
        songtest::RunSongMachine(mFolder, standIns, heard, [&] {
            cQoxAudio* root = cQoxAudio::mAudio;
            root->InGameLoad();
            root->InGameInit();
            cQoxMusic* music = root->GetQoxMusic();
            const int track =
                root->GetPlayListMan()->getTrackIdForItemDbId(7, kTrackCategoryInGame);
            ASSERT_GE(track, 0);
            songtest::LoadTrack(music, track);
            ASSERT_NE(music->getSongInfo(), nullptr);
            ASSERT_LT(host::Now(), OSSecondsToTicks(int64_t{kStart}));
            while (host::Now() + kFrame <= OSSecondsToTicks(int64_t{kStart})) {
                Frame();
            }
            OSSleepTicks(OSSecondsToTicks(int64_t{kStart}) - host::Now());
            music->Start();
            while (music->GetSongTime(true) < seconds) {
                Frame();
            }
            const cSongInfo* chart = music->getSongInfo();
            for (int v = 0; v < chart->GetVertexCount(); ++v) {
                vertices.push_back(*chart->GetVertexByIndex(v));
            }
            music->UnloadTrack();
            root->InGamePurge();
        });
        cCommonBE::Data.gameType = gameType;
        return vertices;
    }

    static constexpr int kStart = 3;
    singer::KaraokeLine mLine;
};

// Per tube of the sung stretch: the mean note score of its updates, read
// from the tube's end vertex, which every scored update of the tube reaches.
std::vector<double> TubeScores(const std::vector<SongVertex>& vertices, float untilMs) {
    std::vector<double> scores;
    for (const SongVertex& v : vertices) {
        if (v.mKind == SongVertex::kTubeEnd && v.mTime < untilMs) {
            scores.push_back(v.mHitCount > 0 ? v.mScoreSum / v.mHitCount : -1.0);
        }
    }
    return scores;
}

TEST_F(KaraokeSingingTest, SongSevenIsScoredAsItIsSung) {
    const float seconds = 16.0f;
    const float untilMs = 1000.0f * seconds - 200.0f;
    const std::vector<double> onPitch = TubeScores(Sing({}, seconds), untilMs);
    ASSERT_GE(onPitch.size(), 8u);
    for (size_t t = 0; t < onPitch.size(); ++t) {
        EXPECT_GE(onPitch[t], 0.8) << "tube " << t;
    }

    singer::SingOptions flat;
    flat.flatEveryOther = true;
    const std::vector<double> flatScores = TubeScores(Sing(flat, seconds), untilMs);
    ASSERT_EQ(flatScores.size(), onPitch.size());
    for (size_t t = 1; t < onPitch.size(); t += 2) {
        EXPECT_LE(flatScores[t], onPitch[t] - 0.1) << "flat tube " << t;
    }

    singer::SingOptions silent;
    silent.silent = true;
    int scored = 0;
    for (const SongVertex& v : Sing(silent, seconds)) {
        if (v.mHitCount > 0) {
            ++scored;
            EXPECT_EQ(v.mScoreSum, 0.0f) << "vertex at " << v.mTime << " ms";
        }
    }
    EXPECT_GE(scored, 16) << "the silent singer's updates are scored too, with 0";
}

// 50 ms bursts of a -12 dBFS 1 kHz tone, heard through the microphone voice
// with the standard presets: each burst on the master output and its echo
// 0.2 s (6,400 samples) later at the echo's share of the dry level.
TEST_F(KaraokeSingingTest, CaptureIsPlayedThroughWithItsEcho) {
    const uint32_t rate = 22050;
    std::vector<int16_t> samples(static_cast<size_t>(5 * rate), 0);
    const double amplitude = 32767.0 * std::pow(10.0, -12.0 / 20.0);
    for (int burst = 0; burst < 6; ++burst) {
        const size_t begin = static_cast<size_t>((1.0 + 0.6 * burst) * rate);
        for (size_t i = 0; i < rate / 20; ++i) {
            samples[begin + i] = static_cast<int16_t>(
                std::lround(amplitude * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        }
    }
    const fs::path wav = mFolder / "bursts.wav";
    WriteBytes(wav, singer::WavImage(samples, rate));
    std::string error;
    ASSERT_TRUE(host::microphone::SetSource(wav.string(), &error)) << error;

    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxAudio::mAudio->InGameLoad();
        cQoxAudio::mAudio->InGameInit();
        while (host::Now() < OSSecondsToTicks(int64_t{5})) {
            Frame();
        }
        cQoxAudio::mAudio->InGamePurge();
    });

    // From the second burst on, away from the voice's start.
    int checked = 0;
    size_t start = 32000 * 3 / 2;
    while (checked < 4) {
        while (start < heard.size() && std::abs(heard[start]) < 300) {
            ++start;
        }
        ASSERT_LT(start + 14000, heard.size()) << "burst " << checked;
        // The whole burst (1,600 samples at 32 kHz) with silence either side.
        start -= 200;
        const size_t length = 2000;
        const auto correlate = [&](size_t lag) {
            return singertest::Correlate(heard, start, length, lag);
        };
        const double dry = correlate(0);
        const size_t bestLag = singertest::BestLag(heard, start, length, 6300, 6500);
        EXPECT_EQ(bestLag, 6400u) << "burst " << checked;
        EXPECT_NEAR(correlate(6400) / dry, 0.26461646 / 1.9403431, 0.02 * 0.1364)
            << "burst " << checked;
        ++checked;
        start += 19200 - 2000;
    }
}

}  // namespace
