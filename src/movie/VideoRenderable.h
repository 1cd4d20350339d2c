#pragma once

// One decoded picture as the decode thread, the presentation code and the
// game's video renderer pass it between them. The player owns a fixed pool of
// these; VideoRenderableManager keeps each on exactly one of its lists.

#include <cstdint>

#include "core/files/stream/Stream.h"

namespace qz::movie {

struct VideoRenderable {
    enum ColorSpaceFormat : uint32_t {
        kColorSpaceYuv420Planar = 0,
        kColorSpaceRgb24 = 1,
        kColorSpaceRgb32 = 2,
        kColorSpaceYuv420PlanarTiled = 3,
        kColorSpaceNotPrepared = 4,
    };

    enum Ownership : uint32_t { kOwnedByCpu = 0, kOwnedByGpu = 1 };

    static constexpr uint32_t kMarker = 0x37047734u;

    // The compressed chunk a decode read from, released once the decoder has
    // finished with it.
    struct BufferConsumedCallBackParams {
        core::filesys::Stream::ChunkInfo* mpChunk = nullptr;
        core::filesys::Stream* mpTap = nullptr;
    };

    VideoRenderable();
    ~VideoRenderable();
    VideoRenderable(const VideoRenderable&) = delete;
    VideoRenderable& operator=(const VideoRenderable&) = delete;

    void SetCallBackParams(const BufferConsumedCallBackParams& params) { mCallBackParams = params; }

    // Bytes per plane for a picture of this size and format: one buffer holds
    // the whole picture, several split a planar picture into Y, U and V. A
    // combination with no layout leaves `sizes` as it was.
    static void GetDataBufSizes(uint32_t width, uint32_t height, ColorSpaceFormat format,
                                uint32_t bufferCount, uint32_t sizes[3]);

    // Prepare marks the frame before use and sets the pitches, so the
    // constructor leaves both alone.
    uint32_t mOwnership;
    uint32_t mMarker;
    uint8_t* mPlanes[3];
    uint32_t mPlaneSizes[3];
    uint32_t mPitches[3];
    uint32_t mWidth;
    uint32_t mHeight;
    ColorSpaceFormat mFormat;
    int32_t mFrameNumber;
    uint32_t mBufferCount;
    int32_t mRenderCount;  // presentations the renderer has not released yet
    uint8_t mFilled;       // the picture is complete
    BufferConsumedCallBackParams mCallBackParams;
    uint32_t mPlaneWords[3];  // the renderable operations' own per-plane words
    uint8_t mRepeat;          // no picture of its own: keep showing the previous one
    uint8_t mFlipped;         // draw upside down
};

}  // namespace qz::movie
