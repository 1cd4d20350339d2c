#pragma once

// The streaming movie player. The game configures it, registers its
// decoders and audio renderer and queues movies; a decode thread opens each
// movie, streams it through the container parsers and decodes one picture
// per free frame buffer, while the game thread calls RenderNextFrame once a
// displayed frame to present the picture due at the playback clock.
//
// Play states: 0 idle, 1 playing, 2 paused, 3 shutting down, 4 unusable
// (built without an allocator).

#include <atomic>
#include <cstdint>

#include "core/files/stream/Stream.h"
#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/Mutex.h"
#include "core/thread/Semaphore.h"
#include "core/thread/Thread.h"
#include "movie/IContainerParser.h"
#include "movie/MovieInterfaces.h"
#include "movie/PlaybackRequest.h"
#include "movie/SList.h"
#include "movie/SubtitleRenderable.h"
#include "movie/VideoRenderable.h"

namespace qz::audio::core {
class Voice;
class PlugIn;
}  // namespace qz::audio::core

namespace qz::movie {

class EventLogger;
class MovieTimer;
class SubtitleDecoder;
class VideoRenderableManager;
struct AudioRenderable;

class MoviePlayer2 {
public:
    enum PlayState : int32_t {
        kStateIdle = 0,
        kStatePlaying = 1,
        kStatePaused = 2,
        kStateShuttingDown = 3,
        kStateUnusable = 4,
    };

    static constexpr uint32_t kFailedRequestsLimit = 10;
    static constexpr uint32_t kAudioFileBufferSize = 0x20000;
    static constexpr uint32_t kSubtitleBufferSize = 0x4000;

    MoviePlayer2(JX::Allocator::ICoreAllocator* allocator, qz::audio::core::System* system,
                 qz::audio::core::Voice* masterVoice, qz::audio::core::PlugIn* dac);
    // Only after Shutdown.
    ~MoviePlayer2();
    MoviePlayer2(const MoviePlayer2&) = delete;
    MoviePlayer2& operator=(const MoviePlayer2&) = delete;

    // Configuration, ignored once the first request is queued.
    void SetVideoRenderer(IVideoRenderer* renderer);
    void SetSubtitleRenderer(ISubtitleRenderer* renderer);
    void SetVideoRenderableOperations(IVideoRenderableOperations* operations);
    void SetColorSpaceFormat(VideoRenderable::ColorSpaceFormat format);
    void SetNumVideoRenderables(uint32_t count);
    void SetMovieStreamerParams(int32_t bufferSize, int32_t greedyLevel, int32_t readSize,
                                int32_t lowWatermark, int32_t highWatermark);
    void RegisterVideoDecoder(const VideoDecoderDesc* desc);
    void RegisterAudioDecoder(const AudioDecoderDesc* desc);
    void RegisterAudioRenderer(const AudioRendererDesc* desc);

    // Copies the request; the id it is known by (from 1, never reused), or 0
    // when the player cannot take it.
    int32_t QueuePlaybackRequest(const PlaybackRequest* request);

    int32_t RenderNextFrame();
    int32_t GetGoalFrameNumber();
    int32_t GetCurrentFrameNumber();
    bool IsFinished();

    void Pause();
    void Resume();
    void Shutdown();

    int32_t GetPlayState() const { return mPlayState.load(); }
    void SetEventLogger(EventLogger* logger) { mpEventLogger = logger; }

    // Null past the registry's end.
    const VideoDecoderDesc* GetRegisteredVideoDecoder(uint32_t index);
    const AudioDecoderDesc* GetRegisteredAudioDecoder(uint32_t index);
    const AudioRendererDesc* GetRegisteredAudioRenderer(uint32_t index);

    void AddToPlayList(PlaybackRequest* request);
    uint32_t GetPlayListSize();
    PlaybackRequest* RetrieveFromPlayList();
    PlaybackRequest* RemoveFromPlayList();
    void AddToFailedRequestsList(PlaybackRequest* request);
    uint32_t GetFailedRequestsListSize();
    PlaybackRequest* RetrieveFromFailedRequestsList();
    PlaybackRequest* RemoveFromFailedRequestsList();

