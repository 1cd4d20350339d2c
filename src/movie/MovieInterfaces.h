/*
 * Separates the player from its decoders, its renderers and the memory of its frames. A registered
 * implementation is used in a fixed order: ask the descriptor whether it takes the format, ask its
 * size, provide that much memory, then have CreateInstance build the object there from a parameter
 * struct. From then on the object is driven through its virtual functions. Their order fixes the
 * layout of the virtual table, so code built against this header must be rebuilt when a function
 * is added, removed or moved.
 */
#pragma once

// The plug-in interfaces of the movie player, with their virtual operations
// in the order the player calls through them, and the descriptors through
// which implementations are registered.

#include <cstdint>

#include "movie/AudioRenderable.h"
#include "movie/SubtitleRenderable.h"
#include "movie/VideoRenderable.h"

namespace JX::Allocator {
// Declared only, here and below: this header uses these classes through pointers, so it need not
// include their definitions.
class ICoreAllocator;
}
namespace qz::core::filesys {
class Stream;
}
namespace qz::audio::core {
class System;
}

namespace qz::movie {

using JX::Allocator::ICoreAllocator;

// Turns one compressed chunk into one VideoRenderable per call. The consumed callback receives
// only the frame, with no user pointer, so whatever it needs must be reachable from the frame or
// from global state.
class IVideoDecoder {
public:
    using ChunkConsumedCallback = void (*)(VideoRenderable*);

    // Virtual, so destroying an object through the interface runs the implementation's own
    // destructor. An object built in provided memory needs that destructor called explicitly, with
    // the memory released separately.
    virtual ~IVideoDecoder() = default;
    virtual bool Init(ICoreAllocator* allocator, uint32_t width, uint32_t height) = 0;
    virtual void Shutdown() = 0;
    virtual VideoRenderable::ColorSpaceFormat GetDecodedFormat() = 0;
    virtual bool Decode(void* data, uint32_t size, int32_t frameNumber, VideoRenderable* frame,
                        ChunkConsumedCallback consumed) = 0;
    virtual int32_t GetCurrentFrameNumber() = 0;
    virtual bool IsVideoContentFlipped() = 0;
};

// Decode takes no input data: the compressed bytes come from the stream and request given to
// SetStreamTapHandle, which therefore has to be called first.
class IAudioDecoder {
public:
    virtual ~IAudioDecoder() = default;
    virtual bool Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
                      uint32_t bitsPerSample, uint32_t sampleCount) = 0;
    virtual void Shutdown() = 0;
    virtual void SetStreamTapHandle(qz::core::filesys::Stream* tap, int32_t requestId) = 0;
    // The double pointer lets the decoder hand back a renderable by setting the caller's pointer.
    virtual void Decode(AudioRenderable** renderable) = 0;
};

// Works by pulling: the renderer calls the decode callback with the decoder registered beside it,
// so audio is decoded when the renderer asks for it. Unlike the other interfaces with an Init, it
// has no Shutdown.
class IAudioRenderer {
public:
    using AudioDecodeCallback = void (*)(AudioRenderable**, IAudioDecoder*);
    using AudioFinishedCallback = void (*)(void*);

    virtual ~IAudioRenderer() = default;
    virtual bool Init(ICoreAllocator* allocator, uint32_t sampleRate, uint32_t channels,
                      float length) = 0;
    virtual float GetRenderingDelay() = 0;
    virtual float GetRenderingPosition() = 0;  // milliseconds
    // In seconds, whereas the rendering position is in milliseconds: 2.0 here corresponds to 2000
    // there.
    virtual void AddAudioLength(float seconds) = 0;
    virtual void SetAudioDecodeCallback(AudioDecodeCallback callback, IAudioDecoder* decoder) = 0;
    // The user pointer is the callback's only argument, so it has to identify whose audio
    // finished.
    virtual void SetAudioFinishedCallback(AudioFinishedCallback callback, void* user) = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() = 0;
    virtual void Begin() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
};

// Implemented by the game.
class IVideoRenderer {
public:
    using ReleaseRenderableCallback = void (*)(VideoRenderable*, void*);

    virtual ~IVideoRenderer() = default;
    virtual bool Init(ICoreAllocator* allocator, uint32_t width, uint32_t height) = 0;
    virtual void Shutdown() = 0;
    virtual uint32_t GetNumberOfVideoBuffers(VideoRenderable::ColorSpaceFormat format) = 0;
    virtual float GetRenderingDelay() = 0;
    // Frames come back through this callback and not through Render's return, so a renderer can
    // hold on to a frame after Render has returned. The user pointer is handed back with each one.
    virtual void SetReleaseRenderableCallback(ReleaseRenderableCallback callback, void* user) = 0;
    virtual void SetPositionX(float x) = 0;
    virtual void SetPositionY(float y) = 0;
    virtual void SetPositionZ(float z) = 0;
    virtual float GetPositionX() = 0;
    virtual float GetPositionY() = 0;
    virtual float GetPositionZ() = 0;
    virtual void SetScaleX(float x) = 0;
    virtual void SetScaleY(float y) = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    virtual void Render(VideoRenderable* frame) = 0;
};

