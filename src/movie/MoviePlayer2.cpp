/*
 * Builds the player's lists, timer, frame manager and decode thread, and passes movies from the
 * caller to that thread. A queued request is copied into the play list under a mutex and announced
 * by a semaphore; the first one also leaves the idle state, which closes configuration, and starts
 * the thread. The atomic play state decides whether configuring, queuing, pausing and resuming
 * take effect. Frames are recycled through the renderable manager, with a semaphore post for each
 * one put back on the empty list here. Shutdown has to come before destruction, because it brings
 * the decode thread to its end.
 */
#include "movie/MoviePlayer2.h"

#include <cstring>
#include <new>

#include "core/thread/ThreadTypes.h"
#include "movie/EventLogger.h"
#include "movie/MovieTimer.h"
#include "movie/SubtitleDecoder.h"
#include "movie/VideoRenderableManager.h"

namespace qz::movie {

using JX::Thread::Mutex;

namespace {

// Holds the mutex until the end of the scope, so a value computed in a return statement is still
// read under the lock.
class ScopedLock {
public:
    explicit ScopedLock(Mutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
    ~ScopedLock() { mMutex.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex& mMutex;
};

// The lists hold pointer-sized elements, so a node's data is the pointer itself and is copied out
// bytewise. A missing list and an index past the end both give null.
template <class T>
T* PointerAt(SList* list, uint32_t index) {
    if (list == nullptr) {
        return nullptr;
    }
    IListNode* node = list->GetNode(index);
    if (node == nullptr) {
        return nullptr;
    }
    T* pointer = nullptr;
    std::memcpy(&pointer, node->GetDataPtr(), sizeof(pointer));
    return pointer;
}

// Reads the head before unlinking it, so callers must hold the list's mutex across both steps or
// two threads could take the same entry.
template <class T>
T* RemoveHead(SList* list) {
    T* pointer = PointerAt<T>(list, 0);
    if (pointer != nullptr) {
        list->Remove(list->GetHead(), nullptr);
    }
    return pointer;
}

// Passes the address of the pointer because the element being stored is the pointer, not the
// object behind it. If the list could not be allocated the entry is dropped without notice.
template <class T>
void AppendPointer(SList* list, T* pointer) {
    if (list != nullptr) {
        list->Append(&pointer, nullptr);
    }
}

}  // namespace

MoviePlayer2::MoviePlayer2(JX::Allocator::ICoreAllocator* allocator,
                           qz::audio::core::System* system, qz::audio::core::Voice* masterVoice,
                           qz::audio::core::PlugIn* dac)
    : mpAllocator(allocator), mpSystem(system), mpMasterVoice(masterVoice), mpDac(dac) {
    // Without an allocator nothing below can be built. The unusable state makes queuing return 0
    // and turns the setters and Shutdown into no-ops.
    if (mpAllocator == nullptr) {
        mPlayState = kStateUnusable;
        return;
    }
    // Each allocation may fail on its own and leave its member null; construction carries on, and
    // QueuePlaybackRequest later refuses work if a part it needs is absent.
    if (void* block = AllocObject(sizeof(MovieTimer), "MovieTimer object", alignof(MovieTimer))) {
        mpMovieTimer = new (block) MovieTimer(mpAllocator);
    }
    if (void* block = AllocObject(sizeof(VideoRenderableManager), "VideoRenderableManager object",
                                  alignof(VideoRenderableManager))) {
        mpRenderableManager = new (block) VideoRenderableManager(mpAllocator);
    }
    // The thread's size is known only at run time, so raw memory is taken first and the thread is
    // constructed inside it. The two are kept apart because destructing the thread does not hand
    // this block back to the allocator.
    mpDecodeThreadMemory = mpAllocator->Alloc(JX::Thread::ThreadFactory::GetThreadSize(),
                                              "mVideoDecodeThreadMem", 0, 16, 0);
    if (mpDecodeThreadMemory != nullptr) {
        mpDecodeThread = JX::Thread::ThreadFactory::ConstructThread(mpDecodeThreadMemory);
    }
    mpPlayList = NewList("MoviePlayer2 Play List");
    mpFailedRequestsList = NewList("MoviePlayer2 Failed Requests List");
    mpVideoDecoderRegistry = NewList("MoviePlayer2 Video Decoder Registry.");
    mpAudioDecoderRegistry = NewList("MoviePlayer2 Audio Decoder Registry.");
    mpAudioRendererRegistry = NewList("MoviePlayer2 Audio Renderer Registry.");
}

MoviePlayer2::~MoviePlayer2() {
    if (mpAllocator == nullptr) {
        return;
    }
    DeleteList(mpVideoDecoderRegistry);
    DeleteList(mpAudioDecoderRegistry);
    DeleteList(mpAudioRendererRegistry);
    if (mpEventLogger != nullptr) {
        mpEventLogger->Dump("");
    }
    if (mpMovieTimer != nullptr) {
        mpMovieTimer->~MovieTimer();
        FreeObject(mpMovieTimer);
    }
    // After Shutdown the thread pointer is already null, so only its memory is left to free. A
    // thread still running keeps both its object and its memory, since releasing them would pull
    // its state from under it.
    if (mpDecodeThread != nullptr && mpDecodeThread->GetStatus() != JX::Thread::kStatusRunning) {
        JX::Thread::ThreadFactory::DestructThread(mpDecodeThread);
        mpDecodeThread = nullptr;
    }
    if (mpDecodeThreadMemory != nullptr && mpDecodeThread == nullptr) {
        FreeObject(mpDecodeThreadMemory);
    }
    // The requests must go before the lists that hold them: a list stores only pointers, so
    // deleting it first would lose the copies made by QueuePlaybackRequest.
    while (PlaybackRequest* request = RemoveFromPlayList()) {
        DestroyRequest(request);
    }
    while (PlaybackRequest* request = RemoveFromFailedRequestsList()) {
        DestroyRequest(request);
    }
    DeleteList(mpPlayList);
    DeleteList(mpFailedRequestsList);
    if (mpRenderableManager != nullptr) {
        mpRenderableManager->~VideoRenderableManager();
        FreeObject(mpRenderableManager);
    }
    // Buffers the decode thread kept across requests.
    FreeObject(mpMovieStreamBuffer);
    FreeObject(mpAudioStreamBuffer);
    FreeObject(mpSubtitleStreamBuffer);
}

void* MoviePlayer2::AllocObject(uint32_t size, const char* name, uint32_t alignment) {
    return mpAllocator != nullptr ? mpAllocator->Alloc(size, name, 1, alignment, 0) : nullptr;
}

void MoviePlayer2::FreeObject(void* block) {
    if (block != nullptr && mpAllocator != nullptr) {
        mpAllocator->Free(block, 0);
    }
}

// Gives null when the allocation fails. The pointer helpers and the size getters accept a null
// list and treat it as empty.
SList* MoviePlayer2::NewList(const char* name) {
    void* block = AllocObject(sizeof(SList), name, alignof(SList));
    return block != nullptr ? new (block) SList(mpAllocator, sizeof(void*), alignof(void*))
                            : nullptr;
}

void MoviePlayer2::DeleteList(SList* list) {
    if (list != nullptr) {
        list->~SList();
        FreeObject(list);
    }
}

// Requests are built with placement new in allocator memory, so the destructor is run by hand
// before the block is freed; a plain delete would go to the wrong heap.
void MoviePlayer2::DestroyRequest(PlaybackRequest* request) {
    if (request != nullptr) {
        request->~PlaybackRequest();
        FreeObject(request);
    }
}

void MoviePlayer2::SetVideoRenderer(IVideoRenderer* renderer) {
    // Settings count only while the player is idle. Once the first request has been queued the
    // call is silently ignored, so the decode thread does not see them change under it.
    if (!InConfiguration()) {
        return;
    }
    mpVideoRenderer = renderer;
    if (renderer != nullptr) {
        // The renderer gets this player as the callback's user pointer, so the player has to
        // outlive any release the renderer may still report.
        renderer->SetReleaseRenderableCallback(&MoviePlayer2::ReleaseVideoRenderable, this);
    }
}

void MoviePlayer2::SetSubtitleRenderer(ISubtitleRenderer* renderer) {
    if (InConfiguration()) {
        mpSubtitleRenderer = renderer;
    }
}

void MoviePlayer2::SetVideoRenderableOperations(IVideoRenderableOperations* operations) {
    if (InConfiguration()) {
        mpRenderableOperations = operations;
    }
}

void MoviePlayer2::SetColorSpaceFormat(VideoRenderable::ColorSpaceFormat format) {
    if (InConfiguration()) {
        mColorSpaceFormat = format;
    }
}

void MoviePlayer2::SetNumVideoRenderables(uint32_t count) {
    if (InConfiguration()) {
        mNumVideoRenderables = count;
    }
}

void MoviePlayer2::SetMovieStreamerParams(int32_t bufferSize, int32_t greedyLevel, int32_t readSize,
                                          int32_t lowWatermark, int32_t highWatermark) {
    if (!InConfiguration()) {
        return;
    }
    mMovieBufferSize = bufferSize;
    mGreedyLevel = greedyLevel;
    mReadSize = readSize;
    mLowWatermark = lowWatermark;
    mHighWatermark = highWatermark;
}

// The registry keeps the descriptor's address, not its contents, so the descriptor must stay valid
// for as long as the player may look it up.
void MoviePlayer2::RegisterVideoDecoder(const VideoDecoderDesc* desc) {
    if (InConfiguration()) {
        AppendPointer(mpVideoDecoderRegistry, desc);
    }
}

void MoviePlayer2::RegisterAudioDecoder(const AudioDecoderDesc* desc) {
    if (InConfiguration()) {
        AppendPointer(mpAudioDecoderRegistry, desc);
    }
}

void MoviePlayer2::RegisterAudioRenderer(const AudioRendererDesc* desc) {
    if (InConfiguration()) {
        AppendPointer(mpAudioRendererRegistry, desc);
    }
}

const VideoDecoderDesc* MoviePlayer2::GetRegisteredVideoDecoder(uint32_t index) {
    return PointerAt<const VideoDecoderDesc>(mpVideoDecoderRegistry, index);
}

const AudioDecoderDesc* MoviePlayer2::GetRegisteredAudioDecoder(uint32_t index) {
    return PointerAt<const AudioDecoderDesc>(mpAudioDecoderRegistry, index);
}

const AudioRendererDesc* MoviePlayer2::GetRegisteredAudioRenderer(uint32_t index) {
    return PointerAt<const AudioRendererDesc>(mpAudioRendererRegistry, index);
}

void MoviePlayer2::AddToPlayList(PlaybackRequest* request) {
    ScopedLock lock(mPlayListMutex);
    AppendPointer(mpPlayList, request);
}

uint32_t MoviePlayer2::GetPlayListSize() {
    ScopedLock lock(mPlayListMutex);
    return mpPlayList != nullptr ? mpPlayList->GetLength() : 0;
}

// Only peeks: the request stays on the list and still belongs to it. RemoveFromPlayList unlinks
// it, and from then on the caller has to destroy it.
PlaybackRequest* MoviePlayer2::RetrieveFromPlayList() {
    ScopedLock lock(mPlayListMutex);
    return PointerAt<PlaybackRequest>(mpPlayList, 0);
}

PlaybackRequest* MoviePlayer2::RemoveFromPlayList() {
    ScopedLock lock(mPlayListMutex);
    return RemoveHead<PlaybackRequest>(mpPlayList);
}

void MoviePlayer2::AddToFailedRequestsList(PlaybackRequest* request) {
    ScopedLock lock(mFailedListMutex);
    AppendPointer(mpFailedRequestsList, request);
}

uint32_t MoviePlayer2::GetFailedRequestsListSize() {
    ScopedLock lock(mFailedListMutex);
    return mpFailedRequestsList != nullptr ? mpFailedRequestsList->GetLength() : 0;
}

PlaybackRequest* MoviePlayer2::RetrieveFromFailedRequestsList() {
    ScopedLock lock(mFailedListMutex);
    return PointerAt<PlaybackRequest>(mpFailedRequestsList, 0);
}

PlaybackRequest* MoviePlayer2::RemoveFromFailedRequestsList() {
    ScopedLock lock(mFailedListMutex);
    return RemoveHead<PlaybackRequest>(mpFailedRequestsList);
}

int32_t MoviePlayer2::QueuePlaybackRequest(const PlaybackRequest* request) {
    // The state is read once, so the checks here and the decision to start the thread further down
    // work from the same value.
    const int32_t state = mPlayState.load();
    if (request == nullptr || state == kStateUnusable || state == kStateShuttingDown ||
        mpPlayList == nullptr || mpDecodeThread == nullptr || mpRenderableManager == nullptr ||
        !mpRenderableManager->IsReady()) {
        return 0;
    }
    void* block = AllocObject(sizeof(PlaybackRequest), "QZMovie PlaybackRequest Object",
                              alignof(PlaybackRequest));
    if (block == nullptr) {
        return 0;
    }
    auto* copy = new (block) PlaybackRequest(*request);
    // The copy constructor brought over the caller's values, so the allocator and id are
    // overwritten with the player's own.
    copy->mpAllocator = mpAllocator;
    // Ids are taken only after every refusal has been passed: the first accepted request gets 1
    // and the next 2, while a refused one returns 0 and uses up no number.
    copy->mRequestId = mNextRequestId++;
    AddToPlayList(copy);
    // Posted after the request is on the list, so a thread woken by it finds something to take.
    mRequestSemaphore.Post();
    // Only the first request starts the thread; later ones, even while paused, just join the list.
    // The state changes before Begin so that the new thread does not find the player still idle.
    if (state == kStateIdle) {
        mPlayState = kStatePlaying;
        JX::Thread::ThreadParameters parameters;
        parameters.mnPriority = mThreadPriority;
        parameters.mnProcessor = mThreadProcessor;
        parameters.mpName = "MoviePlayer2 Decode Thread";
        mpDecodeThread->Begin(&MoviePlayer2::DecodeThreadFcn, this, &parameters,
                              JX::Thread::Thread::GetGlobalRunnableFunctionUserWrapper());
    }
    return copy->mRequestId;
}

void MoviePlayer2::Pause() {
    if (mPlayState.load() != kStatePlaying) {
        return;
    }
    {
        // The mutex keeps the audio renderer from being swapped or destroyed by another holder
        // during the call. It is released before the timer is touched.
        ScopedLock lock(mAudioMutex);
        if (mpAudioRenderer != nullptr) {
            mpAudioRenderer->Pause();
        }
    }
    if (mpMovieTimer != nullptr) {
        mpMovieTimer->StopStopwatch();
    }
    mPlayState = kStatePaused;
}

void MoviePlayer2::Resume() {
    if (mPlayState.load() != kStatePaused) {
        return;
    }
    {
        ScopedLock lock(mAudioMutex);
        if (mpAudioRenderer != nullptr) {
            mpAudioRenderer->Resume();
        }
    }
    if (mpMovieTimer != nullptr) {
        mpMovieTimer->RestartStopwatch();
    }
    mPlayState = kStatePlaying;
}

// The order matters: any PreModify call comes first, then the CPU takes ownership, then the frame
// is listed, and the post comes last because a waiting thread may take the frame at once.
void MoviePlayer2::MoveFrameToEmpty(VideoRenderable* frame, bool preModify) {
    if (preModify && mpRenderableOperations != nullptr) {
        mpRenderableOperations->PreModify(frame);
    }
    frame->mOwnership = VideoRenderable::kOwnedByCpu;
    mpRenderableManager->AddEmptyRenderable(frame);
    mEmptyFrameSemaphore.Post();
}

void MoviePlayer2::Shutdown() {
    if (mPlayState.load() == kStateUnusable) {
        return;
    }
    // Set before any semaphore is posted, so that a thread woken below reads the new state instead
    // of going back to work.
    mPlayState = kStateShuttingDown;
    bool unblocked = false;
    while (mpDecodeThread != nullptr && mpDecodeThread->GetStatus() == JX::Thread::kStatusRunning) {
        // The wake-up runs once; later passes only poll the thread's status, sleeping 1 ms between
        // looks.
        if (!unblocked) {
            unblocked = true;
            // One frame back on the empty list wakes a thread waiting for a
            // free frame buffer.
            if (VideoRenderable* frame = mpRenderableManager->RemoveFilledRenderable()) {
                if (frame->mOwnership == VideoRenderable::kOwnedByGpu) {
                    MoveFrameToEmpty(frame, true);
                } else {
                    MoveFrameToEmpty(frame, false);
                }
            } else if (VideoRenderable* frame =
                           mpRenderableManager->RemoveSentToDecoderRenderable(0)) {
                mpRenderableManager->AddEmptyRenderable(frame);
                mEmptyFrameSemaphore.Post();
            } else if (VideoRenderable* frame =
                           mpRenderableManager->RemoveSentToRendererRenderable()) {
                MoveFrameToEmpty(frame, frame->mOwnership == VideoRenderable::kOwnedByGpu);
            }
            // A thread waiting for a request's end, the next request or the
            // rendering re-initialisation wakes and sees the play state.
            if (PlaybackRequest* request = mpCurrentRequest) {
                request->mDecodeDoneSemaphore.Post();
                request->mVideoDoneSemaphore.Post();
                request->mAudioDoneSemaphore.Post();
            }
            mRequestSemaphore.Post();
            mReinitDoneSemaphore.Post();
        }
        JX::Thread::ThreadSleep(1);
    }
    if (mpDecodeThread != nullptr) {
        JX::Thread::ThreadFactory::DestructThread(mpDecodeThread);
        mpDecodeThread = nullptr;
    }
    // Rendering is torn down only after the decode thread has ended, so that thread can no longer
    // be using the frames.
    if (mRenderingInitialised != 0) {
        ShutdownRenderingComponents();
        mRenderingInitialised = 0;
    }
}

// The flag is written before the post, so a waiter that wakes finds it already set.
void MoviePlayer2::SetRequestFlag(uint8_t* flag, JX::Thread::Semaphore* semaphore) {
    *flag = 1;
    semaphore->Post();
}

void MoviePlayer2::BufferConsumedCallBack(VideoRenderable* frame) {
    if (frame == nullptr) {
        return;
    }
    // The tap and chunk are copied out, the chunk is released to its tap, and the fields are then
    // cleared, so a second call for the same frame does not release the chunk twice.
    const VideoRenderable::BufferConsumedCallBackParams params = frame->mCallBackParams;
    if (params.mpTap != nullptr && params.mpChunk != nullptr) {
        params.mpTap->ReleaseChunk(params.mpChunk);
    }
    frame->mCallBackParams = {};
}

void MoviePlayer2::AudioDecodeCallback(AudioRenderable** renderable, IAudioDecoder* decoder) {
    if (decoder != nullptr) {
        decoder->Decode(renderable);
    }
}

void MoviePlayer2::AudioFinishedCallback(void* player) {
    auto* self = static_cast<MoviePlayer2*>(player);
    if (self != nullptr && self->mpCurrentRequest != nullptr) {
        SetRequestFlag(&self->mpCurrentRequest->mAudioDone,
                       &self->mpCurrentRequest->mAudioDoneSemaphore);
    }
}

}  // namespace qz::movie
