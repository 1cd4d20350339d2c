/*
 * Runs the VP6 library behind the player's decoder interface, with a descriptor through which the
 * player creates it. Init starts the library and one instance for the picture size, Decode has the
 * library decode a chunk and locates the planes in its bordered buffer, and TransferYUVBuffer
 * copies them into the frame. Shutdown undoes Init in reverse order. The allocator hook is shared
 * by all decoders, so each sets it again before it enters the library to allocate, decode or free.
 */
#include "movie/VideoDecoder_Vp6.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/memory/AllocatorInterfaces.h"
#include "movie/FormatIds.h"
#include "rvl/vp6.h"

namespace {

JX::Allocator::ICoreAllocator* gAllocator = nullptr;

// Every block the library takes carries the allocator that gave it (null for
// the C heap) in front of it, so it goes back there whichever decoder set the
// hook since. The header keeps the block's alignment.
struct alignas(std::max_align_t) BlockHeader {
    JX::Allocator::ICoreAllocator* allocator;
};

}  // namespace

namespace vp6 {

void SetAllocator(JX::Allocator::ICoreAllocator* allocator) {
    gAllocator = allocator;
}

JX::Allocator::ICoreAllocator* CurrentAllocator() {
    return gAllocator;
}

void* Alloc(uint32_t size) {
    // The header's size is a multiple of its alignment, so the address after it is still aligned
    // for any ordinary type. With a 16-byte header, a request for 100 bytes takes 116 and returns
    // the address 16 bytes in.
    const size_t bytes = sizeof(BlockHeader) + size;
    void* block = gAllocator != nullptr ? gAllocator->Alloc(bytes, "VP6", 1) : std::malloc(bytes);
    if (block == nullptr) {
        return nullptr;
    }
    return new (block) BlockHeader{gAllocator} + 1;
}

void Free(void* block) {
    if (block == nullptr) {
        return;
    }
    // Only pointers handed out by Alloc may come here, because the header is read from just in
    // front of them.
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (JX::Allocator::ICoreAllocator* allocator = header->allocator) {
        allocator->Free(header, 0);
        return;
    }
    std::free(header);
}

}  // namespace vp6

