// Previews, looping tracks and the singer of the next passage on a running
// machine with the tone song.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/song_player_seams.h"
#include "core/files/ByteOrder.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "rvl/os.h"
#include "song_fixture.h"
#include "temp_folder_test.h"

namespace {

using namespace Audio;

class SongPreviewTest : public support::TempFolderTest {
protected:
    SongPreviewTest() : TempFolderTest("encore-song-preview") {}
};

// One whole game frame. Messages posted by the audio update are readable when this returns, and
// they stay so until the next call updates the bus again.
void Frame() {
    cQoxAudio::mAudio->Update();
    cMsgBus::ms_instance->Update();
    OSSleepMilliseconds(16);
}

// Highest absolute sample from `from` up to but not including `to`, cut to the samples there are;
// an empty range gives 0.
int32_t Loudest(const std::vector<int32_t>& heard, size_t from, size_t to) {
    int32_t peak = 0;
    for (size_t i = from; i < to && i < heard.size(); ++i) {
        peak = std::max(peak, std::abs(heard[i]));
    }
    return peak;
}

TEST_F(SongPreviewTest, PreviewFadesInRestartsAndFadesOut) {
    songtest::WriteSongFolder(mFolder, "t1", {}, "[TRACK-INFO]\ntrack_item_db_id = 30\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    std::filesystem::create_directories(mFolder / "data/itemdb");
    // The stream is a temporary, so the file is closed and complete at the end of the statement,
    // before the item database is created from it. The entry ties item 30, the id in track.inf, to
    // a preview start at 0.5 s.
    std::ofstream(mFolder / "data/itemdb/Songs.xml")
        << "<EXPORTSONGS><G_ID>30</G_ID><PREVIEWSTARTTIME>0.5</PREVIEWSTARTTIME></EXPORTSONGS>";
    songtest::GameStandIns standIns;
    standIns.inFrontEnd = true;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        // Must exist before PreviewStart, which finds the start time of an item through it.
        ASSERT_NE(ItemDB::Create(), nullptr);
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        cQoxAudio::mAudio->SetPreviewFade(true);
        music->PreviewStart(31);  // not in the item database
        EXPECT_FALSE(music->IsPreviewLoading());
        for (int i = 0; i < 10; ++i) {
            Frame();
        }
        const size_t before = heard.size();
        EXPECT_EQ(Loudest(heard, 0, before), 0) << "silent before the preview";

        music->PreviewStart(30);
        EXPECT_TRUE(music->IsPreviewLoading());
        // The load advances only through Frame, so the loop has to keep calling it until the
        // preview starts by itself; no Start call is needed.
        while (!music->IsStarted()) {
            Frame();
        }
        EXPECT_TRUE(music->IsPreview());
        EXPECT_EQ(music->getSongInfo(), nullptr) << "previews load no chart";
        std::vector<float> fade;
        for (int i = 0; i < 100; ++i) {
            // Read before the frame runs, so entry 0 is the value at the moment the preview
            // started.
            fade.push_back(music->GetFadeValue());
            Frame();
        }
        EXPECT_LT(fade[0], 0.1f);
        // 0.3 s is about 18 frames of 16 ms, so entry 9 is near one half. The tolerance of 0.07
        // allows for a shift of one frame, which is about 0.055.
        EXPECT_NEAR(fade[9], 9.0f / 18.0f, 0.07f) << "0.3 s to full";
        EXPECT_FLOAT_EQ(fade[25], 1.0f);
        EXPECT_GT(Loudest(heard, before, heard.size()), 1000);
        // 1.5 s of the 2 s song from 0.5 s: it played out and began again
        // with the same fade-in.
        int restarts = 0;
        for (size_t i = 1; i < fade.size(); ++i) {
            // A restart shows as a drop from exactly 1 to below 0.1. The 100 frames cover 1.6 s,
            // so with 1.5 s per pass just one fits.
            restarts += fade[i] < 0.1f && fade[i - 1] == 1.0f ? 1 : 0;
        }
        EXPECT_EQ(restarts, 1);
        EXPECT_TRUE(music->IsStarted());

        music->PreviewEnd();
        int frames = 0;
        // 0.5 s of fade is about 31 frames. The cap of 100 stops the loop if the track is never
        // unloaded.
        while (music->IsTrackLoaded() && frames < 100) {
            Frame();
            ++frames;
        }
        EXPECT_FALSE(music->IsTrackLoaded());
        EXPECT_NEAR(frames, 30, 2) << "unloaded once the 0.5 s fade-out reached 0";
        EXPECT_EQ(cMsgBus::ms_instance->ReadFrameMsg<MusicEndedMsg>(), nullptr);
        // The database was created in this body, so it is removed here, before the machine is torn
        // down. The static pointer is cleared as well so that later tests do not see a deleted
        // object.
        delete ItemDB::Instance();
        ItemDB::spInstance = nullptr;
    });
}

