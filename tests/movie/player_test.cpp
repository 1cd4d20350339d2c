// The movie player over the test codec and fake renderers, on a booted
// machine with the test movies in a temporary disc folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/System.h"
#include "chunk_writer.h"
#include "core/thread/ThreadTypes.h"
#include "engine_fixture.h"
#include "graph_fixture.h"
#include "host/audio.h"
#include "movie/AudioDecoder_JXXA.h"
#include "movie/AudioRenderer_Qzac.h"
#include "movie/EventLogger.h"
#include "movie/FormatIds.h"
#include "movie/MoviePlayer2.h"
#include "movie/MovieTimer.h"
#include "movie/VideoRenderableManager.h"
#include "rvl/os.h"
#include "support/engine/engine_machine.h"
#include "support/movie/fake_movie_renderers.h"
#include "support/movie/test_movie.h"
#include "support/movie/test_video_codec.h"
#include "support/temp_folder_test.h"
#include "test_allocator.h"

namespace {

namespace ac = qz::audio::core;
using qz::movie::MoviePlayer2;
using qz::movie::PlaybackRequest;
using qz::movie::VideoRenderable;
using support::movie::FakeRenderableOperations;
using support::movie::FakeVideoRenderer;
using support::movie::RecordingSubtitleRenderer;
using support::movie::TestFrame;
using support::movie::TestMovieContents;

// One displayed game frame at 60 Hz.
constexpr int kDisplayFrameMs = 16;

// A player with the fakes it draws to. The order of use is Build, queue and pump, then Finish. The
// player is handed pointers to the other members, so it is created after them and deleted in
// Finish while they still exist.
struct PlayerRig {
    movietest::TestAllocator allocator;
    FakeVideoRenderer videoRenderer;
    FakeRenderableOperations operations;
    RecordingSubtitleRenderer subtitleRenderer;
    MoviePlayer2* player = nullptr;

    // With an audio engine, the player plays sound through the movie's XA
    // decoder and voice.
    void Build(ac::System* system = nullptr, const graphtest::MasterVoice* master = nullptr) {
        // Without a master voice the player gets null for both the voice and the output, and no
        // audio plug-ins are registered below, so a test may register its own.
        player = new MoviePlayer2(&allocator, system, master != nullptr ? master->voice : nullptr,
                                  master != nullptr ? master->dac : nullptr);
        player->SetVideoRenderer(&videoRenderer);
        player->SetVideoRenderableOperations(&operations);
        player->SetSubtitleRenderer(&subtitleRenderer);
        player->SetNumVideoRenderables(4);
        // The first argument is a 256 KiB stream buffer. Some tests write movies larger than 512
        // KiB so that this buffer is full before the file has been read to its end.
        player->SetMovieStreamerParams(256 * 1024, 0, 0, 0, 0);
        player->RegisterVideoDecoder(support::movie::TestVideoDecoderDesc());
        if (system != nullptr) {
            player->RegisterAudioDecoder(qz::movie::AudioDecoder_JXXA::GetDecoderDesc());
            player->RegisterAudioRenderer(qz::movie::AudioRenderer_Qzac::GetRendererDesc());
        }
    }

    // Presents frames until `done` holds or `limit` display frames passed;
    // whether it held.
    bool PumpUntil(const std::function<bool()>& done, int limit = 2000) {
        // The condition is tested before each frame, so one that already holds presents nothing,
        // and once more after the last sleep. The default limit of 2000 steps of 16 ms is 32 s of
        // the machine's time.
        for (int step = 0; step < limit; ++step) {
            if (done()) {
                return true;
            }
            player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
        }
        return done();
    }

    // Shuts the player down, deletes it, and only then checks the counters, since memory the
    // player holds until its destructor would otherwise count as left over. Works with a movie
    // still playing, which several tests rely on.
    void Finish() {
        player->Shutdown();
        delete player;
        player = nullptr;
        EXPECT_EQ(operations.liveBlocks, 0);
        EXPECT_EQ(allocator.live, 0) << "blocks left allocated";
    }

    // The stamped numbers of the pictures shown, each once, in order.
    std::vector<int32_t> PicturesShown() const {
        // Compares only with the number before, so 0, 0, 1, 1, 0 gives 0, 1, 0. A second playing
        // of the same movie therefore still appears in the list.
        std::vector<int32_t> shown;
        for (const auto& presentation : videoRenderer.presentations) {
            if (shown.empty() || shown.back() != presentation.stampedNumber) {
                shown.push_back(presentation.stampedNumber);
            }
        }
        return shown;
    }
};

// The numbers from first up to first + count, the end left out: Range(0, 3) is 0, 1, 2, and a
// count of 0 gives an empty list.
std::vector<int32_t> Range(int32_t first, int32_t count) {
    std::vector<int32_t> values;
    for (int32_t value = first; value < first + count; ++value) {
        values.push_back(value);
    }
    return values;
}

// Keeps the movies in a temporary folder that Run presents to the machine as its disc. A test
// writes its files first and then starts the machine, one or more times.
class MoviePlayerTest : public support::TempFolderTest {
protected:
    MoviePlayerTest() : TempFolderTest("movie-player") {}

    // An ASSERT leaves only the function it stands in, so a failed write is reported here while
    // the calling test goes on.
    void WriteMovie(const std::string& name, const TestMovieContents& contents) {
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / name).string(),
                                               support::movie::TestMovieBytes(contents)));
    }

    // Runs the body on a machine started for this call and expects it to exit with 0. An ASSERT
    // that fails inside the body ends the body, not the test around it.
    void Run(const std::function<void()>& body) {
        EXPECT_EQ(support::RunWithEngineFiles(mFolder.string(), body), 0);
    }

    // The name is stored as a pointer, not copied here, so it has to outlive the request; the
    // callers pass string literals or names from such tables.
    static PlaybackRequest Request(const char* movie) {
        PlaybackRequest request;
        request.mpMovieFileName = movie;
        return request;
    }
};