    static int32_t DecodeThreadFcn(void* player);
    static void BufferConsumedCallBack(VideoRenderable* frame);
    static void AudioDecodeCallback(AudioRenderable** renderable, IAudioDecoder* decoder);
    static void AudioFinishedCallback(void* player);
    static void ReleaseVideoRenderable(VideoRenderable* frame, void* player);

    // Request set-up, on the decode thread.
    bool DiscoverContainerFormat(PlaybackRequest* request);
    bool SetupFileStreamers(PlaybackRequest* request);
    bool SetupDecoders(PlaybackRequest* request);
    bool SetupRenderers(PlaybackRequest* request);

    // Presentation, on the game thread.
    void UpdateRenderableLists();
    bool InitRenderingComponents(uint32_t width, uint32_t height);
    void ShutdownRenderingComponents();

    VideoRenderableManager* GetRenderableManager() const { return mpRenderableManager; }
    MovieTimer* GetMovieTimer() const { return mpMovieTimer; }

private:
    bool IsShuttingDown() const { return mPlayState.load() == kStateShuttingDown; }
    bool InConfiguration() const { return mPlayState.load() == kStateIdle; }
    SList* NewList(const char* name);
    void DeleteList(SList* list);
    void DestroyRequest(PlaybackRequest* request);
    void DecodeLoop();
    void DecodeFrames(PlaybackRequest* request);
    void EndAtLastDecodedFrame(PlaybackRequest* request);
    // Cancels a failed request's stream requests: the chunks the streams
    // still hold of them go, so the requests queued behind can be read.
    void CancelStreamRequests(PlaybackRequest* request);
    void TearDown();
    // Waits for the current request's end; false when the player shuts
    // down meanwhile.
    bool WaitForCurrentEnd();
    // Polls a header ready word every millisecond; false on shutdown or
    // when the stream request ended, or stalled with its own chunks filling
    // the ring, with the word still clear.
    bool WaitForReadyWord(volatile uint32_t* word, qz::core::filesys::Stream* stream,
                          int32_t streamRequestId);
    void DrainTap(qz::core::filesys::Stream* tap);
    void DrainRequestChunks(qz::core::filesys::Stream* tap, int32_t streamRequestId);
    // Reads frame chunk headers off the movie's null tap to learn which
    // frames are repeats (their chunks carry no payload the video tap could
    // see).
    void DrainNullTap();
    bool NextFrameIsRepeat();
    void DestroyAudio();
    void DestroyVideoDecoder();
    void DestroySubtitleDecoder();
    void DestroyFrame(VideoRenderable* frame);
    void MoveFrameToEmpty(VideoRenderable* frame, bool preModify);
    void* AllocObject(uint32_t size, const char* name, uint32_t alignment);
    void FreeObject(void* block);
    static void SetRequestFlag(uint8_t* flag, JX::Thread::Semaphore* semaphore);

    // Configuration and registries.
    JX::Allocator::ICoreAllocator* mpAllocator;
    qz::audio::core::System* mpSystem;
    qz::audio::core::Voice* mpMasterVoice;
    qz::audio::core::PlugIn* mpDac;
    SList* mpVideoDecoderRegistry = nullptr;
    SList* mpAudioDecoderRegistry = nullptr;
    SList* mpAudioRendererRegistry = nullptr;
    SList* mpPlayList = nullptr;
    SList* mpFailedRequestsList = nullptr;
    JX::Thread::Mutex mPlayListMutex;
    JX::Thread::Mutex mFailedListMutex;
    int32_t mNextRequestId = 1;
    JX::Thread::Semaphore mRequestSemaphore;
    PlaybackRequest* mpCurrentRequest = nullptr;
    PlaybackRequest* mpPreviousRequest = nullptr;
    IVideoRenderer* mpVideoRenderer = nullptr;
    ISubtitleRenderer* mpSubtitleRenderer = nullptr;
    IVideoRenderableOperations* mpRenderableOperations = nullptr;
    VideoRenderable::ColorSpaceFormat mColorSpaceFormat = VideoRenderable::kColorSpaceYuv420Planar;
    uint32_t mNumVideoRenderables = 6;
    int32_t mMovieBufferSize = 0x400000;
    int32_t mGreedyLevel = 0;
    int32_t mReadSize = 0;
    int32_t mLowWatermark = 0;
    int32_t mHighWatermark = 0;

