#pragma once

// The player's VP6 video decoder: decodes one frame chunk per call through
// the VP6 library into the library's bordered picture buffer and copies the
// Y, U and V planes into the frame buffer the decode thread gives it, either
// as plain planes (format 0) or as the 8 x 4 tiles of GX I8 textures
// (format 3). The library's memory comes from the player's allocator
// through the vp6 allocation hook.

#include <cstdint>

#include "movie/MovieInterfaces.h"
#include "movie/VideoRenderable.h"

struct VP6_Instance;

namespace vp6 {
// The allocator the VP6 library's next blocks come from; null means malloc.
// Each block goes back to the allocator that gave it, whatever the hook names
// when it is freed. A decoder sets the hook to its own allocator before each
// call into the library.
void SetAllocator(JX::Allocator::ICoreAllocator* allocator);
JX::Allocator::ICoreAllocator* CurrentAllocator();
}  // namespace vp6

namespace qz::movie {

class VideoDecoder_Vp6 final : public IVideoDecoder {
public:
    explicit VideoDecoder_Vp6(VideoRenderable::ColorSpaceFormat format);
    ~VideoDecoder_Vp6() override;
    VideoDecoder_Vp6(const VideoDecoder_Vp6&) = delete;
    VideoDecoder_Vp6& operator=(const VideoDecoder_Vp6&) = delete;

    // False when the library cannot start a decoder for this size.
    bool Init(ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    VideoRenderable::ColorSpaceFormat GetDecodedFormat() override { return mFormat; }
    // A payload of 0 bytes marks the frame as a repeat without calling the
    // library. A frame the library cannot decode, or a picture larger than
    // the size the frame buffers were prepared for, fails and is not copied.
    bool Decode(void* data, uint32_t size, int32_t frameNumber, VideoRenderable* frame,
                ChunkConsumedCallback consumed) override;
    int32_t GetCurrentFrameNumber() override { return mCurrentFrame; }
    // The library gives rows in coded order, bottom-up.
    bool IsVideoContentFlipped() override { return true; }

    void TransferYUVBuffer(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                           int32_t height, int32_t lumaStride, VideoRenderable* frame);
    // Writes the plane as consecutive 32-byte tiles of 8 columns x 4 rows;
    // columns past the last multiple of 8 and rows past the last multiple
    // of 4 are left out.
    static void WiiUntileMemcopy(const uint8_t* source, uint8_t* destination, int32_t width,
                                 int32_t height, int32_t sourceStride);

    static const VideoDecoderDesc* GetDecoderDesc();

private:
    ICoreAllocator* mpAllocator = nullptr;
    int32_t mCurrentFrame = 0;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    VP6_Instance* mpInstance = nullptr;
    VideoRenderable::ColorSpaceFormat mFormat;
    bool mLibraryStarted = false;
};

}  // namespace qz::movie