// With neither an audio engine nor sound in use, only the stopwatch paces the movie. The display
// runs faster than the pictures, so each of the 20 has to be seen, and the renderer is set up just
// once, for the movie's 32 by 16.
TEST_F(MoviePlayerTest, SilentMoviePlaysEveryFrameInOrderOnTheStopwatchAndFinishes) {
    TestMovieContents contents;
    contents.frameCount = 20;
    WriteMovie("silent.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest request = Request("silent.vp6");
        EXPECT_EQ(rig.player->QueuePlaybackRequest(&request), 1);
        EXPECT_FALSE(rig.player->IsFinished());
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_EQ(rig.PicturesShown(), Range(0, 20));
        EXPECT_EQ(rig.videoRenderer.initSizes,
                  (std::vector<std::pair<uint32_t, uint32_t>>{{32, 16}}));
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, RequestIdsCountFromOneAndConfigurationAfterTheFirstIsIgnored) {
    TestMovieContents contents;
    contents.frameCount = 4;
    WriteMovie("a.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStateIdle);
        const PlaybackRequest request = Request("a.vp6");
        EXPECT_EQ(rig.player->QueuePlaybackRequest(&request), 1);
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStatePlaying);
        // From here on the three settings try to replace what the first request has fixed. Had
        // they been taken, pictures would reach this second renderer, which has to stay empty.
        FakeVideoRenderer otherRenderer;
        rig.player->SetVideoRenderer(&otherRenderer);
        rig.player->SetNumVideoRenderables(2);
        rig.player->SetMovieStreamerParams(1024, 0, 0, 0, 0);
        EXPECT_EQ(rig.player->QueuePlaybackRequest(&request), 2);
        EXPECT_EQ(rig.player->QueuePlaybackRequest(&request), 3);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_TRUE(otherRenderer.presentations.empty());
        // Three movies of four frames on four frame buffers each time.
        EXPECT_EQ(rig.PicturesShown(), (std::vector<int32_t>{0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}));
        EXPECT_EQ(rig.operations.prepares % 4, 0);
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, FailedRequestsAreKeptUpToTenAndThePlayerThenReportsFinished) {
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest missing = Request("missing.vp6");
        // Eleven requests for a file that does not exist, against a list that holds ten. Queueing
        // succeeds and hands out an id each time; the failure comes later, when the request is
        // worked on.
        for (int32_t id = 1; id <= 11; ++id) {
            EXPECT_EQ(rig.player->QueuePlaybackRequest(&missing), id);
        }
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_EQ(rig.player->GetFailedRequestsListSize(), 10u);
        ASSERT_NE(rig.player->RetrieveFromFailedRequestsList(), nullptr);
        // The list now holds ids 2 to 11. This is the second call in a row and still gives id 2,
        // so looking at the oldest entry does not remove it.
        EXPECT_EQ(rig.player->RetrieveFromFailedRequestsList()->mRequestId, 2)
            << "the eleventh failure evicts the first";
        EXPECT_TRUE(rig.videoRenderer.presentations.empty());
        rig.Finish();
    });
}

// Goes through each call in a state where it must do nothing as well as in the one where it acts:
// both while idle, Resume while playing, and Pause while already paused. The test ends with the
// movie still playing, so Finish also has to stop it midway.
TEST_F(MoviePlayerTest, PauseAndResumeOnlyActFromPlayingAndPaused) {
    TestMovieContents contents;
    contents.frameCount = 4;
    WriteMovie("a.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        rig.player->Pause();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStateIdle);
        rig.player->Resume();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStateIdle);
        const PlaybackRequest request = Request("a.vp6");
        rig.player->QueuePlaybackRequest(&request);
        rig.player->Resume();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStatePlaying);
        rig.player->Pause();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStatePaused);
        rig.player->Pause();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStatePaused);
        rig.player->Resume();
        EXPECT_EQ(rig.player->GetPlayState(), MoviePlayer2::kStatePlaying);
        rig.Finish();
        // A player built without an allocator is unusable for good: it hands out id 0, which no
        // accepted request gets as ids start at 1, and Shutdown may still be called and leaves the
        // state as it was.
        MoviePlayer2 unusable(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(unusable.GetPlayState(), MoviePlayer2::kStateUnusable);
        EXPECT_EQ(unusable.QueuePlaybackRequest(&request), 0);
        unusable.Shutdown();
        EXPECT_EQ(unusable.GetPlayState(), MoviePlayer2::kStateUnusable);
    });
}

TEST_F(MoviePlayerTest, WhilePausedTheSameFrameIsPresentedAgainAndEachReleaseLowersItsCount) {
    TestMovieContents contents;
    contents.frameCount = 30;
    WriteMovie("a.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest request = Request("a.vp6");
        rig.player->QueuePlaybackRequest(&request);
        // Waits until pictures are flowing, so the pause falls in the middle of the movie and not
        // in its set-up.
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.player->GetCurrentFrameNumber() >= 5; }));
        rig.player->Pause();
        const size_t before = rig.videoRenderer.presentations.size();
        // 30 steps of 16 ms are 480 ms, in which a running clock would move on by 14 frames at 30
        // per second. An unchanged picture therefore shows that the clock stood still.
        for (int step = 0; step < 30; ++step) {
            rig.player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
        }
        const auto& shown = rig.videoRenderer.presentations;
        ASSERT_GT(shown.size(), before + 20);
        // Compares the frame buffer itself, not just its number, so a second buffer with the same
        // picture would be noticed.
        const VideoRenderable* paused = shown[before].frame;
        for (size_t index = before; index < shown.size(); ++index) {
            EXPECT_EQ(shown[index].frame, paused);
        }
        // The renderer holds one drawing; every earlier one was released.
        EXPECT_EQ(rig.videoRenderer.held->mRenderCount, 1);
        rig.player->Resume();
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        // After the pause the movie has to run on to its last picture, number 29 of 30.
        EXPECT_EQ(rig.PicturesShown().back(), 29);
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, ShutdownEndsTheDecodeThreadWhereverItWaits) {
    TestMovieContents small;
    // The two movies differ in picture size, so the second cannot take over the set-up of the
    // first and has to wait for it to end.
    small.frameCount = 40;
    WriteMovie("a.vp6", small);
    TestMovieContents large;
    large.frameCount = 4;
    large.width = 64;
    large.height = 32;
    WriteMovie("b.vp6", large);
    struct Case {
        const char* name;
        // Brings the player to the wait; the movies queued and how far
        // presentation goes before Shutdown.
        std::function<void(PlayerRig&)> reach;
    };
    // Each step leaves the decode thread blocked in a different place. Finish then has to wake it,
    // end it and get all memory back, which the rig checks with its counters.
    const Case cases[] = {
        {"before any request", [](PlayerRig&) {}},
        {"in the first set-up, waiting for the rendering handshake",
         [](PlayerRig& rig) {
             const PlaybackRequest request = Request("a.vp6");
             rig.player->QueuePlaybackRequest(&request);
             // RenderNextFrame is not called here, so nothing answers the handshake and the set-up
             // stays where it is.
             JX::Thread::ThreadSleep(50);
         }},
        {"waiting for a free frame buffer",
         [](PlayerRig& rig) {
             const PlaybackRequest request = Request("a.vp6");
             rig.player->QueuePlaybackRequest(&request);
             // One call lets the set-up go on. Nothing is presented afterwards, so the pictures
             // decoded during the sleep use up the four frame buffers and the next one has to
             // wait.
             rig.player->RenderNextFrame();
             JX::Thread::ThreadSleep(50);
         }},
        {"waiting for the next request",
         [](PlayerRig& rig) {
             const PlaybackRequest request = Request("a.vp6");
             rig.player->QueuePlaybackRequest(&request);
             rig.PumpUntil([&] { return rig.player->IsFinished(); });
         }},
        {"waiting in set-up for the movie before to end",
         [](PlayerRig& rig) {
             const PlaybackRequest first = Request("a.vp6");
             const PlaybackRequest second = Request("b.vp6");
             rig.player->QueuePlaybackRequest(&first);
             rig.player->QueuePlaybackRequest(&second);
             // Frame 38 of 0 to 39 is close to the end. With four buffers the decoder is by then
             // done with the first movie and at work on the second, whose set-up cannot finish
             // while the first is still shown.
             rig.PumpUntil([&] { return rig.player->GetCurrentFrameNumber() >= 38; });
         }},
    };
    // A new machine for each case, so a thread left over by one cannot disturb the next.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Run([&] {
            PlayerRig rig;
            rig.Build();
            test.reach(rig);
            rig.Finish();
        });
    }
}