    // Decode state.
    int32_t mFrameCounter = 0;
    uint32_t mTotalFrames = 0;
    float mFrameRate = 0.0f;
    int32_t mGoalFrame = 0;
    VideoRenderable* mpFrameOnScreen = nullptr;
    float mPresentationOffset = 0.0f;
    float mRenderingDelay = 0.0f;
    float mVolume = 1.0f;
    uint8_t mFlipFrames = 0;

    IVideoDecoder* mpVideoDecoder = nullptr;
    IAudioDecoder* mpAudioDecoder = nullptr;
    SubtitleDecoder* mpSubtitleDecoder = nullptr;
    IAudioRenderer* mpAudioRenderer = nullptr;
    SubtitleRenderable mSubtitle;

    // Streams.
    qz::core::filesys::Stream* mpVideoTap = nullptr;
    qz::core::filesys::Stream* mpHeaderTap = nullptr;
    qz::core::filesys::Stream* mpNullTap = nullptr;
    qz::core::filesys::Stream* mpDataTap = nullptr;
    qz::core::filesys::Stream* mpAudioTap = nullptr;
    qz::core::filesys::Stream* mpAudioFileStream = nullptr;
    qz::core::filesys::Stream* mpAudioFileNullTap = nullptr;
    qz::core::filesys::Stream* mpSubtitleTap = nullptr;
    qz::core::filesys::Stream* mpSubtitleHeaderTap = nullptr;
    qz::core::filesys::Stream* mpSubtitleNullTap = nullptr;
    void* mpMovieStreamBuffer = nullptr;
    void* mpAudioStreamBuffer = nullptr;
    void* mpSubtitleStreamBuffer = nullptr;
    IContainerParser::FilterContext mMovieFilterContext;
    IContainerParser::FilterContext mSubtitleFilterContext;
    IContainerParser::FilterContext mAudioFileFilterContext;
    uint8_t mThrottleState = 0;

    // Repeat frames the null tap announced (their chunks have no payload
    // for the video tap), oldest first, by stream request and frame index
    // within it.
    struct RepeatEntry {
        int32_t mStreamRequestId;
        int32_t mFrameIndex;
    };
    static constexpr uint32_t kRepeatQueueSize = 1024;
    RepeatEntry mRepeatQueue[kRepeatQueueSize] = {};
    uint32_t mRepeatHead = 0;
    uint32_t mRepeatCount = 0;
    int32_t mHeaderRequestId = 0;
    int32_t mFrameHeadersSeen = 0;
    int32_t mRequestFrameBase = 0;  // frame counter when this request's frames began

    // Frames.
    VideoRenderableManager* mpRenderableManager = nullptr;
    JX::Thread::Semaphore mEmptyFrameSemaphore;

    // Rendering re-initialisation handshake.
    volatile uint32_t mRequestedWidth = 0;
    volatile uint32_t mRequestedHeight = 0;
    uint8_t mRenderingInitialised = 0;
    JX::Thread::Semaphore mReinitRequestSemaphore;
    JX::Thread::Semaphore mReinitDoneSemaphore;

    // Decode thread.
    JX::Thread::Thread* mpDecodeThread = nullptr;
    void* mpDecodeThreadMemory = nullptr;
    int32_t mThreadProcessor = -1;
    int32_t mThreadPriority = 0;
    MovieTimer* mpMovieTimer = nullptr;
    EventLogger* mpEventLogger = nullptr;

    JX::Thread::Mutex mFrameMutex;
    JX::Thread::Mutex mAudioMutex;
    std::atomic<int32_t> mPlayState{kStateIdle};
};

}  // namespace qz::movie
