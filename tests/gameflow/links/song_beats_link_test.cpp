// The dance code's beat grid in the game: the loaded song's beats once the
// song player has its soundtrack, the constant 120 beats a minute before
// and after.

#include <gtest/gtest.h>

#include <vector>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "gameflow/links/song_beats_link.h"
#include "song_fixture.h"
#include "temp_folder_test.h"

namespace {

class SongBeatsLinkTest : public support::TempFolderTest {
protected:
    SongBeatsLinkTest() : TempFolderTest("encore-song-beats") {}
};

TEST_F(SongBeatsLinkTest, TheLoadedSongsBeatsReplaceTheConstantGrid) {
    // 100 beats a minute, the first beat 0.3 s in: nothing a 120 grid
    // from time 0 would answer.
    songtest::WriteSongFolder(mFolder, "t1", {},
                              "[TRACK-INFO]\ntrack_item_db_id = 30\n"
                              "[BEAT-INFO]\nBPM = 100\n300000 900000 1500000\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    const cLoadedSongBeats beats;
    EXPECT_FLOAT_EQ(beats.BPM(), 120.0f) << "no audio";
    EXPECT_FLOAT_EQ(beats.BeatNumberToMs(2), 1000.0f);
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        Audio::cQoxMusic* music = Audio::cQoxAudio::mAudio->GetQoxMusic();
        ASSERT_NE(music, nullptr);
        EXPECT_FLOAT_EQ(beats.BPM(), 120.0f) << "no song loaded";
        songtest::LoadTrack(music, 0);
        Audio::cSoundtrackData* data = music->getSoundtrackData();
        ASSERT_NE(data, nullptr);
        EXPECT_FLOAT_EQ(beats.BPM(), 100.0f);
        EXPECT_EQ(beats.getNumBeats(), 3);
        for (int beat = 0; beat < 3; ++beat) {
            SCOPED_TRACE(beat);
            EXPECT_FLOAT_EQ(beats.BeatNumberToMs(beat),
                            static_cast<float>(data->BeatNumberToMs(beat)));
            EXPECT_FLOAT_EQ(beats.getBeatLength(beat),
                            static_cast<float>(data->getBeatLength(beat)));
        }
        EXPECT_FLOAT_EQ(beats.BeatNumberToMs(1), 900.0f);
        EXPECT_EQ(beats.getBeatNumber(850), 1);
        // A choreography running past the song: its beats follow on at the
        // last beat's length instead of folding onto the song's start.
        EXPECT_FLOAT_EQ(beats.BeatNumberToMs(3), 2100.0f);
        EXPECT_FLOAT_EQ(beats.BeatNumberToMs(10), 6300.0f);
        EXPECT_FLOAT_EQ(beats.getBeatLength(3), 600.0f);
        EXPECT_EQ(BeatToTimelineMs(beats, 1'000'000'000), 2147483647) << "saturates";
        EXPECT_EQ(beats.getBeatNumber(5000), 2) << "a time past the song is its last beat";
        music->UnloadTrack();
        EXPECT_FLOAT_EQ(beats.BPM(), 120.0f) << "unloaded";
        EXPECT_FLOAT_EQ(beats.BeatNumberToMs(1), 500.0f);
    });
}

}  // namespace