// Asks the player for the container type directly, without queueing anything. The same extension,
// which names no known container, is used for three different contents, so only the bytes can tell
// those apart.
TEST_F(MoviePlayerTest, ContainerIsFoundByNameWithoutReadingOrElseByItsFirstBytes) {
    TestMovieContents contents;
    contents.frameCount = 3;
    WriteMovie("chunk.vpx", contents);
    moviewriter::MovieContents avi;
    avi.header.codec = support::movie::kTestCodecName;
    avi.header.width = 32;
    avi.header.height = 16;
    for (int32_t index = 0; index < 3; ++index) {
        avi.frames.push_back({support::movie::TestPicture(32, 16, index), index == 0});
    }
    ASSERT_TRUE(
        support::movie::WriteBytes((mFolder / "riff.vpx").string(), moviewriter::MuxAvi(avi, {})));
    // 64 equal bytes that begin like neither container, so the lookup has to give up.
    ASSERT_TRUE(
        support::movie::WriteBytes((mFolder / "other.vpx").string(), moviewriter::Bytes(64, 0x41)));
    struct Case {
        const char* name;
        bool found;
        bool avi;
    };
    // The upper and mixed case names show that letter case does not matter. The two names with
    // other extensions are refused, as no file is open to fall back on.
    const Case cases[] = {
        // Recognised by name: no file is open, so nothing could be read.
        {"movie.AVI", true, true},
        {"movie.Vp6", true, false},
        {"movie.MPV", true, false},
        {"movie.flv", false, false},
        {"movie.vp7", false, false},
        // Found by the first bytes.
        {"chunk.vpx", true, false},
        {"riff.vpx", true, true},
        {"other.vpx", false, false},
    };
    Run([&] {
        PlayerRig rig;
        rig.Build();
        for (const Case& test : cases) {
            PlaybackRequest request = Request(test.name);
            // Only these files were written, and only they are opened. The request for the other
            // names has no open file, so a positive answer there can come from nothing but the
            // name.
            if (std::string(test.name).ends_with(".vpx")) {
                ASSERT_TRUE(request.OpenFiles()) << test.name;
            }
            EXPECT_EQ(rig.player->DiscoverContainerFormat(&request), test.found) << test.name;
            if (test.found) {
                // The data filter tells the two containers apart: it is null for AVI and set for
                // the chunk format. It is looked at only where a container was found.
                EXPECT_EQ(request.mpMovieDataFilter == nullptr, test.avi) << test.name;
            }
        }
        rig.Finish();
    });
}

// The lookup test stops at the answer; here the same two kinds of file are queued and have to play
// through, so the parse functions chosen from the first bytes are also put to use.
TEST_F(MoviePlayerTest, MoviesFoundByTheirFirstBytesPlay) {
    TestMovieContents contents;
    contents.frameCount = 5;
    WriteMovie("chunk.vpx", contents);
    moviewriter::MovieContents avi;
    avi.header.codec = support::movie::kTestCodecName;
    avi.header.width = 32;
    avi.header.height = 16;
    for (int32_t index = 0; index < 5; ++index) {
        avi.frames.push_back({support::movie::TestPicture(32, 16, index), index == 0});
    }
    ASSERT_TRUE(
        support::movie::WriteBytes((mFolder / "riff.vpx").string(), moviewriter::MuxAvi(avi, {})));
    // One machine and one player for each file, with five pictures expected from both containers
    // and no failed request.
    for (const char* name : {"chunk.vpx", "riff.vpx"}) {
        SCOPED_TRACE(name);
        Run([&] {
            PlayerRig rig;
            rig.Build();
            const PlaybackRequest request = Request(name);
            rig.player->QueuePlaybackRequest(&request);
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
            EXPECT_EQ(rig.PicturesShown(), Range(0, 5));
            EXPECT_EQ(rig.player->GetFailedRequestsListSize(), 0u);
            rig.Finish();
        });
    }
}

// The bytes of a test movie up to the end of its `pictures`-th frame chunk
// (all of it for -1), and the sample frames of sound those bytes hold.
struct MovieBytes {
    moviewriter::Bytes bytes;
    // Added up from the sound chunks that were kept; at 32000 per second it tells how long sound
    // should be heard.
    uint32_t soundSamples = 0;
};
// Walks the file chunk by chunk. Each chunk starts with a four-byte id and a little-endian size
// that includes these eight bytes. The cut always falls between two chunks, so what is left ends
// cleanly and is merely short.
MovieBytes CutAfterPictures(const moviewriter::Bytes& movie, int32_t pictures) {
    const auto little32 = [&](size_t at) {
        return uint32_t{movie[at]} | uint32_t{movie[at + 1]} << 8 | uint32_t{movie[at + 2]} << 16 |
               uint32_t{movie[at + 3]} << 24;
    };
    // The sample count inside a sound chunk is stored big-endian, unlike the chunk sizes.
    const auto big32 = [&](size_t at) {
        return uint32_t{movie[at]} << 24 | uint32_t{movie[at + 1]} << 16 |
               uint32_t{movie[at + 2]} << 8 | uint32_t{movie[at + 3]};
    };
    MovieBytes cut;
    size_t at = 0;
    int32_t seen = 0;
    // Eight bytes must be left for an id and a size. Counting stops straight after the wanted
    // picture, so sound chunks that follow it are not kept; with 0 pictures nothing is.
    while (at + 8 <= movie.size() && (pictures < 0 || seen < pictures)) {
        const uint32_t size = little32(at + 4);
        // A size under 8 could not even cover its own header, and 0 would keep the walk in place
        // forever. One that reaches past the end would put the next read outside the movie. Either
        // way the walk ends before that chunk.
        if (size < 8 || size > movie.size() - at) {
            break;
        }
        const char* id = reinterpret_cast<const char*>(movie.data() + at);
        // The count lies at offset 8 and takes four bytes, so a chunk shorter than 12 holds none
        // and is kept without being counted.
        if (std::memcmp(id, "SCDl", 4) == 0 && size >= 12) {
            cut.soundSamples += big32(at + 8);
        } else if (std::memcmp(id, "MV0K", 4) == 0 || std::memcmp(id, "MV0F", 4) == 0) {
            ++seen;
        }
        at += size;
    }
    // Ends after the last whole chunk. Trailing bytes that form no chunk are dropped, even when
    // all pictures are asked for.
    cut.bytes.assign(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(at));
    return cut;
}

// The audio engine on the running machine with its output started, the
// movie voice's plug-ins registered, and the time the output last carried
// sound.
struct SoundOutput {
    // Start has to succeed before a player is built on the system, and Stop comes after that
    // player is gone. The observer set in Start points to this object, which must therefore stay
    // in place until Stop.
    enginetest::TestAllocator allocator;
    ac::System* system = nullptr;
    graphtest::MasterVoice master;
    OSTime lastSound = 0;