// Implemented by the game: the memory behind a frame's planes.
class IVideoRenderableOperations {
public:
    virtual ~IVideoRenderableOperations() = default;
    // Takes the size, format and buffer count that Init lacks, so the planes can only be laid out
    // per frame here.
    virtual bool Prepare(VideoRenderable* frame, uint32_t width, uint32_t height,
                         VideoRenderable::ColorSpaceFormat format, uint32_t bufferCount) = 0;
    virtual bool Init(ICoreAllocator* allocator) = 0;
    virtual void Shutdown() = 0;
    virtual void Release(VideoRenderable* frame) = 0;
    virtual void PreModify(VideoRenderable* frame) = 0;
    virtual void PostModify(VideoRenderable* frame) = 0;
};

// Implemented by the game; the player calls only Init, Shutdown and Render.
class ISubtitleRenderer {
public:
    virtual ~ISubtitleRenderer() = default;
    virtual bool Init(ICoreAllocator* allocator, uint32_t videoWidth, uint32_t videoHeight) = 0;
    virtual void Shutdown() = 0;
    virtual void SetSubtitlePositionX(float x) = 0;
    virtual void SetSubtitlePositionY(float y) = 0;
    virtual void SetSubtitlePositionZ(float z) = 0;
    virtual float GetSubtitlePositionX() = 0;
    virtual float GetSubtitlePositionY() = 0;
    virtual float GetSubtitlePositionZ() = 0;
    virtual void SetSubtitleBoundingBoxWidth(float width) = 0;
    virtual void SetSubtitleBoundingBoxHeight(float height) = 0;
    virtual float GetSubtitleBoundingBoxWidth() = 0;
    virtual float GetSubtitleBoundingBoxHeight() = 0;
    virtual void SetVideoPositionX(float x) = 0;
    virtual void SetVideoPositionY(float y) = 0;
    virtual void SetVideoPositionZ(float z) = 0;
    virtual float GetVideoPositionX() = 0;
    virtual float GetVideoPositionY() = 0;
    virtual float GetVideoPositionZ() = 0;
    virtual void SetScaleX(float x) = 0;
    virtual void SetScaleY(float y) = 0;
    virtual float GetScaleX() = 0;
    virtual float GetScaleY() = 0;
    virtual void SetXJustification(SUBTITLE_JUSTIFICATION justification) = 0;
    virtual void SetYJustification(SUBTITLE_JUSTIFICATION justification) = 0;
    virtual SUBTITLE_JUSTIFICATION GetXJustification() = 0;
    virtual SUBTITLE_JUSTIFICATION GetYJustification() = 0;
    virtual void Render(SubtitleRenderable* subtitle) = 0;
};

// Carries the arguments of IVideoDecoder::Init plus a colour format, which starts as not prepared
// until someone sets it.
struct VideoDecoderInitParams {
    ICoreAllocator* mpAllocator = nullptr;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    VideoRenderable::ColorSpaceFormat mColorSpaceFormat = VideoRenderable::kColorSpaceNotPrepared;
};

// The same values as IAudioDecoder::Init takes. The defaults are only placeholders: a null
// allocator and zero rates describe no stream, so fill them before CreateInstance.
struct AudioDecoderInitParams {
    ICoreAllocator* mpAllocator = nullptr;
    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
    uint32_t mBitsPerSample = 0;
    uint32_t mSampleCount = 0;
};

struct AudioRendererInitParams {
    ICoreAllocator* mpAllocator = nullptr;
    // IAudioRenderer::Init has no parameter for the audio system, so this struct is where a
    // renderer receives it.
    qz::audio::core::System* mpSystem = nullptr;
    uint32_t mSampleRate = 0;
    uint32_t mChannels = 0;
    float mLength = 0.0f;
};

// An implementation's registration: its size, the formats it takes, and the
// constructor that builds and initialises it in memory the player provides.
template <class Params>
struct PlugInDesc {
    // The memory passed to CreateInstance must hold at least this many bytes. All three pointers
    // start null, so a descriptor must be filled in before it is used.
    uint32_t (*GetSize)() = nullptr;
    bool (*IsFormatSupported)(uint32_t formatId) = nullptr;
    // The result has to be checked, as initialisation can fail after the memory was provided. The
    // parameters are not const, so an implementation is able to write to them.
    bool (*CreateInstance)(void* memory, Params* params) = nullptr;
};

using VideoDecoderDesc = PlugInDesc<VideoDecoderInitParams>;
using AudioDecoderDesc = PlugInDesc<AudioDecoderInitParams>;
using AudioRendererDesc = PlugInDesc<AudioRendererInitParams>;

}  // namespace qz::movie
