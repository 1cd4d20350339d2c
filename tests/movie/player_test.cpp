// The movie player over the test codec and fake renderers, on a booted
// machine with the test movies in a temporary disc folder.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/thread/ThreadTypes.h"
#include "movie/MoviePlayer2.h"
#include "movie/VideoRenderableManager.h"
#include "support/engine/engine_machine.h"
#include "support/movie/fake_movie_renderers.h"
#include "support/movie/test_movie.h"
#include "support/movie/test_video_codec.h"
#include "support/temp_folder_test.h"
#include "test_allocator.h"

namespace {

using qz::movie::MoviePlayer2;
using qz::movie::PlaybackRequest;
using qz::movie::VideoRenderable;
using support::movie::FakeRenderableOperations;
using support::movie::FakeVideoRenderer;
using support::movie::RecordingSubtitleRenderer;
using support::movie::TestFrame;
using support::movie::TestMovieSpec;

// One displayed game frame at 60 Hz.
constexpr int kDisplayFrameMs = 16;

struct PlayerRig {
    movietest::TestAllocator allocator;
    FakeVideoRenderer videoRenderer;
    FakeRenderableOperations operations;
    RecordingSubtitleRenderer subtitleRenderer;
    MoviePlayer2* player = nullptr;

    void Build() {
        player = new MoviePlayer2(&allocator, nullptr, nullptr, nullptr);
        player->SetVideoRenderer(&videoRenderer);
        player->SetVideoRenderableOperations(&operations);
        player->SetSubtitleRenderer(&subtitleRenderer);
        player->SetNumVideoRenderables(4);
        player->SetMovieStreamerParams(256 * 1024, 0, 0, 0, 0);
        player->RegisterVideoDecoder(support::movie::TestVideoDecoderDesc());
    }

    // Presents frames until `done` holds or `limit` display frames passed;
    // whether it held.
    bool PumpUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int step = 0; step < limit; ++step) {
            if (done()) {
                return true;
            }
            player->RenderNextFrame();
            JX::Thread::ThreadSleep(kDisplayFrameMs);
        }
        return done();
    }

    void Finish() {
        player->Shutdown();
        delete player;
        player = nullptr;
        EXPECT_EQ(operations.liveBlocks, 0);
        EXPECT_EQ(allocator.live, 0) << "blocks left allocated";
    }

    // The stamped numbers of the pictures shown, each once, in order.
    std::vector<int32_t> PicturesShown() const {
        std::vector<int32_t> shown;
        for (const auto& presentation : videoRenderer.presentations) {
            if (shown.empty() || shown.back() != presentation.stampedNumber) {
                shown.push_back(presentation.stampedNumber);
            }
        }
        return shown;
    }
};

std::vector<int32_t> Range(int32_t first, int32_t count) {
    std::vector<int32_t> values;
    for (int32_t value = first; value < first + count; ++value) {
        values.push_back(value);
    }
    return values;
}

class MoviePlayerTest : public support::TempFolderTest {
protected:
    MoviePlayerTest() : TempFolderTest("movie-player") {}

    void WriteMovie(const std::string& name, const TestMovieSpec& spec) {
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / name).string(),
                                               support::movie::TestMovieBytes(spec)));
    }

    void Run(const std::function<void()>& body) {
        EXPECT_EQ(support::RunWithEngineFiles(mFolder.string(), body), 0);
    }

    static PlaybackRequest Request(const char* movie) {
        PlaybackRequest request;
        request.mpMovieFileName = movie;
        return request;
    }
};

TEST_F(MoviePlayerTest, SilentMoviePlaysEveryFrameInOrderOnTheStopwatchAndFinishes) {
    TestMovieSpec spec;
    spec.frameCount = 20;
    WriteMovie("silent.vp6", spec);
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

}  // namespace