    // Creates the system, registers the plug-ins, sets the rate and creates the master voice last.
    // False means that the system or the voice could not be created.
    bool Start() {
        system = ac::System::CreateInstance(
            &allocator, static_cast<int>(ac::System::kDefaultCommandBufferBytes));
        if (system == nullptr) {
            return false;
        }
        graphtest::RegisterEnginePlugIns(system);
        system->SetSampleRate(32000.0f);
        // Runs for each block of output samples. A single sample other than zero on either of the
        // first two channels is enough to mark the block as sounding, so the time kept is exact to
        // a block, not to a sample.
        host::audio::SetFrameObserver([this](const int32_t* const* channels, uint32_t count) {
            for (uint32_t index = 0; index < count; ++index) {
                if (channels[0][index] != 0 || channels[1][index] != 0) {
                    lastSound = OSGetTime();
                    return;
                }
            }
        });
        return master.Create(system);
    }
    // The observer goes first because it writes to this object, then the voice, then the system
    // the voice was created on.
    void Stop() {
        host::audio::SetFrameObserver(nullptr);
        master.Release(system);
        system->Release();
    }
};

// Each row is a file that lies about its length, does not decode in places, is cut off or has lost
// its header. Such a movie has to end in good time, either with all the pictures that are there or
// as one failed request, and never leave the player waiting for data that will not come.
TEST_F(MoviePlayerTest, ShortOrBrokenMoviesStillFinish) {
    struct Case {
        const char* name;
        TestMovieContents contents;
        int32_t keptPictures;  // the file is cut after this many frame chunks; -1 keeps it all
        bool headerIdLost;     // the header chunk's id is zeroed
        uint8_t loop;
        std::vector<int32_t> shown;
        uint32_t failed;
    };
    TestMovieContents claimsMore;
    claimsMore.frameCount = 60;
    claimsMore.headerFrameCount = 100;
    TestMovieContents lastBroken;
    // Nine good pictures, numbers 0 to 8, and a tenth that does not decode. The end must not
    // depend on that last picture ever being shown.
    lastBroken.frames = support::movie::Pictures(9);
    lastBroken.frames.push_back(TestFrame::kBroken);
    TestMovieContents middleBroken;
    // The broken frame keeps its number although it is not shown, so the pictures seen are 0 and
    // 2, not 0 and 1.
    middleBroken.frames = {TestFrame::kPicture, TestFrame::kBroken, TestFrame::kPicture};
    TestMovieContents empty;
    // Queued with looping on. A loop over no frames would never show or end anything, so the
    // request is expected to fail instead.
    empty.frameCount = 0;
    // Sound in chunks of 2 s: the first one is in front of the first
    // picture, so cut after a second of pictures the file holds 2 s of sound.
    TestMovieContents longSoundChunks;
    longSoundChunks.frameCount = 90;
    longSoundChunks.hasAudio = true;
    longSoundChunks.audio = support::movie::TestTone(3.0);
    // 64008 samples at 32000 per second are 2 s of sound. With the file cut after picture 31, the
    // pictures end near 1 s and the sound a second later, so the movie has to wait for its sound.
    longSoundChunks.audio.samplesPerChunk = 64008;
    TestMovieContents shortSound;
    shortSound.frameCount = 90;
    shortSound.hasAudio = true;
    // The opposite case: the sound is over after 1 s, and the pictures go on for another second to
    // number 59. The movie must not end with its sound.
    shortSound.audio = support::movie::TestTone(1.0);
    // Pictures large enough that the stream fills its 256 KiB ring long
    // before the file ends.
    TestMovieContents large;
    large.width = 256;
    large.height = 128;
    large.frameCount = 12;
    large.hasAudio = true;
    large.audio = support::movie::TestTone(0.4);
    const Case cases[] = {
        {"header claims 100 frames, 60 present", claimsMore, -1, false, 0, Range(0, 60), 0},
        {"last frame does not decode", lastBroken, -1, false, 0, Range(0, 9), 0},
        {"a middle frame does not decode", middleBroken, -1, false, 0, {0, 2}, 0},
        {"looping without frames", empty, -1, false, 1, {}, 1},
        {"cut after its 31st picture, its sound goes on past it", longSoundChunks, 31, false, 0,
         Range(0, 31), 0},
        {"cut after its 60th picture, its sound ended at 1 s", shortSound, 60, false, 0,
         Range(0, 60), 0},
        {"its header chunk's id is lost", large, -1, true, 0, {}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The cut comes first and the id is cleared afterwards, since the walk over the chunks
        // needs the ids and sizes as they were written.
        MovieBytes movie =
            CutAfterPictures(support::movie::TestMovieBytes(test.contents), test.keptPictures);
        if (test.headerIdLost) {
            // Twice the stream buffer, which makes sure that reading comes to a halt with a full
            // buffer and does not simply run to the end of the file.
            ASSERT_GT(movie.bytes.size(), 512u * 1024u);
            std::fill(movie.bytes.begin(), movie.bytes.begin() + 4, 0);
        }
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / "m.vp6").string(), movie.bytes));
        // 64008 samples give 2000 ms. Widened to 64 bits first, as the product with 1000 would
        // pass 32 bits from about 4.3 million samples on.
        const int64_t heldSoundMs = int64_t{movie.soundSamples} * 1000 / 32000;
        Run([&] {
            SCOPED_TRACE(test.name);  // the run's own thread
            SoundOutput sound;
            ASSERT_TRUE(sound.Start());
            {
                // The rig lives in its own block, so the player is gone before the sound output it
                // plays on is stopped.
                PlayerRig rig;
                rig.Build(sound.system, &sound.master);
                PlaybackRequest request = Request("m.vp6");
                request.mLoop = test.loop;
                const OSTime queued = OSGetTime();
                const auto since = [](OSTime from, OSTime to) {
                    return OSTicksToMilliseconds(to - from);
                };
                rig.player->QueuePlaybackRequest(&request);
                // Presented at 60 Hz for at most 8 s of game time.
                OSTime firstPicture = 0;
                OSTime lastPicture = 0;
                OSTime finished = 0;
                // 500 steps of 16 ms are the 8 s. Each of the three times is taken only once,
                // while it is still 0, so they mark the first occurrence and not the latest.
                for (int step = 0; step < 500 && finished == 0; ++step) {
                    rig.player->RenderNextFrame();
                    const auto& shown = rig.videoRenderer.presentations;
                    if (!shown.empty() && firstPicture == 0) {
                        firstPicture = OSGetTime();
                    }
                    // The first time the last expected picture is up. Rows that expect no picture
                    // are left out, as they have no last number to compare with.
                    if (!test.shown.empty() && lastPicture == 0 && !shown.empty() &&
                        shown.back().stampedNumber == test.shown.back()) {
                        lastPicture = OSGetTime();
                    }
                    if (rig.player->IsFinished()) {
                        finished = OSGetTime();
                    }
                    JX::Thread::ThreadSleep(kDisplayFrameMs);
                }
                EXPECT_NE(finished, 0) << "not finished after 8 s";
                EXPECT_EQ(rig.PicturesShown(), test.shown);
                EXPECT_EQ(rig.player->GetFailedRequestsListSize(), test.failed);
                // Without pictures there is no end to measure from, so the second is counted from
                // the moment the request was queued.
                if (finished != 0 && test.shown.empty()) {
                    EXPECT_LE(since(queued, finished), 1000);
                } else if (finished != 0) {
                    // It ends on the later of its last picture and the end of
                    // the sound it holds, within a second.
                    OSTime end = lastPicture;
                    if (test.contents.hasAudio) {
                        // Measured from the first picture because the sound starts with it. The
                        // 100 ms leave room for the steps of the display and the blocks of the
                        // output.
                        EXPECT_NEAR(static_cast<double>(since(firstPicture, sound.lastSound)),
                                    static_cast<double>(heldSoundMs), 100.0)
                            << "all the sound the file holds plays";
                        // For the file cut after 31 pictures this picks the sound, at about 2 s.
                        // For the one cut after 60 pictures it keeps the last picture, as the
                        // sound stopped at 1 s.
                        end = std::max(end, sound.lastSound);
                    }
                    EXPECT_GE(since(end, finished), -20);
                    EXPECT_LE(since(end, finished), 1000);
                }
                rig.Finish();
            }
            sound.Stop();
        });
    }
}

