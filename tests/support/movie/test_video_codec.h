#pragma once

// A video codec for movie tests. Its movies carry the codec name "test", so
// the container parsers describe them with the unknown video format; the
// payload of each frame chunk is the raw Y, U and V planes of a 4:2:0
// picture whose first row starts with the frame number (4 bytes,
// little-endian). The decoder writes the planes in planar or tiled order and
// refuses a payload of the wrong size.

#include <cstdint>
#include <vector>

#include "movie/MovieInterfaces.h"
#include "movie/VideoRenderable.h"

namespace support::movie {

inline constexpr const char* kTestCodecName = "test";

// Bytes of one test picture: Y, then U and V at half width and height.
uint32_t TestPictureSize(uint32_t width, uint32_t height);

// A test picture stamped with `frameNumber`; the rest of the picture is a
// pattern that differs from frame to frame.
std::vector<uint8_t> TestPicture(uint32_t width, uint32_t height, int32_t frameNumber);

// One pixel of a decoded frame's plane (0 Y, 1 U, 2 V), whatever its format
// and buffer count.
uint8_t ReadPlanePixel(const qz::movie::VideoRenderable& frame, int plane, uint32_t x, uint32_t y);

// The frame number stamped in a decoded frame's picture.
int32_t ReadStampedFrameNumber(const qz::movie::VideoRenderable& frame);

// Decodes test pictures into frames in planar (0) or tiled (3) order.
class TestVideoDecoder final : public qz::movie::IVideoDecoder {
public:
    explicit TestVideoDecoder(qz::movie::VideoRenderable::ColorSpaceFormat format);
    ~TestVideoDecoder() override;
    TestVideoDecoder(const TestVideoDecoder&) = delete;
    TestVideoDecoder& operator=(const TestVideoDecoder&) = delete;

    bool Init(qz::movie::ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override { mInitialised = false; }
    qz::movie::VideoRenderable::ColorSpaceFormat GetDecodedFormat() override { return mFormat; }
    // A payload that is not one picture fails; a payload of 0 bytes marks
    // the frame as a repeat of the previous picture.
    bool Decode(void* data, uint32_t size, int32_t frameNumber, qz::movie::VideoRenderable* frame,
                ChunkConsumedCallback consumed) override;
    int32_t GetCurrentFrameNumber() override { return mCurrentFrame; }
    bool IsVideoContentFlipped() override { return false; }

    bool IsInitialised() const { return mInitialised; }

private:
    qz::movie::VideoRenderable::ColorSpaceFormat mFormat;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    int32_t mCurrentFrame = -1;
    bool mInitialised = false;
};

// The decoder's registration; it supports only the unknown video format.
qz::movie::VideoDecoderDesc* TestVideoDecoderDesc();

// How many test decoders the descriptor has built and destroyed, so tests
// can see decoders kept or rebuilt between requests.
struct TestVideoDecoderCounts {
    int created = 0;
    int destroyed = 0;
};
TestVideoDecoderCounts& TestVideoDecoderCounters();

}  // namespace support::movie
