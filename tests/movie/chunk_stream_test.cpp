// A muxed movie fed from memory through the streaming reader with the movie
// stream's taps and filters: every piece reaches its tap in order, and the
// header is complete by the time the first frame arrives.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <vector>

#include "core/files/stream/Stream.h"
#include "core/thread/ThreadTypes.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie_mux.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace chunk_stream_test {
namespace {

using qz::core::filesys::Stream;
using qz::movie::ContainerParser_JXChunk;
using Bytes = std::vector<uint8_t>;

class ChunkStream : public support::TempFolderTest {
protected:
    ChunkStream() : TempFolderTest("movie-stream") {}
};

TEST_F(ChunkStream, AMovieFedFromMemoryReachesTheVideoHeaderAudioAndNullTaps) {
    moviewriter::MovieContents contents;
    contents.header.width = 32;
    contents.header.height = 16;
    contents.header.rate = 25;
    for (int i = 0; i < 40; ++i) {
        contents.frames.push_back(
            {Bytes(static_cast<size_t>(300 + 7 * i), static_cast<uint8_t>(i)), i % 10 == 0});
    }
    contents.hasAudio = true;
    contents.audio.sampleRate = 8000;
    contents.audio.channels = {std::vector<int16_t>(12800, 5)};
    const Bytes movie = moviewriter::MuxMovie(contents).movie;

    const int code = support::RunWithEngineFiles(mFolder.string(), [&] {
        Bytes ring(16 * 1024);
        Stream* nullTap = Stream::Create(6, ring.data(), static_cast<unsigned int>(ring.size()), 0,
                                         nullptr, nullptr, 1);
        ASSERT_NE(nullTap, nullptr);
        Stream* videoTap = nullTap->CreateTap();
        Stream* headerTap = nullTap->CreateTap();
        Stream* audioTap = nullTap->CreateTap();
        qz::movie::IContainerParser::FilterContext filters;
        nullTap->SetFilter(videoTap->TapNum(), &ContainerParser_JXChunk::VideoFilterFunc, &filters);
        nullTap->SetFilter(headerTap->TapNum(), &ContainerParser_JXChunk::HeaderFilterFunc,
                           &filters);
        nullTap->SetFilter(audioTap->TapNum(), &ContainerParser_JXChunk::AudioFilterFunc, &filters);
        nullTap->SetFilter(nullTap->TapNum(), &ContainerParser_JXChunk::NULLFilterFunc, &filters);

        qz::movie::IContainerParser::ContainerHeader header;
        qz::movie::StreamerContext context;
        context.mTotalBytes = movie.size();
        context.mpHeader = &header;
        context.mBufferSize = static_cast<uint32_t>(ring.size());
        const int request = nullTap->QueueMem(movie.data(), static_cast<unsigned int>(movie.size()),
                                              &ContainerParser_JXChunk::ParseFunction, &context);
        ASSERT_NE(request, 0);

        std::map<Stream*, std::vector<Bytes>> received;
        bool headerBeforeFrames = true;
        for (int step = 0; step < 20000; ++step) {
            for (Stream* tap : {nullTap, videoTap, headerTap, audioTap}) {
                while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
                    EXPECT_EQ(chunk->mRequestId, request);
                    if (tap == videoTap && header.mVideoReady == 0) {
                        headerBeforeFrames = false;
                    }
                    received[tap].emplace_back(chunk->mpData, chunk->mpData + chunk->mSize);
                    tap->ReleaseChunk(chunk);
                }
            }
            if (nullTap->IsEndOfStream() && videoTap->TapRequestId() == 0) {
                break;
            }
            JX::Thread::ThreadSleep(1);
        }
        EXPECT_TRUE(headerBeforeFrames);
        ASSERT_EQ(received[videoTap].size(), contents.frames.size());
        for (size_t i = 0; i < contents.frames.size(); ++i) {
            EXPECT_EQ(received[videoTap][i], contents.frames[i].payload) << i;
        }
        ASSERT_EQ(received[headerTap].size(), 1u);
        EXPECT_EQ(received[headerTap][0].size(), 32u) << "the whole \"MVhd\" chunk";
        // 1/25 s is 320 samples, rounded up to whole blocks of 28: 336.
        const size_t audioChunks = (12800 + 335) / 336;
        EXPECT_EQ(received[audioTap].size(), audioChunks);
        // Chunk headers of frames and sound, and the sound header, go to the null tap.
        EXPECT_EQ(received[nullTap].size(), 40u + audioChunks + 1u);
        EXPECT_EQ(context.mPosition, movie.size());
        EXPECT_EQ(header.mWidth, 32u);
        EXPECT_EQ(header.mAudioReady, 1u);
        EXPECT_EQ(header.mSampleRate, 8000u);
        nullTap->Destroy();
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace chunk_stream_test
