// The movie test fixture: the test codec's pictures survive decoding in every
// layout the player can ask for, and the fake renderer gives frames back as
// the game's does.

#include <gtest/gtest.h>

#include <vector>

#include "movie/FormatIds.h"
#include "support/movie/fake_movie_renderers.h"
#include "support/movie/test_video_codec.h"
#include "test_allocator.h"

namespace {

using qz::movie::VideoRenderable;
using support::movie::FakeRenderableOperations;
using support::movie::FakeVideoRenderer;
using support::movie::TestVideoDecoder;

int consumedCalls = 0;
void CountConsumed(VideoRenderable*) {
    ++consumedCalls;
}

TEST(TestCodecTest, PicturesDecodeIntoEveryLayoutWithTheirStampAndPixels) {
    struct Case {
        VideoRenderable::ColorSpaceFormat format;
        uint32_t buffers;
    };
    const Case cases[] = {{VideoRenderable::kColorSpaceYuv420Planar, 1},
                          {VideoRenderable::kColorSpaceYuv420Planar, 3},
                          {VideoRenderable::kColorSpaceYuv420PlanarTiled, 1},
                          {VideoRenderable::kColorSpaceYuv420PlanarTiled, 3}};
    constexpr uint32_t kWidth = 32;
    constexpr uint32_t kHeight = 16;
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "format " << test.format << " buffers " << test.buffers);
        movietest::TestAllocator allocator;
        FakeRenderableOperations operations;
        ASSERT_TRUE(operations.Init(&allocator));
        VideoRenderable frame;
        ASSERT_TRUE(operations.Prepare(&frame, kWidth, kHeight, test.format, test.buffers));
        TestVideoDecoder decoder(test.format);
        ASSERT_TRUE(decoder.Init(&allocator, kWidth, kHeight));
        std::vector<uint8_t> picture = support::movie::TestPicture(kWidth, kHeight, 300);
        consumedCalls = 0;
        ASSERT_TRUE(decoder.Decode(picture.data(), static_cast<uint32_t>(picture.size()), 300,
                                   &frame, &CountConsumed));
        EXPECT_EQ(consumedCalls, 1);
        EXPECT_EQ(frame.mFilled, 1);
        EXPECT_EQ(frame.mRepeat, 0);
        EXPECT_EQ(frame.mFrameNumber, 300);
        EXPECT_EQ(support::movie::ReadStampedFrameNumber(frame), 300);
        // Every pixel of every plane reads back, so planes do not overlap.
        const uint32_t luma = kWidth * kHeight;
        const uint32_t chroma = luma / 4;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                ASSERT_EQ(support::movie::ReadPlanePixel(frame, 0, x, y), picture[y * kWidth + x]);
            }
        }
        for (uint32_t y = 0; y < kHeight / 2; ++y) {
            for (uint32_t x = 0; x < kWidth / 2; ++x) {
                const uint32_t at = y * (kWidth / 2) + x;
                ASSERT_EQ(support::movie::ReadPlanePixel(frame, 1, x, y), picture[luma + at]);
                ASSERT_EQ(support::movie::ReadPlanePixel(frame, 2, x, y),
                          picture[luma + chroma + at]);
            }
        }
        operations.Release(&frame);
        EXPECT_EQ(allocator.live, 0);
    }
}

TEST(TestCodecTest, EmptyPayloadIsARepeatAndAWrongSizeFails) {
    movietest::TestAllocator allocator;
    FakeRenderableOperations operations;
    operations.Init(&allocator);
    VideoRenderable frame;
    ASSERT_TRUE(operations.Prepare(&frame, 16, 8, VideoRenderable::kColorSpaceYuv420Planar, 1));
    TestVideoDecoder decoder(VideoRenderable::kColorSpaceYuv420Planar);
    ASSERT_TRUE(decoder.Init(&allocator, 16, 8));
    consumedCalls = 0;
    EXPECT_TRUE(decoder.Decode(nullptr, 0, 5, &frame, &CountConsumed));
    EXPECT_EQ(frame.mRepeat, 1);
    EXPECT_EQ(frame.mFrameNumber, 5);
    uint8_t broken[2] = {1, 2};
    EXPECT_FALSE(decoder.Decode(broken, 2, 6, &frame, &CountConsumed));
    EXPECT_EQ(consumedCalls, 2);
    EXPECT_EQ(decoder.GetCurrentFrameNumber(), 5);
    operations.Release(&frame);

    // Sizes the tiled layout cannot cut, and other formats, are refused.
    TestVideoDecoder tiled(VideoRenderable::kColorSpaceYuv420PlanarTiled);
    EXPECT_FALSE(tiled.Init(&allocator, 24, 8));
    TestVideoDecoder rgb(VideoRenderable::kColorSpaceRgb32);
    EXPECT_FALSE(rgb.Init(&allocator, 16, 8));

    qz::movie::VideoDecoderDesc* desc = support::movie::TestVideoDecoderDesc();
    EXPECT_TRUE(desc->IsFormatSupported(qz::movie::VIDEO_FORMAT_GUID_UNKNOWNFORMAT));
    EXPECT_FALSE(desc->IsFormatSupported(qz::movie::VIDEO_FORMAT_GUID_VP6));
}

std::vector<VideoRenderable*> released;
void RecordRelease(VideoRenderable* frame, void*) {
    released.push_back(frame);
}

TEST(TestCodecTest, FakeRendererGivesBackThePreviousDrawingEachTime) {
    FakeVideoRenderer renderer;
    renderer.SetReleaseRenderableCallback(&RecordRelease, nullptr);
    released.clear();
    VideoRenderable first;
    VideoRenderable second;
    renderer.Render(&first);
    EXPECT_TRUE(released.empty());
    renderer.Render(&first);
    renderer.Render(&second);
    EXPECT_EQ(released, (std::vector<VideoRenderable*>{&first, &first}));
    renderer.Shutdown();
    EXPECT_EQ(released, (std::vector<VideoRenderable*>{&first, &first, &second}));
    EXPECT_EQ(renderer.held, nullptr);
    EXPECT_EQ(renderer.presentations.size(), 3u);
}

}  // namespace
