// The interactive-music player on the audio root, over a disc with two
// front-end songs whose events record themselves in a project variable
// ("start" 1, "pause" 2, "resume" 3, "end" 4) and whose "finish" event calls
// the player back as a song's end does.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cVandlish.h"
#include "audio/music/MndrCore.h"
#include "audio/music/player/cMndrMusic.h"
#include "core/shell/shell_links.h"
#include "core/thread/ThreadTypes.h"
#include "files_fixture.h"
#include "game_audio_fixture.h"
#include "gamedata/igcdb/IGCAudioServices.h"
#include "music_writer.h"
#include "support/engine/engine_machine.h"

namespace {

using Audio::cMndrMusic;
using Audio::cQoxAudio;

// Node a branches to itself for all values from 0 to 127, so the song repeats until something
// stops it. Its end comes from the finish event alone, which leaves the variable untouched; the
// other four events overwrite it.
constexpr const char* kSongSource = R"(project 0
build 1
track 0 file "track.mus" lead 3500 head 64
region 0 2000
node a region 1 track 0 bars 1 beats 4
branch 0 127 a
variable heard 0
event 1 start
  goto a
  set var 0 1
event 2 pause
  set var 0 2
event 3 resume
  set var 0 3
event 4 end
  set var 0 4
event 5 finish
  callback 0 0
)";

// Writes a front-end song folder: the map, its event names and a stream
// head of one seek entry.
void WriteSong(const filestest::DiscDirectory& disc, const std::string& folder,
               const std::string& source = kSongSource) {
    std::vector<uint8_t> map;
    std::vector<uint8_t> names;
    std::string error;
    // A fatal assertion in a helper ends just the helper. If the text does not compile, the test
    // is marked failed but its caller carries on without this song's files.
    ASSERT_TRUE(musicmap::CompileMapText(source, "song.txt", &map, &names, &error)) << error;
    const std::string base = "data/audio/Music/Fe_music/" + folder + "/";
    disc.Write(base + "track.mpf", map);
    disc.Write(base + "track.pfe", names);
    std::vector<uint8_t> head(64, 0);
    // Byte 15 is the low byte of the big-endian word at 12, the second word of the entry that
    // starts at 8. All other bytes stay zero, and the size of 64 agrees with the head size in the
    // song's map.
    head[15] = 40;  // header offset 40, file offset 0
    disc.Write(base + "track.mus", head);
}

// The last event the song recorded, 0 for none; waits for the service
// thread's passes first.
int Heard() {
    // The wait comes before the lock is taken, so the service thread is free to run its passes
    // meanwhile. The variable is then read under the lock, because that thread works on the same
    // projects.
    JX::Thread::ThreadSleep(150);
    MNDRI_lock(Mndr::kLockWaitForever);
    int value = 0;
    // All project slots are searched because the song's slot is not known here. If several were
    // loaded, the last one would win; these tests have one song at a time.
    for (Mndr::MNDRFINDERSTATE* project : Mndr::mdstates) {
        if (project != nullptr) {
            value = MNDRI_getvariable(project, 0);
        }
    }
    MNDRI_unlock();
    return value;
}

// Clears the recorded event so that a later value must come from something that happened
// afterwards, not from the song's earlier start.
void ResetHeard() {
    MNDRI_lock(Mndr::kLockWaitForever);
    for (Mndr::MNDRFINDERSTATE* project : Mndr::mdstates) {
        if (project != nullptr) {
            MNDRI_setvariable(project, 0, 0);
        }
    }
    MNDRI_unlock();
}

// Updates the player a frame at a time until `done` or about 20 s.
template <class Done>
bool UpdateUntil(cMndrMusic& /*music*/, Done done) {
    // 1200 frames of 16 ms come to about 19 seconds. The condition is tested before each update,
    // so nothing is updated if it already holds, and it is evaluated once more for the result; it
    // should therefore have no side effects.
    for (int frame = 0; frame < 1200 && !done(); ++frame) {
        cQoxAudio::mAudio->Update();
        JX::Thread::ThreadSleep(16);
    }
    return done();
}

// A folder for each of the eight front-end songs, whichever is drawn.
void WriteFrontEndSongs(const filestest::DiscDirectory& disc) {
    // The player's names carry a folder prefix with a backslash, while WriteSong adds its own path
    // with forward slashes. The prefix is cut off so that it does not appear twice.
    for (const char* name : cMndrMusic::kFeTrackNames) {
        WriteSong(disc, std::string(name).substr(std::strlen("Fe_music\\")));
    }
}

