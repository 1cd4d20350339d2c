// Movies of the project's VP6 encoder read back as the player reads them:
// the chunk container and a "VP60" AVI are parsed piece by piece, each video
// piece goes through the decoder glue and the host's VP6 library, and every
// frame comes back close to its source picture, rows turned upright.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "movie/ContainerParser_AVI.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie/VideoDecoder_Vp6.h"
#include "movie/VideoRenderable.h"
#include "movie_mux.h"
#include "piece_driver.h"
#include "vp6_encoder.h"

extern "C" {
#include <md5.h>
}

namespace vp6_stream_test {
namespace {

using movietest::Bytes;
using movietest::PiecesOf;
using qz::movie::IContainerParser;
using qz::movie::StreamerContext;
using qz::movie::VideoDecoder_Vp6;
using qz::movie::VideoRenderable;

enum Tap { kNullTap = 1, kVideoTap, kHeaderTap, kAudioTap, kDataTap };

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 6;

// Frame n: a gradient whose colours move with n, with a light square that
// walks across it, so every frame differs from the others.
vp6enc::Picture SourceFrame(int n) {
    vp6enc::Picture picture = vp6enc::MakePicture(kWidth, kHeight, 0, 128, 128);
    for (int row = 0; row < kHeight; ++row) {
        for (int column = 0; column < kWidth; ++column) {
            const bool square = column >= n * 8 && column < n * 8 + 12 && row >= 10 && row < 22;
            uint8_t y = 0;
            uint8_t u = 0;
            uint8_t v = 0;
            vp6enc::RgbToYuv(square ? 250 : static_cast<uint8_t>(column * 4),
                             square ? 250 : static_cast<uint8_t>(row * 5 + n * 20),
                             square ? 250 : static_cast<uint8_t>(200 - n * 30), &y, &u, &v);
            picture.y[static_cast<size_t>(row) * kWidth + column] = y;
            if (row % 2 == 0 && column % 2 == 0) {
                const size_t at = static_cast<size_t>(row / 2) * (kWidth / 2) + column / 2;
                picture.u[at] = u;
                picture.v[at] = v;
            }
        }
    }
    return picture;
}

moviewriter::MovieContents EncodedMovie(std::vector<vp6enc::Picture>* sources) {
    moviewriter::MovieContents contents;
    contents.header.codec = "VP60";
    contents.header.width = kWidth;
    contents.header.height = kHeight;
    contents.header.rate = 15;
    for (int n = 0; n < kFrames; ++n) {
        sources->push_back(SourceFrame(n));
        moviewriter::MuxFrame frame;
        std::string error;
        EXPECT_TRUE(vp6enc::EncodeKeyFrame(sources->back(), &frame.payload, &error)) << error;
        frame.key = true;
        contents.frames.push_back(frame);
    }
    return contents;
}

double Psnr(const std::vector<uint8_t>& source, const uint8_t* bottomUp, int width, int height) {
    double squares = 0.0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double difference =
                static_cast<double>(source[static_cast<size_t>(row) * width + column]) -
                bottomUp[static_cast<size_t>(height - 1 - row) * width + column];
            squares += difference * difference;
        }
    }
    const double mean = squares / (static_cast<double>(width) * height);
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

void Consumed(VideoRenderable*) {}

// Decodes each video piece through the glue into planar frame memory and
// compares it with its source.
void ExpectFramesMatch(const std::vector<Bytes>& pieces,
                       const std::vector<vp6enc::Picture>& sources, const char* container) {
    ASSERT_EQ(pieces.size(), sources.size()) << container;
    VideoDecoder_Vp6 decoder(VideoRenderable::kColorSpaceYuv420Planar);
    ASSERT_TRUE(decoder.Init(nullptr, kWidth, kHeight));
    const size_t lumaSize = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> block(lumaSize * 3 / 2, 0);
    for (size_t n = 0; n < pieces.size(); ++n) {
        VideoRenderable frame;
        frame.mBufferCount = 3;
        frame.mPlanes[0] = block.data();
        frame.mPlanes[1] = block.data() + lumaSize;
        frame.mPlanes[2] = block.data() + lumaSize * 5 / 4;
        frame.mPitches[0] = kWidth;
        frame.mPitches[1] = frame.mPitches[2] = kWidth / 2;
        frame.mFormat = VideoRenderable::kColorSpaceYuv420Planar;
        Bytes payload = pieces[n];
        ASSERT_TRUE(decoder.Decode(payload.data(), static_cast<uint32_t>(payload.size()),
                                   static_cast<int32_t>(n), &frame, &Consumed))
            << container << " frame " << n;
        EXPECT_EQ(frame.mWidth, static_cast<uint32_t>(kWidth));
        EXPECT_GE(Psnr(sources[n].y, frame.mPlanes[0], kWidth, kHeight), 30.0)
            << container << " frame " << n;
        EXPECT_GE(Psnr(sources[n].u, frame.mPlanes[1], kWidth / 2, kHeight / 2), 30.0)
            << container << " frame " << n;
        EXPECT_GE(Psnr(sources[n].v, frame.mPlanes[2], kWidth / 2, kHeight / 2), 30.0)
            << container << " frame " << n;
    }
    decoder.Shutdown();
}

template <typename Parser>
std::vector<Bytes> VideoPieces(const Bytes& file,
                               const std::vector<movietest::TapFilter>& filters) {
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext context;
    StreamerContext streamer;
    streamer.mTotalBytes = file.size();
    streamer.mpHeader = &header;
    const auto result =
        movietest::DrivePieces(file, &Parser::ParseFunction, &streamer, filters, &context);
    EXPECT_EQ(header.mVideoFormat, qz::movie::VIDEO_FORMAT_GUID_VP6);
    EXPECT_EQ(header.mWidth, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(header.mHeight, static_cast<uint32_t>(kHeight));
    return PiecesOf(result, kVideoTap);
}

TEST(Vp6Stream, ChunkContainerFramesDecodeCloseToTheirSources) {
    movietest::OnMachine([] {
        using Parser = qz::movie::ContainerParser_JXChunk;
        std::vector<vp6enc::Picture> sources;
        const Bytes file = moviewriter::MuxMovie(EncodedMovie(&sources)).movie;
        const std::vector<movietest::TapFilter> filters = {
            {&Parser::VideoFilterFunc, kVideoTap}, {&Parser::HeaderFilterFunc, kHeaderTap},
            {&Parser::DataFilterFunc, kDataTap},   {&Parser::AudioFilterFunc, kAudioTap},
            {&Parser::NULLFilterFunc, kNullTap},
        };
        ExpectFramesMatch(VideoPieces<Parser>(file, filters), sources, "chunk container");
    });
}

TEST(Vp6Stream, AviFramesDecodeCloseToTheirSources) {
    movietest::OnMachine([] {
        using Parser = qz::movie::ContainerParser_AVI;
        std::vector<vp6enc::Picture> sources;
        const Bytes file = moviewriter::MuxAvi(EncodedMovie(&sources), {});
        const std::vector<movietest::TapFilter> filters = {
            {&Parser::VideoFilterFunc, kVideoTap},
            {&Parser::HeaderFilterFunc, kHeaderTap},
            {&Parser::AudioFilterFunc, kAudioTap},
            {&Parser::NULLFilterFunc, kNullTap},
        };
        ExpectFramesMatch(VideoPieces<Parser>(file, filters), sources, "AVI");
    });
}

// The glue's frames of each piece, turned upright and packed Y, U, V.
std::vector<std::vector<uint8_t>> UprightFrames(const std::vector<Bytes>& pieces) {
    std::vector<std::vector<uint8_t>> frames;
    VideoDecoder_Vp6 decoder(VideoRenderable::kColorSpaceYuv420Planar);
    EXPECT_TRUE(decoder.Init(nullptr, kWidth, kHeight));
    const size_t lumaSize = static_cast<size_t>(kWidth) * kHeight;
    std::vector<uint8_t> block(lumaSize * 3 / 2, 0);
    for (size_t n = 0; n < pieces.size(); ++n) {
        VideoRenderable frame;
        frame.mBufferCount = 3;
        frame.mPlanes[0] = block.data();
        frame.mPlanes[1] = block.data() + lumaSize;
        frame.mPlanes[2] = block.data() + lumaSize * 5 / 4;
        frame.mPitches[0] = kWidth;
        frame.mPitches[1] = frame.mPitches[2] = kWidth / 2;
        frame.mFormat = VideoRenderable::kColorSpaceYuv420Planar;
        Bytes payload = pieces[n];
        EXPECT_TRUE(decoder.Decode(payload.data(), static_cast<uint32_t>(payload.size()),
                                   static_cast<int32_t>(n), &frame, &Consumed));
        std::vector<uint8_t> upright;
        const int widths[3] = {kWidth, kWidth / 2, kWidth / 2};
        const int heights[3] = {kHeight, kHeight / 2, kHeight / 2};
        for (int plane = 0; plane < 3; ++plane) {
            for (int row = heights[plane] - 1; row >= 0; --row) {
                const uint8_t* line =
                    frame.mPlanes[plane] + static_cast<size_t>(row) * widths[plane];
                upright.insert(upright.end(), line, line + widths[plane]);
            }
        }
        frames.push_back(std::move(upright));
    }
    decoder.Shutdown();
    return frames;
}

// The one check of the stream by another decoder: Debian's ffmpeg program
// reads the AVI with its flipping "vp6" decoder and hashes each frame; the
// hashes equal those of the glue's frames turned upright.
TEST(Vp6Stream, FfmpegFrameHashesEqualTheGluesFramesTurnedUpright) {
    if (std::system("ffmpeg -version > /dev/null 2>&1") != 0) {
        GTEST_SKIP() << "no ffmpeg program (scripts/install-deps installs it)";
    }
    movietest::OnMachine([] {
        using Parser = qz::movie::ContainerParser_AVI;
        std::vector<vp6enc::Picture> sources;
        const Bytes file = moviewriter::MuxAvi(EncodedMovie(&sources), {});
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("vp6-framemd5-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        std::filesystem::create_directories(folder);
        const std::filesystem::path avi = folder / "stream.avi";
        const std::filesystem::path hashes = folder / "stream.framemd5";
        std::ofstream(avi, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        const std::string command =
            "ffmpeg -v error -nostdin -i " + avi.string() + " -f framemd5 -y " + hashes.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::vector<std::string> theirs;
        std::ifstream lines(hashes);
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            theirs.push_back(line.substr(line.rfind(' ') + 1));
        }
        const std::vector<movietest::TapFilter> filters = {
            {&Parser::VideoFilterFunc, kVideoTap},
            {&Parser::HeaderFilterFunc, kHeaderTap},
            {&Parser::AudioFilterFunc, kAudioTap},
            {&Parser::NULLFilterFunc, kNullTap},
        };
        const auto frames = UprightFrames(VideoPieces<Parser>(file, filters));
        ASSERT_EQ(theirs.size(), frames.size());
        for (size_t n = 0; n < frames.size(); ++n) {
            char digest[MD5_DIGEST_STRING_LENGTH];
            MD5Data(frames[n].data(), frames[n].size(), digest);
            EXPECT_EQ(theirs[n], digest) << "frame " << n;
        }
        std::filesystem::remove_all(folder);
    });
}

}  // namespace
}  // namespace vp6_stream_test