namespace qz::movie {

namespace {

constexpr int32_t kTileWidth = 8;
constexpr int32_t kTileHeight = 4;

uint32_t DecoderSize() {
    return sizeof(VideoDecoder_Vp6);
}

bool DecoderFormatSupported(uint32_t format) {
    return format == VIDEO_FORMAT_GUID_VP6;
}

// The request fails when the decoder cannot start, so it goes to the failed
// list instead of failing each of its frames one by one.
bool CreateDecoder(void* memory, VideoDecoderInitParams* params) {
    // The caller provides the memory, which must hold at least DecoderSize bytes. The object stays
    // constructed there even when Init fails.
    auto* decoder = new (memory) VideoDecoder_Vp6(params->mColorSpaceFormat);
    return decoder->Init(params->mpAllocator, params->mWidth, params->mHeight);
}

const VideoDecoderDesc kDecoderDesc = {&DecoderSize, &DecoderFormatSupported, &CreateDecoder};

// Copies row by row because the library's rows include a border and the frame's pitch may differ
// from the picture width.
void CopyRows(const uint8_t* source, int32_t sourceStride, uint8_t* destination,
              uint32_t destinationStride, int32_t width, int32_t height) {
    for (int32_t row = 0; row < height; ++row) {
        std::memcpy(destination + static_cast<size_t>(row) * destinationStride,
                    source + static_cast<ptrdiff_t>(row) * sourceStride,
                    static_cast<size_t>(width));
    }
}

}  // namespace

const VideoDecoderDesc* VideoDecoder_Vp6::GetDecoderDesc() {
    return &kDecoderDesc;
}

VideoDecoder_Vp6::VideoDecoder_Vp6(VideoRenderable::ColorSpaceFormat format) : mFormat(format) {}

VideoDecoder_Vp6::~VideoDecoder_Vp6() {
    Shutdown();
}

bool VideoDecoder_Vp6::Init(ICoreAllocator* allocator, uint32_t width, uint32_t height) {
    // A second Init first releases the earlier instance. This must come before mpAllocator
    // changes, since Shutdown works with the allocator the old instance was started with.
    Shutdown();
    mpAllocator = allocator;
    mWidth = width;
    mHeight = height;
    vp6::SetAllocator(allocator);
    mLibraryStarted = VP6_VPInitLibrary() != 0;
    if (!mLibraryStarted) {
        return false;
    }
    // The library takes signed sizes, so larger values are refused before the casts. On failure
    // mLibraryStarted stays true, and the next Shutdown or the destructor still closes the
    // library.
    if (width > INT32_MAX || height > INT32_MAX ||
        VP6_StartDecoder(&mpInstance, static_cast<int32_t>(width), static_cast<int32_t>(height)) ==
            0) {
        mpInstance = nullptr;
        return false;
    }
    return true;
}

void VideoDecoder_Vp6::Shutdown() {
    // With nothing started the hook is left alone, as it may name another decoder's allocator.
    if (!mLibraryStarted && mpInstance == nullptr) {
        return;
    }
    vp6::SetAllocator(mpAllocator);
    // The instance is stopped while the library is still initialised and the hook still names this
    // decoder's allocator.
    if (mpInstance != nullptr) {
        VP6_StopDecoder(&mpInstance);
    }
    if (mLibraryStarted) {
        VP6_VPDeInitLibrary();
        mLibraryStarted = false;
    }
    // The allocator may go with the player that owns this decoder; another
    // live decoder sets its own again before its next call.
    if (vp6::CurrentAllocator() == mpAllocator) {
        vp6::SetAllocator(nullptr);
    }
}

bool VideoDecoder_Vp6::Decode(void* data, uint32_t size, int32_t frameNumber,
                              VideoRenderable* frame, ChunkConsumedCallback consumed) {
    // Set before any check, so the current frame number advances even when the decode fails.
    mCurrentFrame = frameNumber;
    if (frame == nullptr) {
        return false;
    }
    if (size == 0) {
        // An empty chunk must be given back as well, or it would stay held in the stream.
        if (consumed != nullptr) {
            consumed(frame);
        }
        frame->mFrameNumber = frameNumber;
        frame->mFilled = 1;
        frame->mRepeat = 1;
        return true;
    }
    frame->mRepeat = 0;
    // Another decoder may have set the hook since this one last called the
    // library.
    vp6::SetAllocator(mpAllocator);
    // A missing instance counts as a failed decode, so the chunk is still released below before
    // the call returns false.
    const int32_t result =
        mpInstance != nullptr
            ? VP6_DecodeFrameToYUV(mpInstance, data, size, static_cast<int32_t>(mWidth),
                                   static_cast<int32_t>(mHeight))
            : 1;
    // The compressed chunk is done with whatever the result.
    if (consumed != nullptr) {
        consumed(frame);
    }
    if (result != 0) {
        return false;
    }
    VP6_YUVConfig config{};
    VP6_GetYUVConfig(mpInstance, &config);
    const int32_t width = config.yWidth;
    const int32_t height = config.yHeight;
    // The frame buffers hold pictures of the header's size; a larger picture
    // would be copied past them.
    if (config.bufferBase == nullptr || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(width) > mWidth || static_cast<uint32_t>(height) > mHeight ||
        frame->mPlanes[0] == nullptr) {
        return false;
    }
    uint8_t* base = config.bufferBase;
    // The picture has a border of 48 pixels on each side, 24 in the chroma planes, and U and V
    // follow the luma plane at a quarter of its size each. For 640 x 480 the stride is 736 and the
    // luma plane 423936 bytes; Y starts at 35376. The chroma stride is 368, so chromaOffset is 24
    // * 368 + 24 = 8856, which puts U at 432792 and V at 529920 + 8856 = 538776.
    const int32_t stride = width + 96;
    const int32_t lumaBytes = stride * (height + 96);
    const int32_t chromaOffset = 24 * (width / 2 + 48) + 24;
    const uint8_t* y = base + 48 * stride + 48;
    const uint8_t* u = base + lumaBytes + chromaOffset;
    const uint8_t* v = base + (5 * lumaBytes) / 4 + chromaOffset;
    TransferYUVBuffer(y, u, v, width, height, stride, frame);
    frame->mFrameNumber = frameNumber;
    frame->mFilled = 1;
    return true;
}

void VideoDecoder_Vp6::TransferYUVBuffer(const uint8_t* y, const uint8_t* u, const uint8_t* v,
                                         int32_t width, int32_t height, int32_t lumaStride,
                                         VideoRenderable* frame) {
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    // With one buffer the planes lie one after another in it: for 640 x 480, U starts at byte
    // 307200 and V at 384000. Otherwise each plane has its own pointer.
    const bool oneBlock = frame->mBufferCount == 1;
    uint8_t* destinationY = frame->mPlanes[0];
    uint8_t* destinationU = oneBlock ? destinationY + pixels : frame->mPlanes[1];
    uint8_t* destinationV = oneBlock ? destinationY + pixels * 5 / 4 : frame->mPlanes[2];
    if (destinationY == nullptr || destinationU == nullptr || destinationV == nullptr) {
        return;
    }
    if (mFormat == VideoRenderable::kColorSpaceYuv420Planar) {
        const uint32_t lumaPitch = frame->mPitches[0];
        // A single block has one pitch for the whole picture, and its chroma rows take half of it.
        const uint32_t uPitch = oneBlock ? lumaPitch / 2 : frame->mPitches[1];
        const uint32_t vPitch = oneBlock ? lumaPitch / 2 : frame->mPitches[2];
        CopyRows(y, lumaStride, destinationY, lumaPitch, width, height);
        CopyRows(u, lumaStride / 2, destinationU, uPitch, width / 2, height / 2);
        CopyRows(v, lumaStride / 2, destinationV, vPitch, width / 2, height / 2);
    } else if (mFormat == VideoRenderable::kColorSpaceYuv420PlanarTiled) {
        // Tiles are written without gaps, so the frame's pitches play no part here.
        WiiUntileMemcopy(y, destinationY, width, height, lumaStride);
        WiiUntileMemcopy(u, destinationU, width / 2, height / 2, lumaStride / 2);
        WiiUntileMemcopy(v, destinationV, width / 2, height / 2, lumaStride / 2);
    }
    // For 640 x 480 this gives 460800 bytes in one block, or 307200, 76800 and 76800 in three.
    if (oneBlock) {
        frame->mPlaneSizes[0] = static_cast<uint32_t>(pixels * 3 / 2);
    } else {
        frame->mPlaneSizes[0] = static_cast<uint32_t>(pixels);
        frame->mPlaneSizes[1] = static_cast<uint32_t>(pixels / 4);
        frame->mPlaneSizes[2] = static_cast<uint32_t>(pixels / 4);
    }
    // The decoded size is stored, which may be smaller than the size given to Init.
    frame->mWidth = static_cast<uint32_t>(width);
    frame->mHeight = static_cast<uint32_t>(height);
}

// The source is a plain row-by-row plane and the destination receives the tiles. The destination
// only moves forward, so the loop order is the layout: bands from the first row on, tiles from
// left to right, four rows in each. For a width of 16, the row at band 1, tile 1, row 2 is read
// from 6 * sourceStride + 8 and written at 64 + 32 + 16 = 112.
void VideoDecoder_Vp6::WiiUntileMemcopy(const uint8_t* source, uint8_t* destination, int32_t width,
                                        int32_t height, int32_t sourceStride) {
    const int32_t bands = height / kTileHeight;
    const int32_t groups = width / kTileWidth;
    for (int32_t band = 0; band < bands; ++band) {
        const uint8_t* bandStart =
            source + static_cast<ptrdiff_t>(band) * kTileHeight * sourceStride;
        for (int32_t group = 0; group < groups; ++group) {
            for (int32_t row = 0; row < kTileHeight; ++row) {
                std::memcpy(
                    destination,
                    bandStart + static_cast<ptrdiff_t>(row) * sourceStride + group * kTileWidth,
                    kTileWidth);
                destination += kTileWidth;
            }
        }
    }
}

}  // namespace qz::movie
