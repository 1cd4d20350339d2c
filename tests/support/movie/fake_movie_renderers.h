#pragma once

// Stand-ins for the three objects the game gives the movie player: a video
// renderer that keeps what it was shown, frame-buffer operations over the
// player's allocator, and a subtitle renderer that records every call.

#include <cstdint>
#include <string>
#include <vector>

#include "movie/MovieInterfaces.h"
#include "movie/SubtitleRenderable.h"
#include "movie/VideoRenderable.h"

namespace support::movie {

// Holds the frame it was last given and hands back the one before, as the
// game's renderer does once the next picture replaces it on screen.
class FakeVideoRenderer final : public qz::movie::IVideoRenderer {
public:
    struct Presentation {
        const qz::movie::VideoRenderable* frame;
        int32_t frameNumber;    // the number the frame carried when drawn
        int32_t stampedNumber;  // the number inside its picture (-1 for none)
    };

    bool Init(qz::movie::ICoreAllocator* allocator, uint32_t width, uint32_t height) override;
    void Shutdown() override;
    uint32_t GetNumberOfVideoBuffers(qz::movie::VideoRenderable::ColorSpaceFormat format) override;
    float GetRenderingDelay() override { return 0.0f; }
    void SetReleaseRenderableCallback(ReleaseRenderableCallback callback, void* user) override;
    void SetPositionX(float x) override { mPosition[0] = x; }
    void SetPositionY(float y) override { mPosition[1] = y; }
    void SetPositionZ(float z) override { mPosition[2] = z; }
    float GetPositionX() override { return mPosition[0]; }
    float GetPositionY() override { return mPosition[1]; }
    float GetPositionZ() override { return mPosition[2]; }
    void SetScaleX(float x) override { mScale[0] = x; }
    void SetScaleY(float y) override { mScale[1] = y; }
    float GetScaleX() override { return mScale[0]; }
    float GetScaleY() override { return mScale[1]; }
    void Render(qz::movie::VideoRenderable* frame) override;

    // Gives back the held frame now.
    void ReleaseHeld();

    uint32_t bufferCount = 1;  // what GetNumberOfVideoBuffers answers
    bool initResult = true;
    std::vector<Presentation> presentations;
    std::vector<std::pair<uint32_t, uint32_t>> initSizes;
    int shutdowns = 0;
    int releases = 0;
    qz::movie::VideoRenderable* held = nullptr;

private:
    ReleaseRenderableCallback mRelease = nullptr;
    void* mpReleaseUser = nullptr;
    float mPosition[3] = {};
    float mScale[2] = {1.0f, 1.0f};
};

// Plane memory from the allocator given at Init, with counts of what it was
// asked to do.
class FakeRenderableOperations final : public qz::movie::IVideoRenderableOperations {
public:
    bool Prepare(qz::movie::VideoRenderable* frame, uint32_t width, uint32_t height,
                 qz::movie::VideoRenderable::ColorSpaceFormat format,
                 uint32_t bufferCount) override;
    bool Init(qz::movie::ICoreAllocator* allocator) override;
    void Shutdown() override { ++shutdowns; }
    void Release(qz::movie::VideoRenderable* frame) override;
    void PreModify(qz::movie::VideoRenderable*) override { ++preModifies; }
    void PostModify(qz::movie::VideoRenderable*) override { ++postModifies; }

    int prepares = 0;
    int releases = 0;
    int inits = 0;
    int shutdowns = 0;
    int preModifies = 0;
    int postModifies = 0;
    int liveBlocks = 0;

private:
    qz::movie::ICoreAllocator* mpAllocator = nullptr;
};

// Records each subtitle record it is asked to draw.
class RecordingSubtitleRenderer final : public qz::movie::ISubtitleRenderer {
public:
    struct Drawn {
        std::string text;  // the narrow text, empty when there is none
        int32_t startFrame;
        int32_t endFrame;
        bool visible;
    };

    bool Init(qz::movie::ICoreAllocator*, uint32_t videoWidth, uint32_t videoHeight) override;
    void Shutdown() override { ++shutdowns; }
    void SetSubtitlePositionX(float x) override { mSubtitlePosition[0] = x; }
    void SetSubtitlePositionY(float y) override { mSubtitlePosition[1] = y; }
    void SetSubtitlePositionZ(float z) override { mSubtitlePosition[2] = z; }
    float GetSubtitlePositionX() override { return mSubtitlePosition[0]; }
    float GetSubtitlePositionY() override { return mSubtitlePosition[1]; }
    float GetSubtitlePositionZ() override { return mSubtitlePosition[2]; }
    void SetSubtitleBoundingBoxWidth(float width) override { mBox[0] = width; }
    void SetSubtitleBoundingBoxHeight(float height) override { mBox[1] = height; }
    float GetSubtitleBoundingBoxWidth() override { return mBox[0]; }
    float GetSubtitleBoundingBoxHeight() override { return mBox[1]; }
    void SetVideoPositionX(float x) override { mVideoPosition[0] = x; }
    void SetVideoPositionY(float y) override { mVideoPosition[1] = y; }
    void SetVideoPositionZ(float z) override { mVideoPosition[2] = z; }
    float GetVideoPositionX() override { return mVideoPosition[0]; }
    float GetVideoPositionY() override { return mVideoPosition[1]; }
    float GetVideoPositionZ() override { return mVideoPosition[2]; }
    void SetScaleX(float x) override { mScale[0] = x; }
    void SetScaleY(float y) override { mScale[1] = y; }
    float GetScaleX() override { return mScale[0]; }
    float GetScaleY() override { return mScale[1]; }
    void SetXJustification(qz::movie::SUBTITLE_JUSTIFICATION justification) override {
        mJustification[0] = justification;
    }
    void SetYJustification(qz::movie::SUBTITLE_JUSTIFICATION justification) override {
        mJustification[1] = justification;
    }
    qz::movie::SUBTITLE_JUSTIFICATION GetXJustification() override { return mJustification[0]; }
    qz::movie::SUBTITLE_JUSTIFICATION GetYJustification() override { return mJustification[1]; }
    void Render(qz::movie::SubtitleRenderable* subtitle) override;

    std::vector<Drawn> drawn;
    std::vector<std::pair<uint32_t, uint32_t>> initSizes;
    int shutdowns = 0;

private:
    float mSubtitlePosition[3] = {};
    float mBox[2] = {};
    float mVideoPosition[3] = {};
    float mScale[2] = {1.0f, 1.0f};
    qz::movie::SUBTITLE_JUSTIFICATION mJustification[2] = {
        qz::movie::SUBTITLE_JUSTIFICATION_CENTER, qz::movie::SUBTITLE_JUSTIFICATION_BOTTOM};
};

}  // namespace support::movie