// Runs `body` with the audio root up over `disc`.
void WithMusic(const filestest::DiscDirectory& disc,
               const std::function<void(cQoxAudio&, cMndrMusic&)>& body) {
    gameaudiotest::RecordingStandIns standIns;
    Audio::SetAudioStandIns(&standIns);
    support::RunWithEngineFiles(disc.Path(), [&] {
        cQoxAudio::QoxAudio_InitStage1Fast(Audio::kSoundDefMode1);
        cQoxAudio* root = cQoxAudio::mAudio;
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->GetMndrMusic(), nullptr);
        body(*root, *root->GetMndrMusic());
        // The root is taken down first, then the low-level audio beneath it. The links are reset
        // last, so the next test does not find this one's audio link.
        cQoxAudio::QoxAudio_DeInit();
        gameaudiotest::DestroyLowLevelAudio();
    });
    Audio::SetAudioStandIns(nullptr);
    shell::ResetLinks();
}

// Play states a wish; loading and starting the song happen over the following updates. The frames
// must therefore be run until the player reports that it is playing.
void StartFrontEndMusic(cMndrMusic& music) {
    music.Play();
    ASSERT_TRUE(UpdateUntil(music, [&] { return music.GetState() == cMndrMusic::kStatePlaying; }));
}

// The eight places hold eight songs, each a source the disc compiles; the
// draw never gives the same index, so never the same song, twice in a row.
TEST(MndrMusic, FrontEndSongsNeverRepeatASongTwiceInARow) {
    std::set<std::string> folders;
    for (const char* name : cMndrMusic::kFeTrackNames) {
        const std::string folder(name);
        ASSERT_EQ(folder.rfind("Fe_music\\", 0), 0u) << folder;
        const std::string song = folder.substr(9);
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(ENCORE_CONTENT_DIR) +
                                                     "/music/fe/" + song + ".txt"))
            << song << " has no source on the disc";
        folders.insert(song);
    }
    EXPECT_EQ(folders.size(), 8u) << "a song takes two places";

    filestest::DiscDirectory disc;
    // The disc holds no songs here. The draw still advances the index, so a thousand draws can be
    // checked without waiting for any song to play.
    WithMusic(disc, [](cQoxAudio&, cMndrMusic& music) {
        std::set<int> seen;
        int last = music.GetLastFeSong();
        for (int draw = 0; draw < 1000; ++draw) {
            music.LoadNextFeSong();
            const int index = music.GetLastFeSong();
            ASSERT_NE(index, last) << "draw " << draw;
            ASSERT_GE(index, 0);
            ASSERT_LT(index, cMndrMusic::kFeSongCount);
            // Before the first draw the last index may be negative and must not be used to look up
            // a name.
            if (last >= 0) {
                ASSERT_STRNE(cMndrMusic::kFeTrackNames[index], cMndrMusic::kFeTrackNames[last])
                    << "draw " << draw;
            }
            seen.insert(index);
            last = index;
        }
        EXPECT_EQ(seen.size(), 8u);
        music.UnloadTrack();
    });
}

TEST(MndrMusic, VolumeIsTrackTimesUserTimesSevenTenths) {
    filestest::DiscDirectory disc;
    WithMusic(disc, [](cQoxAudio& root, cMndrMusic& music) {
        // The third case shows the scaling of an uneven value: 0.7502748 x 1.0 x 0.7 is about
        // 0.525, which becomes 52 percent.
        const struct {
            float track;
            float user;
            int percent;
        } cases[] = {{1.0f, 0.5f, 35}, {1.0f, 1.0f, 70}, {0.7502748f, 1.0f, 52}, {0.0f, 1.0f, 0}};
        for (const auto& c : cases) {
            root.SetMusicUserVolume(c.user);
            music.SetTrackMusicVolume(c.track);
            EXPECT_EQ(Mndr::volscale, c.percent) << c.track << " x " << c.user;
        }
    });
}