TEST_F(MoviePlayerTest, MoviesQueuedBehindOneWhoseHeaderNeverCameStillPlay) {
    // The broken one's pictures fill the 256 KiB ring before its file ends;
    // the others share its stream, one before it and one after.
    TestMovieContents good;
    good.frameCount = 10;
    WriteMovie("good.vp6", good);
    TestMovieContents large;
    large.width = 256;
    large.height = 128;
    large.frameCount = 12;
    moviewriter::Bytes broken = support::movie::TestMovieBytes(large);
    ASSERT_GT(broken.size(), 512u * 1024u);
    // Zeroes the id of the first chunk, so the header is never recognised, while all the chunks
    // after it stay intact and keep filling the buffer.
    std::fill(broken.begin(), broken.begin() + 4, 0);
    ASSERT_TRUE(support::movie::WriteBytes((mFolder / "broken.vp6").string(), broken));
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest first = Request("good.vp6");
        const PlaybackRequest second = Request("broken.vp6");
        // Capturing starts before anything is queued, so a message from the decode thread cannot
        // slip out ahead of it. The comparison is with the whole text, so any further message
        // fails the test.
        testing::internal::CaptureStderr();
        rig.player->QueuePlaybackRequest(&first);
        rig.player->QueuePlaybackRequest(&second);
        rig.player->QueuePlaybackRequest(&first);
        // 600 steps of 16 ms, 9.6 s, are enough for two movies of ten pictures and show that the
        // broken one does not hold up the queue.
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }, 600));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "movie: broken.vp6 has no header in what could be read; not played\n");
        std::vector<int32_t> twice = Range(0, 10);
        twice.insert(twice.end(), twice.begin(), twice.end());
        EXPECT_EQ(rig.PicturesShown(), twice);
        EXPECT_EQ(rig.player->GetFailedRequestsListSize(), 1u);
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, RepeatFramesKeepThePictureBeforeThemWithTheRunsLastNumber) {
    TestMovieContents contents;
    // Numbers 0 to 10 are pictures, 11 and 12 repeat number 10, and 13 and 14 are pictures again.
    // The repeats draw nothing new, so 11 and 12 must not turn up among the stamped numbers.
    contents.frames = support::movie::Pictures(11);
    contents.frames.push_back(TestFrame::kRepeat);
    contents.frames.push_back(TestFrame::kRepeat);
    contents.frames.push_back(TestFrame::kPicture);
    contents.frames.push_back(TestFrame::kPicture);
    WriteMovie("r.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest request = Request("r.vp6");
        rig.player->QueuePlaybackRequest(&request);
        bool sawCarriedNumber = false;
        EXPECT_TRUE(rig.PumpUntil([&] {
            const int32_t goal = rig.player->GetGoalFrameNumber();
            // While the clock asks for 10, 11 or 12, the same picture has to stay up.
            if (!rig.videoRenderer.presentations.empty() && goal >= 10 && goal <= 12) {
                const auto& last = rig.videoRenderer.presentations.back();
                EXPECT_EQ(last.stampedNumber, 10) << "goal " << goal;
                // The stamp is part of the picture and stays 10, while the frame number given
                // along with it is that of the last repeat. The player has to report the latter as
                // its current frame.
                if (last.frameNumber == 12) {
                    sawCarriedNumber = true;
                    EXPECT_EQ(rig.player->GetCurrentFrameNumber(), 12);
                }
            }
            return rig.player->IsFinished();
        }));
        EXPECT_TRUE(sawCarriedNumber);
        EXPECT_EQ(rig.PicturesShown(),
                  (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14}));
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, IdenticalConsecutiveRequestsKeepTheirSetUpAndContinueTheFrameNumbers) {
    TestMovieContents contents;
    contents.frameCount = 10;
    WriteMovie("a.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        // The counter is shared by all tests in the program, so only its growth during this run is
        // checked.
        const int createdBefore = support::movie::TestVideoDecoderCounters().created;
        const PlaybackRequest request = Request("a.vp6");
        rig.player->QueuePlaybackRequest(&request);
        rig.player->QueuePlaybackRequest(&request);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_EQ(support::movie::TestVideoDecoderCounters().created - createdBefore, 1);
        EXPECT_EQ(rig.videoRenderer.initSizes.size(), 1u) << "no second re-initialisation";
        // Uses the frame number, not the stamp in the picture. The stamps start again at 0 with
        // the second playing, but the frame numbers run on from 9 to 10 and end at 19.
        std::vector<int32_t> numbers;
        for (const auto& presentation : rig.videoRenderer.presentations) {
            if (numbers.empty() || numbers.back() != presentation.frameNumber) {
                numbers.push_back(presentation.frameNumber);
            }
        }
        EXPECT_EQ(numbers, Range(0, 20));
        rig.Finish();
    });
}

// The rig is built without an audio engine and so registers one video decoder and nothing for
// sound. Index 1 is past the end of the first list, and index 0 already is for the two empty ones.
TEST_F(MoviePlayerTest, RegistryLookupsPastTheEndAreNull) {
    Run([&] {
        PlayerRig rig;
        rig.Build();
        EXPECT_EQ(rig.player->GetRegisteredVideoDecoder(0), support::movie::TestVideoDecoderDesc());
        EXPECT_EQ(rig.player->GetRegisteredVideoDecoder(1), nullptr);
        EXPECT_EQ(rig.player->GetRegisteredAudioDecoder(0), nullptr);
        EXPECT_EQ(rig.player->GetRegisteredAudioRenderer(0), nullptr);
        rig.Finish();
    });
}

// A subtitle shown from frame `start` up to, not including, frame `end`.
moviewriter::Subtitle Line(int32_t start, int32_t end, const std::u16string& text) {
    moviewriter::Subtitle subtitle;
    subtitle.startFrame = start;
    subtitle.endFrame = end;
    subtitle.text = text;
    return subtitle;
}

