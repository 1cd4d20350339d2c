#include "support/movie/fake_movie_renderers.h"

#include "core/memory/AllocatorInterfaces.h"
#include "support/movie/test_video_codec.h"

namespace support::movie {

using qz::movie::VideoRenderable;

bool FakeVideoRenderer::Init(qz::movie::ICoreAllocator*, uint32_t width, uint32_t height) {
    initSizes.emplace_back(width, height);
    return initResult;
}

void FakeVideoRenderer::Shutdown() {
    ++shutdowns;
    ReleaseHeld();
}

uint32_t FakeVideoRenderer::GetNumberOfVideoBuffers(VideoRenderable::ColorSpaceFormat) {
    return bufferCount;
}

void FakeVideoRenderer::SetReleaseRenderableCallback(ReleaseRenderableCallback callback,
                                                     void* user) {
    mRelease = callback;
    mpReleaseUser = user;
}

void FakeVideoRenderer::Render(VideoRenderable* frame) {
    // The picture on screen until now is no longer read: give it back, even
    // when the same frame is drawn again (each drawing is released once).
    ReleaseHeld();
    held = frame;
    if (frame != nullptr) {
        const bool hasPicture = frame->mPlanes[0] != nullptr && frame->mWidth >= 4;
        presentations.push_back(
            {frame, frame->mFrameNumber, hasPicture ? ReadStampedFrameNumber(*frame) : -1});
    }
}

void FakeVideoRenderer::ReleaseHeld() {
    VideoRenderable* frame = held;
    held = nullptr;
    if (frame != nullptr && mRelease != nullptr) {
        ++releases;
        mRelease(frame, mpReleaseUser);
    }
}

bool FakeRenderableOperations::Init(qz::movie::ICoreAllocator* allocator) {
    ++inits;
    mpAllocator = allocator;
    return allocator != nullptr;
}

bool FakeRenderableOperations::Prepare(VideoRenderable* frame, uint32_t width, uint32_t height,
                                       VideoRenderable::ColorSpaceFormat format,
                                       uint32_t bufferCount) {
    ++prepares;
    if (mpAllocator == nullptr || (bufferCount != 1 && bufferCount != 3)) {
        return false;
    }
    uint32_t sizes[3] = {0, 0, 0};
    VideoRenderable::GetDataBufSizes(width, height, format, bufferCount, sizes);
    for (int plane = 0; plane < 3; ++plane) {
        frame->mPlanes[plane] = nullptr;
        if (sizes[plane] != 0) {
            frame->mPlanes[plane] = static_cast<uint8_t*>(
                mpAllocator->Alloc(sizes[plane], "Test Frame Plane", 0, 32, 0));
            if (frame->mPlanes[plane] == nullptr) {
                Release(frame);
                return false;
            }
            ++liveBlocks;
        }
        frame->mPlaneSizes[plane] = sizes[plane];
    }
    frame->mPitches[0] = width;
    frame->mPitches[1] = width / 2;
    frame->mPitches[2] = width / 2;
    frame->mWidth = width;
    frame->mHeight = height;
    frame->mFormat = format;
    frame->mBufferCount = bufferCount;
    return true;
}

void FakeRenderableOperations::Release(VideoRenderable* frame) {
    ++releases;
    for (int plane = 0; plane < 3; ++plane) {
        if (frame->mPlanes[plane] != nullptr) {
            mpAllocator->Free(frame->mPlanes[plane], frame->mPlaneSizes[plane]);
            --liveBlocks;
        }
        frame->mPlanes[plane] = nullptr;
        frame->mPlaneSizes[plane] = 0;
        frame->mPlaneWords[plane] = 0;
    }
}

bool RecordingSubtitleRenderer::Init(qz::movie::ICoreAllocator*, uint32_t videoWidth,
                                     uint32_t videoHeight) {
    initSizes.emplace_back(videoWidth, videoHeight);
    return true;
}

void RecordingSubtitleRenderer::Render(qz::movie::SubtitleRenderable* subtitle) {
    if (subtitle == nullptr) {
        return;
    }
    drawn.push_back({subtitle->mpNarrowText != nullptr ? std::string(subtitle->mpNarrowText) : "",
                     subtitle->mStartFrame, subtitle->mEndFrame, subtitle->mVisible != 0});
}

}  // namespace support::movie