TEST(MndrMusic, BeatsSignalOnOddBeatsOfTheFirstSixteen) {
    filestest::DiscDirectory disc;
    // Static, so the callback can count without capturing anything. The count keeps growing, which
    // is why the loop compares it before and after each beat.
    static int signals = 0;
    static std::vector<int> signalled;
    WithMusic(disc, [](cQoxAudio&, cMndrMusic& music) {
        cMndrMusic::SetBeatSignal([] { ++signals; });
        // The pattern spans 32 beats: odd beats up to 15 signal, 17 to 32 stay silent, and 33
        // counts as the first beat of the next round. A beat reported twice, like the leading 1,
        // signals once.
        const int beats[] = {1, 1, 2, 3, 4, 15, 16, 17, 19, 32, 33};
        const bool expected[] = {true,  false, false, true,  false, true,
                                 false, false, false, false, true};
        for (size_t i = 0; i < std::size(beats); ++i) {
            const int before = signals;
            music.TakeBeat(beats[i]);
            EXPECT_EQ(signals - before, expected[i] ? 1 : 0) << "beat " << beats[i] << " at " << i;
        }
        cMndrMusic::SetBeatSignal(nullptr);
    });
}

TEST(MndrMusic, ManualAndFrontEndPauseStopAndEvents) {
    filestest::DiscDirectory disc;
    WriteSong(disc, "spotlight");
    WithMusic(disc, [](cQoxAudio&, cMndrMusic& music) {
        // Manual: steered by events.
        music.LoadTrack("Fe_music/spotlight", true);
        ASSERT_TRUE(music.IsTrackLoaded());
        EXPECT_FALSE(music.LoadTrackAsync("Fe_music/spotlight", true)) << "a song is loaded";
        EXPECT_FALSE(music.CallEvent("Start")) << "names are case-sensitive";
        EXPECT_FALSE(music.CallEvent("nothing"));
        EXPECT_EQ(Heard(), 0) << "an unknown name sends nothing";
        // For a manual song, pausing sends the song's own pause event and records a stop request
        // at the same time. Up to here nothing was heard, so loading manually does not send a
        // start.
        music.Pause();
        EXPECT_EQ(Heard(), 2);
        EXPECT_EQ(music.GetRequested(), cMndrMusic::kRequestStop);
        music.Resume();
        EXPECT_EQ(Heard(), 3);
        music.Stop();
        EXPECT_TRUE(music.IsManual()) << "a manual song ignores Stop";
        EXPECT_EQ(music.GetState(), cMndrMusic::kStateLoaded);
        music.UnloadTrack();
        EXPECT_FALSE(music.IsTrackLoaded());

        // Front-end mode with nothing requested: Pause does nothing.
        music.FePause();
        // With no song and no request to play, the stop request has to survive both Stop and
        // Pause. A change here would make a later resume act on music nobody asked for.
        music.Stop();
        EXPECT_EQ(music.GetRequested(), cMndrMusic::kRequestStop);
        music.Pause();
        EXPECT_EQ(music.GetRequested(), cMndrMusic::kRequestStop);
    });
}

TEST(MndrMusic, EnsurePauseHappensAndTheHomeButtonsSave) {
    filestest::DiscDirectory disc;
    WriteFrontEndSongs(disc);
    WithMusic(disc, [](cQoxAudio& root, cMndrMusic& music) {
        StartFrontEndMusic(music);
        EXPECT_EQ(Heard(), 1);
        music.FePause();
        // No frame is updated between the request and this call, so the call itself has to carry
        // the player through to the paused state.
        music.EnsurePauseHappens();
        EXPECT_EQ(music.GetState(), cMndrMusic::kStatePaused);
        EXPECT_EQ(Heard(), 2);

        music.FeResume();
        ASSERT_TRUE(
            UpdateUntil(music, [&] { return music.GetState() == cMndrMusic::kStatePlaying; }));
        // 3 rather than 1: the song goes on through its resume event and is not started afresh.
        EXPECT_EQ(Heard(), 3);
        // The Home Button's save of state: the system pause, then the wait.
        shell::IAudioLink* link = shell::GetLinks().audio;
        link->Pause(Audio::kPauseSystem);
        link->EnsureMusicPauseHappens();
        EXPECT_EQ(music.GetState(), cMndrMusic::kStatePaused);
        EXPECT_EQ(Heard(), 2);
        link->Resume(Audio::kPauseSystem);
        EXPECT_EQ(music.GetRequested(), cMndrMusic::kRequestPlay);

        // The preview fade keeps the root's pause from the player.
        root.SetPreviewFade(true);
        root.Pause(Audio::kPauseGame);
        EXPECT_EQ(music.GetRequested(), cMndrMusic::kRequestPlay);
        root.Resume(Audio::kPauseGame);
        root.SetPreviewFade(false);

        // The front end's purge unloads the song.
        root.FePurge();
        EXPECT_FALSE(music.IsTrackLoaded());
    });
}