TEST_F(MoviePlayerTest, EachSubtitleIsDrawnOverItsFrames) {
    TestMovieContents contents;
    contents.frameCount = 20;
    WriteMovie("s.vp6", contents);
    ASSERT_TRUE(support::movie::WriteBytes(
        (mFolder / "s.sub").string(),
        moviewriter::SubtitleFile({Line(0, 10, u"first"), Line(10, 20, u"second")})));
    Run([&] {
        PlayerRig rig;
        rig.Build();
        PlaybackRequest request = Request("s.vp6");
        request.mpSubtitleFileName = "s.sub";
        request.mpSubtitleChunkId = "ST00";
        rig.player->QueuePlaybackRequest(&request);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        const auto& shown = rig.videoRenderer.presentations;
        const auto& drawn = rig.subtitleRenderer.drawn;
        // The subtitle renderer is called once for each presentation, so both lists have the same
        // length and the same index belongs to the same moment.
        ASSERT_EQ(drawn.size(), shown.size());
        ASSERT_FALSE(shown.empty());
        for (size_t index = 0; index < shown.size(); ++index) {
            EXPECT_TRUE(drawn[index].visible);
            // Goes by the frame number: frame 9 still has the first line and frame 10 the second,
            // as the end of a range is not part of it.
            EXPECT_EQ(drawn[index].text, shown[index].frameNumber < 10 ? "first" : "second")
                << "frame " << shown[index].frameNumber;
        }
        EXPECT_EQ(rig.PicturesShown(), Range(0, 20));
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, LoopingMovieNumbersSubtitlesModuloItsFrameCountWhileFramesKeepRising) {
    TestMovieContents contents;
    contents.frameCount = 10;
    WriteMovie("l.vp6", contents);
    ASSERT_TRUE(support::movie::WriteBytes(
        (mFolder / "l.sub").string(),
        moviewriter::SubtitleFile({Line(0, 5, u"a"), Line(5, 10, u"b")})));
    Run([&] {
        PlayerRig rig;
        rig.Build();
        PlaybackRequest request = Request("l.vp6");
        request.mpSubtitleFileName = "l.sub";
        request.mpSubtitleChunkId = "ST00";
        request.mLoop = 1;
        rig.player->QueuePlaybackRequest(&request);
        // Frame 25 lies in the third pass over a movie of ten frames, so two joins between passes
        // are covered.
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->GetCurrentFrameNumber() >= 25; }));
        EXPECT_FALSE(rig.player->IsFinished());
        const auto& shown = rig.videoRenderer.presentations;
        const auto& drawn = rig.subtitleRenderer.drawn;
        ASSERT_EQ(drawn.size(), shown.size());
        for (size_t index = 0; index < shown.size(); ++index) {
            EXPECT_TRUE(drawn[index].visible);
            // Frame 17 is number 7 within the movie and has the second line; frame 23 is number 3
            // and has the first line again. The stamps follow the same remainder.
            EXPECT_EQ(drawn[index].text, shown[index].frameNumber % 10 < 5 ? "a" : "b")
                << "frame " << shown[index].frameNumber;
            EXPECT_EQ(shown[index].stampedNumber, shown[index].frameNumber % 10);
        }
        // The movie would go on without end, so this also shuts down a player in the middle of a
        // loop.
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, SubtitleFileWhoseChunksNeverMatchFailsTheRequest) {
    TestMovieContents contents;
    contents.frameCount = 12;
    WriteMovie("s.vp6", contents);
    // The file is well formed, but its chunks carry ST01 while the request asks for ST00. No
    // subtitle chunk is ever taken, and the whole request fails before any picture is shown,
    // although the video itself is sound.
    ASSERT_TRUE(support::movie::WriteBytes((mFolder / "s.sub").string(),
                                           moviewriter::SubtitleFile({Line(0, 9, u"x")}, "ST01")));
    Run([&] {
        PlayerRig rig;
        rig.Build();
        PlaybackRequest request = Request("s.vp6");
        request.mpSubtitleFileName = "s.sub";
        request.mpSubtitleChunkId = "ST00";
        rig.player->QueuePlaybackRequest(&request);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_EQ(rig.player->GetFailedRequestsListSize(), 1u);
        EXPECT_TRUE(rig.videoRenderer.presentations.empty());
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, GoalFrameStaysZeroUntilTheFirstPresentation) {
    TestMovieContents contents;
    contents.frameCount = 30;
    WriteMovie("a.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        const PlaybackRequest request = Request("a.vp6");
        rig.player->QueuePlaybackRequest(&request);
        // The decode thread is held at the rendering handshake for a while:
        // time passes, but nothing is shown, so the clock has not started.
        JX::Thread::ThreadSleep(500);
        while (rig.videoRenderer.presentations.empty()) {
            // There is no sleep in this loop. The goal is checked after each call that has not yet
            // shown anything, and the first picture then has to be number 0, so no picture is
            // skipped for the time that went by.
            rig.player->RenderNextFrame();
            if (rig.videoRenderer.presentations.empty()) {
                EXPECT_EQ(rig.player->GetGoalFrameNumber(), 0);
            }
        }
        EXPECT_EQ(rig.videoRenderer.presentations.front().stampedNumber, 0);
        rig.Finish();
    });
}

// An audio renderer that only reports a play position.
class PositionOnlyRenderer final : public qz::movie::IAudioRenderer {
public:
    bool Init(qz::movie::ICoreAllocator*, uint32_t, uint32_t, float) override { return true; }
    float GetRenderingDelay() override { return 0.0f; }
    float GetRenderingPosition() override { return position; }
    void AddAudioLength(float) override {}
    void SetAudioDecodeCallback(AudioDecodeCallback, qz::movie::IAudioDecoder*) override {}
    void SetAudioFinishedCallback(AudioFinishedCallback, void*) override {}
    void SetVolume(float) override {}
    float GetVolume() override { return 1.0f; }
    void Begin() override {}
    void Pause() override {}
    void Resume() override {}
    void Stop() override {}
    // In milliseconds. Zero and above is a position the timer has to use; a negative value says
    // there is none yet.
    float position = 0.0f;
};

TEST(MovieTimerTest, AudioPositionIsTheClockWhenItIsZeroOrMoreElseTheStopwatch) {
    EXPECT_EQ(support::RunWithEngineHeap([] {
                  movietest::TestAllocator allocator;
                  {
                      // The timer lives in an inner block, so that its destructor has given back
                      // its memory before the allocator is checked.
                      qz::movie::MovieTimer timer(&allocator);
                      EXPECT_EQ(timer.GetElapsedTime(), 0.0f) << "not started";
                      timer.Start();
                      JX::Thread::ThreadSleep(200);
                      timer.StopStopwatch();
                      const float stopwatch = timer.GetElapsedTime();
                      // The bounds around the 200 ms of sleep leave room for the scheduling of the
                      // thread.
                      EXPECT_GE(stopwatch, 190.0f);
                      EXPECT_LE(stopwatch, 260.0f);
                      // Time passes while the stopwatch is stopped, and the reading has to stay
                      // exactly the same.
                      JX::Thread::ThreadSleep(300);
                      EXPECT_EQ(timer.GetElapsedTime(), stopwatch) << "stopped while paused";
                      timer.RestartStopwatch();

                      PositionOnlyRenderer renderer;
                      timer.SetAudioRenderer(&renderer);
                      renderer.position = 1000.0f;
                      EXPECT_EQ(timer.GetElapsedTime(), 1000.0f);
                      // At 30 frames per second that is goal frame 30.
                      EXPECT_EQ(static_cast<int32_t>(0.001f * 30.0f * timer.GetElapsedTime()), 30);
                      // Zero is a real position, that of sound which has only just begun, and must
                      // not make the timer fall back to the stopwatch.
                      renderer.position = 0.0f;
                      EXPECT_EQ(timer.GetElapsedTime(), 0.0f);
                      // With no position to go by, the stopwatch counts again. It was restarted
                      // from where it had stopped, so it reads at least the earlier value.
                      renderer.position = -1.0f;
                      EXPECT_GE(timer.GetElapsedTime(), stopwatch);
                  }
                  EXPECT_EQ(allocator.live, 0);
              }),
              0);
}

TEST(EventLoggerTest, ReportListsEachEventAndEntryAndSaysWhenTheLogIsFull) {
    EXPECT_EQ(
        support::RunWithEngineHeap([] {
            movietest::TestAllocator allocator;
            {
                // The last argument allows three entries. A start and its stop share one entry, so
                // Decode 7, Mark 8 and Mark 9 fill the log and Mark 10 no longer fits.
                qz::movie::EventLogger logger(&allocator, 4, 3);
                // A tag of -1 marks an event the logger has not seen. The first use gives it the
                // next free number, here 0, and 1 for the one that follows.
                qz::movie::Event decode{-1, "Decode: "};
                qz::movie::Event mark{-1, "Mark: "};
                logger.LogStart(&decode, 7);
                JX::Thread::ThreadSleep(10);
                logger.LogStop(&decode, 7);
                // Started but never stopped; it still has to appear in the report.
                logger.LogStart(&mark, 8);
                EXPECT_EQ(decode.mTag, 0);
                EXPECT_EQ(mark.mTag, 1);
                std::string report = logger.Report();
                EXPECT_NE(report.find("NumberEvents:     1, TotalDuration:"), std::string::npos)
                    << report;
                EXPECT_NE(report.find("EVENT LOGGER DUMP ----------------------------------\n"
                                      "Time (ms): \n"),
                          std::string::npos);
                EXPECT_NE(report.find("> = "), std::string::npos);
                EXPECT_NE(report.find(": Decode: 7\n"), std::string::npos);
                // Up to here two of the three entries are in use, so the report must not yet speak
                // of a full log.
                EXPECT_NE(report.find(": Mark: 8\n"), std::string::npos);
                EXPECT_EQ(report.find("capacity reached"), std::string::npos);
                logger.LogStart(&mark, 9);
                logger.LogStart(&mark, 10);  // no room: not recorded
                EXPECT_EQ(logger.GetEntryCount(), 3u);
                report = logger.Report();
                EXPECT_NE(report.find("**Entries log capacity reached.  Increase number of "
                                      "entries**"),
                          std::string::npos);
                EXPECT_EQ(report.find("Mark: 10"), std::string::npos);
            }
            EXPECT_EQ(allocator.live, 0);
        }),
        0);
}

// Sound plug-ins for the player whose clock and end the test drives: the
// decoder takes XA sound and produces nothing; the renderer reports the
// position the test sets and ends when the test says so.
class SilentXaDecoder final : public qz::movie::IAudioDecoder {
public:
    bool Init(qz::movie::ICoreAllocator*, uint32_t, uint32_t, uint32_t, uint32_t) override {
        return true;
    }
    void Shutdown() override {}
    void SetStreamTapHandle(qz::core::filesys::Stream*, int32_t) override {}
    void Decode(qz::movie::AudioRenderable**) override {}

    static const qz::movie::AudioDecoderDesc* Desc() {
        // Three functions describe a plug-in: its size in bytes, whether it takes a format, and
        // how to build it in memory the caller provides. The record is a local static, so the
        // pointer returned stays valid after the call.
        static const qz::movie::AudioDecoderDesc desc{
            [] { return static_cast<uint32_t>(sizeof(SilentXaDecoder)); },
            [](uint32_t format) { return format == qz::movie::AUDIO_FORMAT_GUID_JXXA_BLK; },
            [](void* memory, qz::movie::AudioDecoderInitParams*) {
                new (memory) SilentXaDecoder();
                return true;
            }};
        return &desc;
    }
};

// The player builds the renderer itself from the description, so the test has no object to talk
// to. The position and the counters are therefore static, and sLatest points to the newest
// instance. Tests set the statics before use, as values stay from one run to the next.
class ScriptedAudioRenderer final : public qz::movie::IAudioRenderer {
public:
    ScriptedAudioRenderer() { sLatest = this; }
    // Clears the pointer only if it is still this object's, so destroying an older renderer after
    // a newer one was built leaves the newer one reachable.
    ~ScriptedAudioRenderer() override {
        if (sLatest == this) {
            sLatest = nullptr;
        }
    }
    bool Init(qz::movie::ICoreAllocator*, uint32_t, uint32_t, float) override { return true; }
    float GetRenderingDelay() override { return 0.0f; }
    float GetRenderingPosition() override { return sPosition; }
    void AddAudioLength(float) override {}
    void SetAudioDecodeCallback(AudioDecodeCallback, qz::movie::IAudioDecoder*) override {}
    // Keeps the callback and its argument without calling them; Finish passes the argument back
    // later.
    void SetAudioFinishedCallback(AudioFinishedCallback callback, void* user) override {
        mFinished = callback;
        mpUser = user;
    }
    void SetVolume(float) override {}
    float GetVolume() override { return 1.0f; }
    void Begin() override { ++sBegins; }
    void Pause() override { ++sPauses; }
    void Resume() override {}
    void Stop() override {}
    // Tells the player that the sound has ended, on the thread of the caller. The player must have
    // set its callback first.
    void Finish() { mFinished(mpUser); }

    static const qz::movie::AudioRendererDesc* Desc() {
        static const qz::movie::AudioRendererDesc desc{
            [] { return static_cast<uint32_t>(sizeof(ScriptedAudioRenderer)); },
            [](uint32_t format) { return format == qz::movie::AUDIO_FORMAT_GUID_JXXA_BLK; },
            [](void* memory, qz::movie::AudioRendererInitParams*) {
                new (memory) ScriptedAudioRenderer();
                return true;
            }};
        return &desc;
    }

    static inline ScriptedAudioRenderer* sLatest = nullptr;
    static inline float sPosition = 0.0f;
    static inline int sBegins = 0;
    static inline int sPauses = 0;

private:
    AudioFinishedCallback mFinished = nullptr;
    void* mpUser = nullptr;
};

TEST_F(MoviePlayerTest, AudioPositionPacesTheFramesAndTheMovieEndsWithItsSound) {
    TestMovieContents contents;
    contents.frameCount = 30;
    contents.hasAudio = true;
    contents.audio = support::movie::TestTone(1.0);
    WriteMovie("sound.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        rig.player->RegisterAudioDecoder(SilentXaDecoder::Desc());
        rig.player->RegisterAudioRenderer(ScriptedAudioRenderer::Desc());
        // Reset before anything is queued, because the first frame already goes by this position.
        ScriptedAudioRenderer::sPosition = 0.0f;
        ScriptedAudioRenderer::sBegins = 0;
        const PlaybackRequest withSound = Request("sound.vp6");
        // The same file without its sound, queued behind the first, so one run covers both clocks:
        // the position of the sound and then the stopwatch.
        PlaybackRequest silent = Request("sound.vp6");
        silent.mNoAudio = 1;
        rig.player->QueuePlaybackRequest(&withSound);
        rig.player->QueuePlaybackRequest(&silent);
        ASSERT_TRUE(rig.PumpUntil([&] { return !rig.videoRenderer.presentations.empty(); }));
        EXPECT_EQ(ScriptedAudioRenderer::sBegins, 1) << "sound starts with the first picture";
        ASSERT_NE(ScriptedAudioRenderer::sLatest, nullptr);
        // The clock is the sound's position, however much time passes.
        for (int step = 0; step < 20; ++step) {
            // 20 steps of 16 ms are 320 ms, which on the stopwatch would already ask for frame 9.
            // The position is still 0, and so are the goal and the picture.
            rig.player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
        }
        EXPECT_EQ(rig.player->GetGoalFrameNumber(), 0);
        EXPECT_EQ(rig.PicturesShown(), (std::vector<int32_t>{0}));
        // 500 ms at 30 frames per second are frame 15. The position jumps there in one go, so the
        // player has to catch up and then stop at 15 for the further steps below.
        ScriptedAudioRenderer::sPosition = 500.0f;
        ASSERT_TRUE(rig.PumpUntil(
            [&] { return rig.videoRenderer.presentations.back().stampedNumber >= 15; }));
        EXPECT_EQ(rig.player->GetGoalFrameNumber(), 15);
        for (int step = 0; step < 10; ++step) {
            rig.player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
        }
        EXPECT_EQ(rig.videoRenderer.presentations.back().stampedNumber, 15)
            << "nothing past the goal is shown";
        ScriptedAudioRenderer::sPosition = 1000.0f;
        ASSERT_TRUE(rig.PumpUntil([&] { return rig.player->GetCurrentFrameNumber() == 29; }));
        // At 1000 ms the goal is 30, one past the last frame of the movie, so the picture stays at
        // 29.
        EXPECT_EQ(rig.player->GetGoalFrameNumber(), 30);
        // The last picture stays until the sound ends.
        for (int step = 0; step < 20; ++step) {
            rig.player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
            // All pictures have been shown and the clock is past the end, but the sound has not
            // reported that it is done, which alone keeps the movie open.
            EXPECT_FALSE(rig.player->IsFinished());
        }
        EXPECT_EQ(rig.videoRenderer.presentations.back().stampedNumber, 29);
        ScriptedAudioRenderer::sLatest->Finish();
        // The silent request still has to play.
        for (int step = 0; step < 3; ++step) {
            rig.player->RenderNextFrame();
            EXPECT_FALSE(rig.player->IsFinished());
        }
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        // While the position jumps, the first run may leave out pictures, so only the last 30
        // entries are compared. They belong to the silent run and have to be complete.
        const std::vector<int32_t> shown = rig.PicturesShown();
        ASSERT_GE(shown.size(), 2u);
        EXPECT_EQ(std::vector<int32_t>(shown.end() - 30, shown.end()), Range(0, 30))
            << "the silent run shows every picture on the stopwatch";
        rig.Finish();
    });
}

TEST_F(MoviePlayerTest, SoundNoDecoderTakesFailsTheMovieUnlessItsSoundIsNotWanted) {
    TestMovieContents contents;
    contents.frameCount = 12;
    contents.hasAudio = true;
    contents.audio = support::movie::TestTone(0.4);
    WriteMovie("sound.vp6", contents);
    // The same file is tried both ways, with no decoder for its sound in either. When the sound is
    // wanted the whole movie fails, with no picture shown; when it is not, the missing decoder
    // does not matter and all 12 pictures appear.
    for (const uint8_t noAudio : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(noAudio != 0 ? "sound not wanted" : "sound wanted");
        Run([&] {
            PlayerRig rig;
            rig.Build();  // no audio decoder registered
            PlaybackRequest request = Request("sound.vp6");
            request.mNoAudio = noAudio;
            rig.player->QueuePlaybackRequest(&request);
            EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
            EXPECT_EQ(rig.player->GetFailedRequestsListSize(), noAudio != 0 ? 0u : 1u);
            EXPECT_EQ(rig.PicturesShown(), noAudio != 0 ? Range(0, 12) : std::vector<int32_t>{});
            rig.Finish();
        });
    }
}

// Global because the callback is a plain function. Cleared at the start of the test that uses it.
std::vector<std::string> gDataSeen;
void RecordData(void* data, uint32_t size, void* user) {
    // Copies the bytes into a string by their size, as the data has no terminating zero, and keeps
    // no pointer to the buffer once the call is over.
    gDataSeen.emplace_back(static_cast<const char*>(data), size);
    EXPECT_EQ(user, &gDataSeen);
}

TEST_F(MoviePlayerTest, DataChunksReachTheCallbackInOrder) {
    TestMovieContents contents;
    contents.frameCount = 12;
    contents.dataChunkId = "DATA";
    for (const char* text : {"alpha", "beta", "gamma"}) {
        // Ends at the string's length, so the terminating zero is left out and the chunk sizes are
        // 5, 4 and 5.
        contents.dataChunks.emplace_back(text, text + std::strlen(text));
    }
    WriteMovie("data.vp6", contents);
    Run([&] {
        PlayerRig rig;
        rig.Build();
        gDataSeen.clear();
        PlaybackRequest request = Request("data.vp6");
        request.mpDataChunkId = "DATA";
        request.mpDataCallback = &RecordData;
        // The callback checks that it gets this very pointer back with each chunk.
        request.mpDataCallbackUser = &gDataSeen;
        rig.player->QueuePlaybackRequest(&request);
        EXPECT_TRUE(rig.PumpUntil([&] { return rig.player->IsFinished(); }));
        EXPECT_EQ(gDataSeen, (std::vector<std::string>{"alpha", "beta", "gamma"}));
        EXPECT_EQ(rig.PicturesShown(), Range(0, 12));
        rig.Finish();
    });
}

class EventLoggerFileTest : public support::TempFolderTest {
protected:
    // The log needs a real folder on the host but no disc on the machine, so the test below runs
    // with the engine's heap alone.
    EventLoggerFileTest() : TempFolderTest("movie-events") {}
};

TEST_F(EventLoggerFileTest, DumpWritesTheReportToItsFileAndFailsWhereItCannot) {
    EXPECT_EQ(support::RunWithEngineHeap([&] {
                  movietest::TestAllocator allocator;
                  qz::movie::EventLogger logger(&allocator);
                  qz::movie::Event decode{-1, "Decode: "};
                  logger.LogStart(&decode, 1);
                  logger.LogStop(&decode, 1);
                  // The caller names only the folder; the logger chooses the file name, which the
                  // next line has to match.
                  ASSERT_TRUE(logger.Dump(mFolder.string()));
                  std::ifstream file(mFolder / "QZMovieEventsLog.txt");
                  const std::string text{std::istreambuf_iterator<char>(file),
                                         std::istreambuf_iterator<char>()};
                  // The report is made again after the dump and has to be the same text, so
                  // writing the file leaves the entries in the log.
                  EXPECT_EQ(text, logger.Report());
                  // Neither of these two folders exists, so the file cannot be opened, and Dump
                  // has to say so with its result.
                  EXPECT_FALSE(logger.Dump((mFolder / "missing" / "folder").string()));
              }),
              0);
}

}  // namespace
