// The encoder's key frames decoded by the host's VP6 library through the
// player's decoder glue: the pictures come back close to their sources (PSNR
// of each plane, rows turned upright), also when the coded size changes
// under a started library, the same picture gives the same bytes and the
// same decoded frame, and pictures the encoder cannot take are refused.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "movie/VideoDecoder_Vp6.h"
#include "movie/VideoRenderable.h"
#include "rvl/vp6.h"
#include "vp6_encoder.h"

namespace {

using qz::movie::VideoDecoder_Vp6;
using qz::movie::VideoRenderable;
using vp6enc::Picture;

// The pictures try different things: flat areas with sharp edges, smooth ramps, edges inside the
// coded blocks, and detail everywhere.
enum class Pattern { kColourBars, kGradient, kChecker, kNoise };

// Works out each pixel in RGB and converts it. Both sides have to be even, as the chroma planes
// have half the width and height, and larger than 1 for the gradient, which divides by width - 1
// and height - 1.
Picture MakePattern(Pattern pattern, int width, int height) {
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                        {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    Picture picture = vp6enc::MakePicture(width, height, 0, 128, 128);
    uint32_t noise = 12345;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            uint8_t red = 0;
            uint8_t green = 0;
            uint8_t blue = 0;
            switch (pattern) {
                case Pattern::kColourBars: {
                    // Eight bars of equal width: at width 64, column 7 gives 56 / 64 = 0, column 8
                    // gives 1 and column 63 gives 504 / 64 = 7, the last bar.
                    const uint8_t* bar = kBars[column * 8 / width];
                    red = bar[0];
                    green = bar[1];
                    blue = bar[2];
                    break;
                }
                case Pattern::kGradient:
                    red = static_cast<uint8_t>(column * 255 / (width - 1));
                    green = static_cast<uint8_t>(row * 255 / (height - 1));
                    blue = static_cast<uint8_t>(255 - column * 255 / (width - 1));
                    break;
                case Pattern::kChecker: {
                    // Squares of 6 so that their edges cross the coded blocks.
                    const bool light = ((column / 6) + (row / 6)) % 2 == 0;
                    red = green = blue = light ? 235 : 16;
                    break;
                }
                case Pattern::kNoise:
                    // The fixed start value and the wrap-around of uint32_t give the same noise on
                    // every call and host. The colours come from the upper three bytes, since the
                    // lowest bits of such a generator repeat quickly.
                    noise = noise * 1103515245u + 12345u;
                    red = static_cast<uint8_t>(noise >> 24);
                    green = static_cast<uint8_t>(noise >> 16);
                    blue = static_cast<uint8_t>(noise >> 8);
                    break;
            }
            uint8_t y = 0;
            uint8_t u = 0;
            uint8_t v = 0;
            vp6enc::RgbToYuv(red, green, blue, &y, &u, &v);
            picture.y[static_cast<size_t>(row) * width + column] = y;
            // Chroma comes from the top left pixel of each 2 x 2 square, without averaging. At
            // width 64 the pixel in row 2, column 4 goes to 1 * 32 + 2 = 34.
            if (row % 2 == 0 && column % 2 == 0) {
                const size_t at = static_cast<size_t>(row / 2) * (width / 2) + column / 2;
                picture.u[at] = u;
                picture.v[at] = v;
            }
        }
    }
    return picture;
}

void Consumed(VideoRenderable*) {}

// Decodes one payload through the glue into planar frame memory and returns
// the planes turned upright, as the frame drawer shows them.
bool DecodeUpright(const std::vector<uint8_t>& payload, int width, int height, Picture* out) {
    VideoDecoder_Vp6 decoder(VideoRenderable::kColorSpaceYuv420Planar);
    if (!decoder.Init(nullptr, static_cast<uint32_t>(width), static_cast<uint32_t>(height))) {
        return false;
    }
    const size_t lumaSize = static_cast<size_t>(width) * height;
    // One block holds luma and then two chroma planes of a quarter its size. For 64 x 48 that is
    // 3072 + 768 + 768 = 4608 bytes, with the planes at 0, 3072 and 3840. The pitches below equal
    // the plane widths, which lets the turning code step by width.
    std::vector<uint8_t> block(lumaSize * 3 / 2, 0);
    VideoRenderable frame;
    frame.mBufferCount = 3;
    frame.mPlanes[0] = block.data();
    frame.mPlanes[1] = block.data() + lumaSize;
    frame.mPlanes[2] = block.data() + lumaSize * 5 / 4;
    frame.mPitches[0] = static_cast<uint32_t>(width);
    frame.mPitches[1] = frame.mPitches[2] = static_cast<uint32_t>(width / 2);
    frame.mWidth = static_cast<uint32_t>(width);
    frame.mHeight = static_cast<uint32_t>(height);
    frame.mFormat = VideoRenderable::kColorSpaceYuv420Planar;
    // The copy gives the decoder writable bytes and leaves the caller's payload as it was.
    std::vector<uint8_t> data = payload;
    const bool decoded =
        decoder.Decode(data.data(), static_cast<uint32_t>(data.size()), 0, &frame, &Consumed);
    // Shut down before the result is looked at, so that a failed decode goes through it too. The
    // planes can still be read afterwards, as they lie in block.
    decoder.Shutdown();
    if (!decoded) {
        return false;
    }
    *out = vp6enc::MakePicture(width, height, 0, 0, 0);
    // Row 0 of the result is the last row of the plane: for 48 rows, row 0 comes from 47 and row
    // 47 from 0.
    const auto turn = [](const uint8_t* plane, int w, int h, std::vector<uint8_t>& upright) {
        for (int row = 0; row < h; ++row) {
            for (int column = 0; column < w; ++column) {
                upright[static_cast<size_t>(row) * w + column] =
                    plane[static_cast<size_t>(h - 1 - row) * w + column];
            }
        }
    };
    turn(frame.mPlanes[0], width, height, out->y);
    turn(frame.mPlanes[1], width / 2, height / 2, out->u);
    turn(frame.mPlanes[2], width / 2, height / 2, out->v);
    return true;
}