TEST_F(SongPreviewTest, LoopingTrackCountsItsBeats) {
    // No BPM is given, so the 500 ms beat length expected below can only come from the number in
    // the list.
    songtest::WriteSongFolder(mFolder, "t1", {},
                              "[TRACK-INFO]\ntrack_category = \"fe\"\n[BEAT-INFO]\n500000\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        songtest::LoadTrack(music, 0);
        ASSERT_TRUE(music->IsLooping());
        music->Start();
        std::vector<int> beats;
        for (int i = 0; i < 100; ++i) {
            Frame();
            for (auto* m = cMsgBus::ms_instance->ReadFrameMsg<sBeatMsg>(); m != nullptr;
                 m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
                beats.push_back(m->mBeat);
                EXPECT_EQ(m->mBeatLengthMs, 500);
                EXPECT_EQ(m->mLastBeat, 0);
            }
        }
        // 100 frames are 1.6 s, which at 500 ms a beat gives at least beats 0, 1 and 2. Only the
        // lower bound is checked because the stream needs some time to start.
        ASSERT_GE(beats.size(), 3u);
        for (size_t i = 0; i < beats.size(); ++i) {
            EXPECT_EQ(beats[i], static_cast<int>(i)) << "the running count";
        }
        music->UnloadTrack();
    });
}

// Fixes the look-ahead for the singer at one second.
class Delay final : public iSongPlayerSeams {
public:
    float GetDisplayDelay() override { return 1.0f; }
};

void PutVertex(std::vector<uint8_t>& out, float ms, uint32_t kind, uint32_t singer) {
    const size_t at = out.size();
    // The record is 48 bytes, and resize fills the new ones with zero, so fields not written below
    // read as 0.
    out.resize(at + 48);
    uint32_t bits = 0;
    // Copies the bits of the float so that they can be stored big-endian like the integers:
    // 1000.0f becomes 44 7A 00 00.
    std::memcpy(&bits, &ms, 4);
    JX::Endian::big_put(out.data() + at, bits, 4);
    JX::Endian::big_put(out.data() + at + 4, kind, 4);
    JX::Endian::big_put(out.data() + at + 8, singer, 4);
    JX::Endian::big_put(out.data() + at + 16, 60, 1);
    JX::Endian::big_put(out.data() + at + 18, 65535, 2);
}

TEST_F(SongPreviewTest, SingerOfTheNextPassage) {
    songtest::WriteSongFolder(mFolder, "t1", {}, "[TRACK-INFO]\ntrack_item_db_id = 5\n");
    songtest::WriteTrackList(mFolder, {"t1"});
    std::vector<uint8_t> chart(20);
    // The count at offset 8 of the 20-byte header must match the number of PutVertex calls that
    // follow. Two records make the file 20 + 2 * 48 = 116 bytes.
    JX::Endian::big_put(chart.data() + 8, 2, 4);
    PutVertex(chart, 1000.0f, 1, 1);
    PutVertex(chart, 1500.0f, 0, 1);
    // Written next to the song files, whose folder WriteSongFolder has already created; the
    // temporary stream closes the file before the machine boots.
    std::ofstream(mFolder / "data/audio/Music/t1/karaoke.bts", std::ios::binary)
        .write(reinterpret_cast<const char*>(chart.data()),
               static_cast<std::streamsize>(chart.size()));
    songtest::GameStandIns standIns;
    std::vector<int32_t> heard;
    Delay delay;
    SetSongPlayerSeams(&delay);
    songtest::RunSongMachine(mFolder, standIns, heard, [&] {
        cQoxMusic* music = cQoxAudio::mAudio->GetQoxMusic();
        songtest::LoadTrack(music, 0);
        ASSERT_NE(music->getSongInfo(), nullptr);
        cCommonBE::Data.gameType = kGameTypeKaraokeCoop;
        EXPECT_EQ(music->getCurrentSingingPlayer(), kSingingPlayerNobody)
            << "1,000 ms away is beyond 0.9 of a 1 s look-ahead";
        music->Start();
        // At 200 ms the passage at 1000 ms is at most 800 ms away, inside the limit of 900, so its
        // singer is now reported.
        while (music->GetSongTimeMS(true) < 200) {
            Frame();
        }
        EXPECT_EQ(music->getCurrentSingingPlayer(), kSingingPlayer2) << "the vertex's co-op singer";
        // The same vertex gives player 1 in a solo game, so the result depends on the game type
        // and not on the chart alone.
        cCommonBE::Data.gameType = kGameTypeKaraokeSolo;
        EXPECT_EQ(music->getCurrentSingingPlayer(), kSingingPlayer1);
        // The game type is global state and would carry over into later tests.
        cCommonBE::Data.gameType = kGameTypeInvalid;
        music->UnloadTrack();
    });
    // Cleared because `delay` is a local object that ends with this test.
    SetSongPlayerSeams(nullptr);
}

}  // namespace
