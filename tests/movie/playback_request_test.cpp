// The playback request: its defaults, the copy that keeps only the caller's
// fields, opening the named files with their sizes, reading a byte range,
// and WaitForEnd when everything has already ended.

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "movie/PlaybackRequest.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"
#include "test_allocator.h"

namespace playback_request_test {
namespace {

using qz::movie::PlaybackRequest;

// Adds a writer of patterned files to the temporary folder. The test writes its files before the
// machine starts and then hands the folder over as the place where the request's bare file names
// are looked up.
class Request : public support::TempFolderTest {
protected:
    Request() : TempFolderTest("movie-request") {}

    // Byte i holds i * 7 cut to eight bits, so a read can be checked against its offset: offset 10
    // holds 70. The stream is a temporary that closes at the end of its statement, so the file is
    // complete when this returns.
    void Write(const std::string& name, size_t size) {
        std::vector<char> bytes(size);
        for (size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>(i * 7);
        }
        std::ofstream(mFolder / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(size));
    }
};

// Only its address is used: the copy has to carry the same function pointer.
void Noop(void*, uint32_t, void*) {}

TEST(PlaybackRequestRecord, DefaultsAndTheCopyKeepOnlyTheCallersFields) {
    ASSERT_EQ(support::RunWithEngineHeap([] {
                  PlaybackRequest caller;
                  EXPECT_EQ(caller.mPreloadAudio, 1);
                  EXPECT_EQ(caller.mPreloadSubtitles, 1);
                  EXPECT_EQ(caller.mMovieSize, 0u);
                  EXPECT_EQ(caller.mpMovieFileName, nullptr);
                  EXPECT_EQ(caller.mMainHeader.mVideoFormat,
                            qz::movie::VIDEO_FORMAT_GUID_UNKNOWNFORMAT);

                  int user = 0;
                  caller.mpMovieFileName = "movies/a.vp6";
                  caller.mMovieStartOffset = 12;
                  caller.mMovieSize = 300;
                  caller.mNoAudio = 1;
                  caller.mpAudioStreamId = "01";
                  caller.mpSubtitleChunkId = "ST00";
                  caller.mpDataCallback = &Noop;
                  caller.mpDataCallbackUser = &user;
                  caller.mLoop = 1;
                  caller.mPreloadAudio = 0;
                  // Fields the player owns do not travel with a copy.
                  caller.mRequestId = 7;
                  // These are set away from the values expected in the copy, so a field that was
                  // carried over would show up below.
                  caller.mVideoDone = 1;
                  caller.mContinuation = 1;
                  caller.mMovieRequestId = 99;
                  caller.mMainHeader.mWidth = 640;

                  const PlaybackRequest copy(caller);
                  EXPECT_STREQ(copy.mpMovieFileName, "movies/a.vp6");
                  EXPECT_EQ(copy.mMovieStartOffset, 12u);
                  EXPECT_EQ(copy.mMovieSize, 300u);
                  EXPECT_EQ(copy.mNoAudio, 1);
                  EXPECT_EQ(copy.mPreloadAudio, 0);
                  EXPECT_STREQ(copy.mpAudioStreamId, "01");
                  EXPECT_STREQ(copy.mpSubtitleChunkId, "ST00");
                  EXPECT_EQ(copy.mpDataCallback, &Noop);
                  EXPECT_EQ(copy.mpDataCallbackUser, &user);
                  EXPECT_EQ(copy.mLoop, 1);
                  EXPECT_EQ(copy.mRequestId, 0);
                  EXPECT_EQ(copy.mVideoDone, 0);
                  EXPECT_EQ(copy.mContinuation, 0);
                  EXPECT_EQ(copy.mMovieRequestId, 0);
                  EXPECT_EQ(copy.mMainHeader.mWidth, 0u);
                  EXPECT_EQ(copy.mpAllocator, nullptr);

                  // Everything has ended: no wait at all.
                  PlaybackRequest ended;
                  // Nothing has been posted on this request's semaphores, so the call has to
                  // return on the three flags alone.
                  ended.mVideoDone = ended.mDecodeDone = ended.mAudioDone = 1;
                  ended.WaitForEnd();
                  // The flags clear, each semaphore posted once: the waits return.
                  PlaybackRequest posted;
                  posted.mVideoDoneSemaphore.Post();
                  posted.mAudioDoneSemaphore.Post();
                  posted.mDecodeDoneSemaphore.Post();
                  posted.WaitForEnd();
                  // One post went in, so a count of 0 shows that the wait consumed it and did not
                  // merely look at a flag.
                  EXPECT_EQ(posted.mVideoDoneSemaphore.GetCount(), 0);
                  EXPECT_EQ(posted.mDecodeDoneSemaphore.GetCount(), 0);
              }),
              0);
}

TEST_F(Request, OpenFilesFillsTheSizesAndFailsForAnyFileThatDoesNotOpen) {
    Write("a.vp6", 1000);
    Write("a.aud", 300);
    Write("a.sub", 64);
    Write("empty.sub", 0);
    const int code = support::RunWithEngineFiles(mFolder.string(), [] {
        {
            // The block ends this request's life before the failing cases open the same files
            // again.
            PlaybackRequest request;
            request.mpMovieFileName = "a.vp6";
            request.mpAudioFileName = "a.aud";
            request.mpSubtitleFileName = "a.sub";
            // The file has 64 bytes, so a 10 after opening can only be the caller's value. The
            // other two sizes start at zero and are filled from the files.
            request.mSubtitleSize = 10;  // a size given is kept
            ASSERT_TRUE(request.OpenFiles());
            EXPECT_EQ(request.mMovieSize, 1000u);
            EXPECT_EQ(request.mAudioSize, 300u);
            EXPECT_EQ(request.mSubtitleSize, 10u);
            ASSERT_NE(request.mpMovieFile, nullptr);
            std::vector<uint8_t> bytes(5);
            // The arguments are an offset of 10 and a count of 5, so the bytes are 10 * 7 to 14 *
            // 7. The later read at 998 would need bytes up to 1003 of a 1000-byte file and must
            // fail as a whole.
            EXPECT_TRUE(qz::movie::LoadFile(request.mpMovieFile, bytes.data(), 10, 5));
            EXPECT_EQ(bytes, (std::vector<uint8_t>{70, 77, 84, 91, 98}));
            EXPECT_FALSE(qz::movie::LoadFile(request.mpMovieFile, bytes.data(), 998, 5))
                << "only 2 bytes are there";
            request.CloseFiles();
            EXPECT_EQ(request.mpMovieFile, nullptr);
            EXPECT_EQ(request.mpAudioFile, nullptr);
            EXPECT_EQ(request.mpSubtitleFile, nullptr);
        }
        struct Case {
            const char* name;
            const char* movie;
            const char* audio;
            const char* subtitles;
        };
        // A null name means that file is not asked for. In the last three rows the movie itself
        // opens and the second file is what fails, so a request has to report failure after
        // opening only a part. The last row shows that a file which exists but holds no bytes
        // counts as a failure too.
        const Case cases[] = {
            {"no movie", "none.vp6", nullptr, nullptr},
            {"no sound file", "a.vp6", "none.aud", nullptr},
            {"no subtitle file", "a.vp6", nullptr, "none.sub"},
            {"an empty subtitle file", "a.vp6", nullptr, "empty.sub"},
        };
        for (const Case& c : cases) {
            PlaybackRequest request;
            request.mpMovieFileName = c.movie;
            request.mpAudioFileName = c.audio;
            request.mpSubtitleFileName = c.subtitles;
            EXPECT_FALSE(request.OpenFiles()) << c.name;
            // The destructor closes what did open.
        }
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace playback_request_test