// Peak signal-to-noise ratio in decibels for 8-bit samples; higher is closer. Equal planes would
// divide by zero, so they get 99. The limit of 30 used by the tests stands for a mean squared
// error of about 65, as 65025 / 65 is about 1000 and 10 * log10(1000) = 30. The source must not be
// empty, and decoded must be at least as long.
double Psnr(const std::vector<uint8_t>& source, const std::vector<uint8_t>& decoded) {
    double squares = 0.0;
    for (size_t i = 0; i < source.size(); ++i) {
        const double difference = static_cast<double>(source[i]) - decoded[i];
        squares += difference * difference;
    }
    const double mean = squares / static_cast<double>(source.size());
    return mean == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mean);
}

// The name becomes part of the test's name, so it has to be unique in the list and made of
// letters, digits and underscores.
struct StreamCase {
    const char* name;
    Pattern pattern;
    int width;
    int height;
};

// GoogleTest finds this by the argument's type and shows its text for a failing case in place of
// the raw bytes.
void PrintTo(const StreamCase& test, std::ostream* out) {
    *out << test.name << " " << test.width << " x " << test.height;
}

class Vp6EncoderStreams : public ::testing::TestWithParam<StreamCase> {};

// Each plane has its own limit, so that good luma cannot hide an error in the smaller chroma
// planes, such as the two being swapped.
TEST_P(Vp6EncoderStreams, DecodeCloseToTheSourceInEveryPlane) {
    const StreamCase& test = GetParam();
    const Picture source = MakePattern(test.pattern, test.width, test.height);
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(vp6enc::EncodeKeyFrame(source, &payload, &error)) << error;
    Picture decoded;
    ASSERT_TRUE(DecodeUpright(payload, test.width, test.height, &decoded));
    EXPECT_GE(Psnr(source.y, decoded.y), 30.0);
    EXPECT_GE(Psnr(source.u, decoded.u), 30.0);
    EXPECT_GE(Psnr(source.v, decoded.v), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Patterns, Vp6EncoderStreams,
                         ::testing::Values(StreamCase{"bars_small", Pattern::kColourBars, 64, 48},
                                           StreamCase{"gradient_small", Pattern::kGradient, 64, 48},
                                           StreamCase{"checker_small", Pattern::kChecker, 64, 48},
                                           // Noise reaches every token, run length and category.
                                           StreamCase{"noise_small", Pattern::kNoise, 64, 48},
                                           StreamCase{"bars", Pattern::kColourBars, 640, 480},
                                           StreamCase{"gradient", Pattern::kGradient, 640, 480},
                                           StreamCase{"checker", Pattern::kChecker, 640, 480}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             return std::string(info.param.name);
                         });

// The library reports each picture in the layout of its own coded size: a
// movie's key frame may be coded shorter than the size the decoder was
// started with, and the next one at that size again.
TEST(Vp6EncoderSizes, EachFrameKeepsItsOwnSizeWhenTheCodedSizeChanges) {
    // This call and VP6_StartDecoder report success with a value other than 0, while
    // VP6_DecodeFrameToYUV below reports it with 0.
    ASSERT_NE(VP6_VPInitLibrary(), 0);
    VP6_Instance* instance = nullptr;
    ASSERT_NE(VP6_StartDecoder(&instance, 64, 48), 0);
    // The order matters: the shorter picture comes first on a decoder started for 64 x 48, then
    // the full size, so the layout has to change down and back up on one instance.
    const StreamCase frames[] = {{"gradient", Pattern::kGradient, 64, 32},
                                 {"bars", Pattern::kColourBars, 64, 48}};
    for (const StreamCase& test : frames) {
        SCOPED_TRACE(::testing::Message()
                     << test.name << " " << test.width << " x " << test.height);
        const Picture source = MakePattern(test.pattern, test.width, test.height);
        std::vector<uint8_t> payload;
        std::string error;
        ASSERT_TRUE(vp6enc::EncodeKeyFrame(source, &payload, &error)) << error;
        // Both frames are decoded with 64 and 48 as the last arguments, also the one coded 32 rows
        // high, so the height checked below has to come from the stream.
        ASSERT_EQ(VP6_DecodeFrameToYUV(instance, payload.data(),
                                       static_cast<uint32_t>(payload.size()), 64, 48),
                  0);
        VP6_YUVConfig config{};
        VP6_GetYUVConfig(instance, &config);
        ASSERT_NE(config.bufferBase, nullptr);
        EXPECT_EQ(config.yWidth, test.width);
        EXPECT_EQ(config.uvWidth, test.width / 2);
        // The heights are ASSERTed because the rows are read from the last one upwards: a buffer
        // shorter than expected would be read past its end.
        ASSERT_EQ(config.yHeight, test.height);
        ASSERT_EQ(config.uvHeight, test.height / 2);
        // The library keeps coded order (bottom-up): turned upright here.
        const auto upright = [](const uint8_t* plane, int32_t stride, int w, int h) {
            // Unlike the glue's planes, these may have a stride wider than the picture, so rows
            // are stepped by stride and copied out packed, ready for Psnr.
            std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
            for (int row = 0; row < h; ++row) {
                for (int column = 0; column < w; ++column) {
                    rows[static_cast<size_t>(row) * w + column] =
                        plane[static_cast<ptrdiff_t>(h - 1 - row) * stride + column];
                }
            }
            return rows;
        };
        const int w = test.width;
        const int h = test.height;
        EXPECT_GE(Psnr(source.y, upright(config.yBuffer, config.yStride, w, h)), 30.0);
        EXPECT_GE(Psnr(source.u, upright(config.uBuffer, config.uvStride, w / 2, h / 2)), 30.0);
        EXPECT_GE(Psnr(source.v, upright(config.vBuffer, config.uvStride, w / 2, h / 2)), 30.0);
    }
    VP6_StopDecoder(&instance);
    VP6_VPDeInitLibrary();
}

TEST(Vp6Encoder, RowsAreCodedBottomUp) {
    // A picture light above and dark below comes out of the decoder, which
    // keeps coded order, dark first.
    Picture source = vp6enc::MakePicture(32, 32, 16, 128, 128);
    // The first 512 of the 1024 luma samples are rows 0 to 15, the upper half. Chroma stays at the
    // neutral 128.
    for (size_t i = 0; i < source.y.size() / 2; ++i) {
        source.y[i] = 235;
    }
    std::vector<uint8_t> payload;
    std::string error;
    ASSERT_TRUE(vp6enc::EncodeKeyFrame(source, &payload, &error)) << error;
    Picture upright;
    ASSERT_TRUE(DecodeUpright(payload, 32, 32, &upright));
    // DecodeUpright turns the rows once. If the encoder coded them top-down, that turn would put
    // the dark half first and these two values would change places.
    EXPECT_NEAR(upright.y.front(), 235, 2);
    EXPECT_NEAR(upright.y.back(), 16, 2);
}

TEST(Vp6Encoder, SamePictureGivesSameBytesAndSameFrame) {
    const Picture source = MakePattern(Pattern::kNoise, 64, 48);
    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
    std::string error;
    ASSERT_TRUE(vp6enc::EncodeKeyFrame(source, &first, &error));
    ASSERT_TRUE(vp6enc::EncodeKeyFrame(source, &second, &error));
    EXPECT_EQ(first, second);
    Picture decodedFirst;
    Picture decodedSecond;
    ASSERT_TRUE(DecodeUpright(first, 64, 48, &decodedFirst));
    ASSERT_TRUE(DecodeUpright(second, 64, 48, &decodedSecond));
    EXPECT_EQ(decodedFirst.y, decodedSecond.y);
    EXPECT_EQ(decodedFirst.u, decodedSecond.u);
    EXPECT_EQ(decodedFirst.v, decodedSecond.v);
}

TEST(Vp6Encoder, RefusesPicturesItCannotCode) {
    struct Case {
        int width;
        int height;
        bool planesMatch;
    };
    // 40 and 20 are not multiples of 16, a width of 0 gives no picture, and 4096 is 256 blocks of
    // 16, one more than a byte can count. The last case has a good size but a luma plane of 512
    // bytes where 1024 are needed.
    const Case cases[] = {
        {40, 32, true}, {32, 20, true}, {0, 16, true}, {4096, 16, true}, {32, 32, false}};
    for (const Case& test : cases) {
        Picture picture;
        picture.width = test.width;
        picture.height = test.height;
        // The plane sizes follow the stated size even where that size is refused, so that in the
        // first four cases the size alone is wrong.
        const size_t luma = test.width > 0 ? static_cast<size_t>(test.width) * test.height : 0;
        picture.y.assign(test.planesMatch ? luma : luma / 2, 0);
        picture.u.assign(luma / 4, 0);
        picture.v.assign(luma / 4, 0);
        std::vector<uint8_t> payload = {1, 2, 3};
        std::string error;
        EXPECT_FALSE(vp6enc::EncodeKeyFrame(picture, &payload, &error))
            << test.width << " x " << test.height;
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