TEST(MndrMusic, SongEndFadesOutThenTheNextSongStarts) {
    filestest::DiscDirectory disc;
    WriteFrontEndSongs(disc);
    WithMusic(disc, [](cQoxAudio&, cMndrMusic& music) {
        StartFrontEndMusic(music);
        // A copy of the text is kept, because the player's folder changes when the next song is
        // loaded.
        const std::string first = music.GetFolder();
        ResetHeard();
        ASSERT_TRUE(music.CallEvent("finish"));
        JX::Thread::ThreadSleep(150);
        // Four seconds of frames: still the same song until the fade ends.
        int frames = 0;
        // Each turn calls the player's Update directly and without sleeping, so the fade is
        // counted in updates, not in real time. Four seconds at 60 updates each is 240, with five
        // either way allowed; the limit of 400 keeps a missing fade from hanging the test.
        while (music.IsTrackLoaded() && frames < 400) {
            music.Update();
            ++frames;
        }
        EXPECT_GE(frames, 235);
        EXPECT_LE(frames, 245);
        ASSERT_TRUE(
            UpdateUntil(music, [&] { return music.GetState() == cMndrMusic::kStatePlaying; }));
        EXPECT_NE(std::string(music.GetFolder()), first);
        EXPECT_EQ(Heard(), 1) << "the next song got its start";
        music.UnloadTrack();
    });
}

TEST(MndrMusic, CutScenesLoadStepAndUnloadTheirSongThroughTheRoot) {
    filestest::DiscDirectory disc;
    WriteSong(disc, "spotlight");
    WithMusic(disc, [](cQoxAudio& root, cMndrMusic& music) {
        // The user volume is fixed at full so that the cut scene's track volume alone sets the
        // result: 0.7502748 x 0.7 gives 52 percent.
        root.SetMusicUserVolume(1.0f);
        IGCAudio().MndrLoadTrack("Fe_music/spotlight", true);
        ASSERT_TRUE(music.IsTrackLoaded());
        EXPECT_TRUE(music.IsManual());
        IGCAudio().MndrMusicEvent("pause");
        EXPECT_EQ(Mndr::volscale, 52) << "the cut scene's track volume, 0.7502748";
        EXPECT_EQ(Heard(), 2);
        IGCAudio().MndrUnloadTrack();
        EXPECT_FALSE(music.IsTrackLoaded());
        // The cut scene's speaker reaches the root's announcer.
        ASSERT_NE(root.GetVandlish(), nullptr);
        IGCAudio().VandlishLoadSpeaker(4);
        EXPECT_EQ(root.GetVandlish()->GetSpeakerCount(), 1);
        IGCAudio().VandlishUnloadAllSpeakers();
        EXPECT_EQ(root.GetVandlish()->GetSpeakerCount(), 0);
    });
    // Without the root the requests go nowhere.
    IGCAudio().MndrLoadTrack("Fe_music/spotlight", true);
}

TEST(MndrMusic, SongsThatCannotPlayLoadSilent) {
    filestest::DiscDirectory disc;
    // No event names.
    disc.Write("data/audio/Music/cs/nonames/track.mpf", filestest::Pattern(200));
    // A map too large for the buffer.
    WriteSong(disc, "big");
    // WriteSong has just stored valid event names and a stream head. Replacing the map alone makes
    // its size the one reason this song cannot play.
    disc.Write("data/audio/Music/Fe_music/big/track.mpf", filestest::Pattern(40000));
    WithMusic(disc, [](cQoxAudio&, cMndrMusic& music) {
        for (const char* folder : {"cs/nonames", "Fe_music/big", "cs/absent"}) {
            music.LoadTrack(folder, true);
            // A song that fails still occupies the player: it counts as loaded, with -1 as its
            // handle, and has to be unloaded before another can be taken. Events sent to it are
            // refused.
            EXPECT_TRUE(music.IsTrackLoaded()) << folder;
            EXPECT_FALSE(music.CallEvent("start")) << folder;
            EXPECT_EQ(music.GetTrackHandle(), -1) << folder;
            music.UnloadTrack();
            EXPECT_FALSE(music.IsTrackLoaded()) << folder;
        }
    });
}

}  // namespace
