/*
 * Puts a new frame record into its unprepared state and computes how many bytes each plane of a
 * picture needs.
 */
#include "movie/VideoRenderable.h"

namespace qz::movie {

VideoRenderable::VideoRenderable()
    : mMarker(kMarker),
      mPlanes{},
      mPlaneSizes{},
      mWidth(0),
      mHeight(0),
      mFormat(kColorSpaceNotPrepared),
      mFrameNumber(0),
      mBufferCount(0),
      mRenderCount(0),
      mFilled(0),
      mCallBackParams{},
      mPlaneWords{},
      mRepeat(0),
      mFlipped(0) {}

VideoRenderable::~VideoRenderable() {
    mMarker = 0;
}

void VideoRenderable::GetDataBufSizes(uint32_t width, uint32_t height, ColorSpaceFormat format,
                                      uint32_t bufferCount, uint32_t sizes[3]) {
    // The product is 32-bit, so width times height must fit in that range.
    const uint32_t pixels = width * height;
    switch (format) {
        case kColorSpaceYuv420Planar:
        case kColorSpaceYuv420PlanarTiled:
            if (bufferCount == 1) {
                // Halving first keeps the intermediate value small: 640 x 480 gives 153600 * 3 =
                // 460800 bytes, the same total as the three separate planes below.
                sizes[0] = pixels / 2 * 3;
                sizes[1] = 0;
                sizes[2] = 0;
            } else {
                sizes[0] = pixels;
                sizes[1] = pixels / 4;
                sizes[2] = pixels / 4;
            }
            break;
        case kColorSpaceRgb24:
        case kColorSpaceRgb32:
            if (bufferCount == 1) {
                // RGB pixels are packed, so 640 x 480 needs 921600 bytes at 24 bits and 1228800 at
                // 32.
                sizes[0] = pixels * (format == kColorSpaceRgb24 ? 3u : 4u);
                sizes[1] = 0;
                sizes[2] = 0;
            }
            break;
        default:
            break;
    }
}

}  // namespace qz::movie
