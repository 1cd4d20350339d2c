#include "support/movie/test_video_codec.h"

#include <cstring>
#include <new>

#include "movie/FormatIds.h"

namespace support::movie {

using qz::movie::VideoRenderable;

namespace {

// Tiled planes are cut into blocks of 8 by 4 pixels, row after row of blocks.
constexpr uint32_t kTileWidth = 8;
constexpr uint32_t kTileHeight = 4;

uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t width) {
    const uint32_t tilesPerRow = width / kTileWidth;
    const uint32_t tile = (y / kTileHeight) * tilesPerRow + x / kTileWidth;
    return tile * kTileWidth * kTileHeight + (y % kTileHeight) * kTileWidth + x % kTileWidth;
}

struct PlaneLayout {
    uint32_t width;
    uint32_t height;
    uint32_t offset;  // in the one-buffer block
};

PlaneLayout LayoutOf(uint32_t width, uint32_t height, int plane) {
    const uint32_t luma = width * height;
    const uint32_t chroma = (width / 2) * (height / 2);
    switch (plane) {
        case 0:
            return {width, height, 0};
        case 1:
            return {width / 2, height / 2, luma};
        default:
            return {width / 2, height / 2, luma + chroma};
    }
}

// Where a plane's pixel sits inside the frame's buffer for that plane.
uint8_t* PixelAddress(const VideoRenderable& frame, int plane, uint32_t x, uint32_t y) {
    const PlaneLayout layout = LayoutOf(frame.mWidth, frame.mHeight, plane);
    uint8_t* base =
        frame.mBufferCount == 1 ? frame.mPlanes[0] + layout.offset : frame.mPlanes[plane];
    if (base == nullptr) {
        return nullptr;
    }
    if (frame.mFormat == VideoRenderable::kColorSpaceYuv420PlanarTiled) {
        return base + TiledOffset(x, y, layout.width);
    }
    return base + y * layout.width + x;
}

bool DescIsFormatSupported(uint32_t formatId) {
    return formatId == qz::movie::VIDEO_FORMAT_GUID_UNKNOWNFORMAT;
}

uint32_t DescGetSize() {
    return sizeof(TestVideoDecoder);
}

bool DescCreateInstance(void* memory, qz::movie::VideoDecoderInitParams* params) {
    auto* decoder = new (memory) TestVideoDecoder(params->mColorSpaceFormat);
    ++TestVideoDecoderCounters().created;
    return decoder->Init(params->mpAllocator, params->mWidth, params->mHeight);
}

}  // namespace

uint32_t TestPictureSize(uint32_t width, uint32_t height) {
    return width * height + 2 * ((width / 2) * (height / 2));
}

std::vector<uint8_t> TestPicture(uint32_t width, uint32_t height, int32_t frameNumber) {
    std::vector<uint8_t> picture(TestPictureSize(width, height));
    for (size_t index = 0; index < picture.size(); ++index) {
        picture[index] =
            static_cast<uint8_t>((index * 7 + static_cast<uint32_t>(frameNumber) * 13) & 0xFF);
    }
    const uint32_t stamp = static_cast<uint32_t>(frameNumber);
    for (int byte = 0; byte < 4 && static_cast<uint32_t>(byte) < width; ++byte) {
        picture[static_cast<size_t>(byte)] = static_cast<uint8_t>(stamp >> (8 * byte));
    }
    return picture;
}

uint8_t ReadPlanePixel(const VideoRenderable& frame, int plane, uint32_t x, uint32_t y) {
    const uint8_t* address = PixelAddress(frame, plane, x, y);
    return address != nullptr ? *address : 0;
}

int32_t ReadStampedFrameNumber(const VideoRenderable& frame) {
    uint32_t stamp = 0;
    for (uint32_t byte = 0; byte < 4; ++byte) {
        stamp |= uint32_t{ReadPlanePixel(frame, 0, byte, 0)} << (8 * byte);
    }
    return static_cast<int32_t>(stamp);
}

TestVideoDecoder::TestVideoDecoder(VideoRenderable::ColorSpaceFormat format) : mFormat(format) {}

TestVideoDecoder::~TestVideoDecoder() {
    ++TestVideoDecoderCounters().destroyed;
}

bool TestVideoDecoder::Init(qz::movie::ICoreAllocator*, uint32_t width, uint32_t height) {
    const bool planar = mFormat == VideoRenderable::kColorSpaceYuv420Planar;
    const bool tiled = mFormat == VideoRenderable::kColorSpaceYuv420PlanarTiled &&
                       width % (2 * kTileWidth) == 0 && height % (2 * kTileHeight) == 0;
    if (width == 0 || height == 0 || width % 2 != 0 || height % 2 != 0 || !(planar || tiled)) {
        return false;
    }
    mWidth = width;
    mHeight = height;
    mInitialised = true;
    return true;
}

bool TestVideoDecoder::Decode(void* data, uint32_t size, int32_t frameNumber,
                              VideoRenderable* frame, ChunkConsumedCallback consumed) {
    if (!mInitialised || frame == nullptr) {
        return false;
    }
    if (size == 0) {
        frame->mRepeat = 1;
    } else {
        if (size != TestPictureSize(mWidth, mHeight) || data == nullptr ||
            frame->mWidth != mWidth || frame->mHeight != mHeight || frame->mFormat != mFormat) {
            if (consumed != nullptr) {
                consumed(frame);
            }
            return false;
        }
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (int plane = 0; plane < 3; ++plane) {
            const PlaneLayout layout = LayoutOf(mWidth, mHeight, plane);
            for (uint32_t y = 0; y < layout.height; ++y) {
                for (uint32_t x = 0; x < layout.width; ++x) {
                    uint8_t* pixel = PixelAddress(*frame, plane, x, y);
                    if (pixel == nullptr) {
                        return false;
                    }
                    *pixel = bytes[layout.offset + y * layout.width + x];
                }
            }
        }
        frame->mRepeat = 0;
        frame->mFilled = 1;
    }
    mCurrentFrame = frameNumber;
    frame->mFrameNumber = frameNumber;
    if (consumed != nullptr) {
        consumed(frame);
    }
    return true;
}

TestVideoDecoderCounts& TestVideoDecoderCounters() {
    static TestVideoDecoderCounts counts;
    return counts;
}

qz::movie::VideoDecoderDesc* TestVideoDecoderDesc() {
    static qz::movie::VideoDecoderDesc desc{&DescGetSize, &DescIsFormatSupported,
                                            &DescCreateInstance};
    return &desc;
}

}  // namespace support::movie
