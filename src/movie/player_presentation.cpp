// Presentation on the game thread: the goal frame from the playback clock,
// the frame due at it, the subtitle, and the end of each movie.

#include <new>

#include "core/thread/ThreadTypes.h"
#include "movie/MoviePlayer2.h"
#include "movie/MovieTimer.h"
#include "movie/SubtitleDecoder.h"
#include "movie/VideoRenderableManager.h"

namespace qz::movie {

// One step of presentation: rebuild the buffers if asked to, pick the frame due, start clock and
// sound with the first picture, draw, and check for the end of the movie. Returns the id of the
// request whose frame was drawn, or 0 if there was none.
int32_t MoviePlayer2::RenderNextFrame() {
    if (mpRenderableManager == nullptr) {
        return 0;
    }
    PlaybackRequest* request = mpCurrentRequest;
    // Rebuilding destroys the frame buffers, so a pending request for it is honoured only while no
    // movie is being shown. The wait returns at once; a negative result means that nobody asked.
    if (request == nullptr || request->mVideoDone != 0) {
        if (mReinitRequestSemaphore.Wait(JX::Thread::kTimeoutImmediate) >= 0) {
            if (mRenderingInitialised != 0) {
                ShutdownRenderingComponents();
                mRenderingInitialised = 0;
            }
            const uint32_t height = GetPolledWord(&mRequestedHeight);
            const uint32_t width = GetPolledWord(&mRequestedWidth);
            InitRenderingComponents(width, height);
            mRenderingInitialised = 1;
            // Posted after the new buffers are in place, so whoever waits for it does not go on
            // too early.
            mReinitDoneSemaphore.Post();
        } else {
            JX::Thread::ThreadSleep(1);
        }
    }
    UpdateRenderableLists();
    // Read again, as the decode thread may have made another request current in the meantime.
    request = mpCurrentRequest;
    int32_t result = 0;
    VideoRenderable* frame = mpFrameOnScreen;
    if (frame != nullptr && request != nullptr) {
        // Clock and sound start together when the first picture is ready, so the time spent on
        // setup and decoding does not count as playing time.
        if (request->mStarted == 0) {
            if (mpMovieTimer != nullptr) {
                mpMovieTimer->Start();
            }
            // The decode thread destroys the audio renderer under this mutex, so both the check
            // and the call need it.
            mAudioMutex.Lock();
            if (mpAudioRenderer != nullptr) {
                mpAudioRenderer->Begin();
            }
            mAudioMutex.Unlock();
            request->mStarted = 1;
        }
        if (mpVideoRenderer != nullptr) {
            mpVideoRenderer->Render(frame);
        }
        if (mpSubtitleDecoder != nullptr) {
            int32_t number = frame->mFrameNumber;
            // Frame numbers keep rising from one loop pass to the next, but subtitles are timed
            // within one pass: in a 300-frame loop, frame 650 becomes 50.
            if (request->mLoop != 0 && request->mMainHeader.mFrameCount != 0) {
                number %= static_cast<int32_t>(request->mMainHeader.mFrameCount);
            }
            mpSubtitleDecoder->Decode(number, &mSubtitle);
            if (mpSubtitleRenderer != nullptr) {
                mpSubtitleRenderer->Render(&mSubtitle);
            }
        }
        result = request->mRequestId;
    } else {
        JX::Thread::ThreadSleep(1);
    }
    // The movie ends when its last frame is on screen, its sound is done and it does not loop. The
    // request is read again under the lock, because the decode thread swaps it there.
    if (frame != nullptr && mTotalFrames != 0 &&
        frame->mFrameNumber == static_cast<int32_t>(mTotalFrames) - 1) {
        mFrameMutex.Lock();
        request = mpCurrentRequest;
        if (request != nullptr && request->mVideoDone == 0 && request->mAudioDone != 0 &&
            request->mLoop == 0) {
            SetRequestFlag(&request->mVideoDone, &request->mVideoDoneSemaphore);
            mpFrameOnScreen = nullptr;
        }
        mFrameMutex.Unlock();
    }
    return result;
}

int32_t MoviePlayer2::GetGoalFrameNumber() {
    const PlaybackRequest* request = mpCurrentRequest;
    if (request != nullptr && request->mVideoDone != 0) {
        return 0;
    }
    return mGoalFrame;
}

// Gives 0 when no frame is selected, which looks the same as the first frame being on screen.
int32_t MoviePlayer2::GetCurrentFrameNumber() {
    const VideoRenderable* frame = mpFrameOnScreen;
    return frame != nullptr ? frame->mFrameNumber : 0;
}

// Works out the goal frame from the clock, collects late decodes, renumbers repeats and selects
// the frame to show. The selected frame stays on the filled list, so it can be chosen again on the
// next call; mpFrameOnScreen just points to it.
void MoviePlayer2::UpdateRenderableLists() {
    // Until a movie's first picture is shown its clock has not started; the
    // stopwatch may still hold the time of the movie before.
    const PlaybackRequest* current = mpCurrentRequest;
    const bool started = current == nullptr || current->mStarted != 0;
    // Once the sound has ended its position stands still; pictures still to
    // come (a sound shorter than the pictures) run on the stopwatch, which
    // started with the sound.
    const bool soundOver = current != nullptr && current->mAudioDone != 0;
    float elapsed = 0.0f;
    if (mpMovieTimer != nullptr && started) {
        elapsed = soundOver ? mpMovieTimer->GetStopwatchTime() : mpMovieTimer->GetElapsedTime();
    }
    // At a rate of 30, with 2000 elapsed and no offset, the goal is 0.001 * 30 * 2000 = 60. The
    // limit used below, 2147483520, is the largest float under 2^31; from there on the result is
    // set to the end of the integer range.
    const float goal = 0.001f * mFrameRate * (elapsed + mPresentationOffset);
    // The float-to-integer conversion is only defined inside the range.
    mGoalFrame = goal >= 2147483520.0f    ? INT32_MAX
                 : goal <= -2147483520.0f ? INT32_MIN
                                          : static_cast<int32_t>(goal);

    VideoRenderableManager& frames = *mpRenderableManager;
    // Decodes that finished after their decode call returned.
    for (uint32_t index = 0;;) {
        VideoRenderable* frame = frames.RetrieveSentToDecoderRenderable(index);
        if (frame == nullptr) {
            break;
        }
        if (frame->mFilled == 0) {
            // The index moves on only past a frame that stays. After a removal the next frame has
            // moved up to the same index.
            ++index;
            continue;
        }
        frames.RemoveSentToDecoderRenderable(index);
        frames.AddFilledSortedRenderable(frame);
        PlaybackRequest* request = mpCurrentRequest;
        if (request != nullptr && mTotalFrames != 0 &&
            frame->mFrameNumber == static_cast<int32_t>(mTotalFrames) - 1) {
            SetRequestFlag(&request->mDecodeDone, &request->mDecodeDoneSemaphore);
        }
    }

    // A run of repeats takes the number of its last repeat, and so does the
    // picture in front of it, which thus stays selected for the whole run.
    const uint32_t filledCount = frames.GetNumberFilledRenderables();
    bool nextIsRepeat = false;
    int32_t repeatNumber = 0;
    // Walks from back to front because the number of the last repeat spreads towards the front.
    // Picture 10, repeats 11 and 12 and picture 13 become 12, 12, 12 and 13, so picture 10 is
    // still chosen when the goal is 12.
    for (uint32_t index = filledCount; index > 0; --index) {
        VideoRenderable* frame = frames.RetrieveQueuedFilledRenderable(index - 1);
        if (frame == nullptr) {
            continue;
        }
        if (nextIsRepeat) {
            frame->mFrameNumber = repeatNumber;
        }
        if (frame->mRepeat != 0) {
            repeatNumber = frame->mFrameNumber;
            nextIsRepeat = true;
        } else {
            nextIsRepeat = false;
        }
    }

    // Selection: frames behind the goal are dropped, except the last one.
    VideoRenderable* selected = nullptr;
    // With a goal of 12 and frames 10, 11 and 12 queued, 10 and 11 are dropped and 12 is chosen.
    // If just 10 and 11 are queued, 11 stays on screen although it is late, so the picture does
    // not vanish when decoding falls behind.
    while (VideoRenderable* frame = frames.RetrieveFilledRenderable()) {
        const bool last = frames.GetNumberFilledRenderables() == 1;
        if (frame->mFrameNumber >= mGoalFrame || last) {
            ++frame->mRenderCount;
            selected = frame;
            break;
        }
        frames.RemoveFilledRenderable();
        // A frame that was selected before may still be held by the renderer and has to wait for
        // ReleaseVideoRenderable. One that was skipped can be reused at once.
        if (frame->mRenderCount != 0) {
            frames.AddSentToRendererRenderable(frame);
        } else {
            MoveFrameToEmpty(frame, frame->mOwnership == VideoRenderable::kOwnedByGpu);
        }
    }
    // The hand-over is done the first time a frame is selected; on later calls it is already
    // marked as owned by the GPU.
    if (selected != nullptr && selected->mOwnership != VideoRenderable::kOwnedByGpu) {
        if (mpRenderableOperations != nullptr) {
            mpRenderableOperations->PostModify(selected);
        }
        selected->mOwnership = VideoRenderable::kOwnedByGpu;
    }
    mpFrameOnScreen = selected;
}

// Undoes one selection: a frame that was selected three times needs three calls before it can be
// reused. Each call looks at the head of the sent-to-renderer list and recycles at most one
// buffer. A frame that is still on the filled list just has its count lowered.
void MoviePlayer2::ReleaseVideoRenderable(VideoRenderable* frame, void* player) {
    auto* self = static_cast<MoviePlayer2*>(player);
    if (frame == nullptr || self == nullptr || self->mpRenderableManager == nullptr) {
        return;
    }
    --frame->mRenderCount;
    VideoRenderable* first = self->mpRenderableManager->RetrieveSentToRendererRenderable();
    if (first != nullptr && first->mRenderCount <= 0) {
        self->mpRenderableManager->RemoveSentToRendererRenderable();
        self->MoveFrameToEmpty(first, true);
    }
}

// Sets up the renderers and fills the empty list with new frame buffers. If a buffer cannot be
// made, the ones before it stay in service and the result is false.
bool MoviePlayer2::InitRenderingComponents(uint32_t width, uint32_t height) {
    if (mpVideoRenderer != nullptr) {
        mpVideoRenderer->Init(mpAllocator, width, height);
    }
    if (mpRenderableOperations != nullptr) {
        mpRenderableOperations->Init(mpAllocator);
    }
    if (mpSubtitleRenderer != nullptr) {
        mpSubtitleRenderer->Init(mpAllocator, width, height);
    }
    const uint32_t bufferCount = mpVideoRenderer != nullptr
                                     ? mpVideoRenderer->GetNumberOfVideoBuffers(mColorSpaceFormat)
                                     : 1;
    bool complete = true;
    for (uint32_t index = 0; index < mNumVideoRenderables; ++index) {
        void* memory = AllocObject(sizeof(VideoRenderable), "VideoRenderable object",
                                   alignof(VideoRenderable));
        if (memory == nullptr) {
            complete = false;
            break;
        }
        auto* frame = new (memory) VideoRenderable();
        if (mpRenderableOperations == nullptr ||
            !mpRenderableOperations->Prepare(frame, width, height, mColorSpaceFormat,
                                             bufferCount)) {
            // A frame without planes would be handed to the decoder; it is
            // not put into service.
            frame->~VideoRenderable();
            FreeObject(memory);
            complete = false;
            break;
        }
        // The frame is prepared for writing and marked as owned by the CPU before it becomes
        // available to the decoder. The count is raised last, since it can wake the decode thread.
        mpRenderableOperations->PreModify(frame);
        frame->mOwnership = VideoRenderable::kOwnedByCpu;
        mpRenderableManager->AddEmptyRenderable(frame);
        mEmptyFrameSemaphore.Post();
    }
    return complete;
}

// Release comes first because it works on the frame, which has to be intact until then.
void MoviePlayer2::DestroyFrame(VideoRenderable* frame) {
    if (mpRenderableOperations != nullptr) {
        mpRenderableOperations->Release(frame);
    }
    frame->~VideoRenderable();
    FreeObject(frame);
}

// Empties all four lists and destroys each frame found there. Frames still owned by the CPU go
// through PostModify first, so each is in the GPU's hands when it is released.
void MoviePlayer2::ShutdownRenderingComponents() {
    if (mpVideoRenderer != nullptr) {
        mpVideoRenderer->Shutdown();
    }
    if (mpSubtitleRenderer != nullptr) {
        mpSubtitleRenderer->Shutdown();
    }
    VideoRenderableManager& frames = *mpRenderableManager;
    const auto makeGpuOwned = [this](VideoRenderable* frame) {
        if (mpRenderableOperations != nullptr) {
            mpRenderableOperations->PostModify(frame);
        }
        frame->mOwnership = VideoRenderable::kOwnedByGpu;
    };
    while (VideoRenderable* frame = frames.RemoveSentToDecoderRenderable(0)) {
        makeGpuOwned(frame);
        DestroyFrame(frame);
    }
    // These frames were selected at least once, and selection already handed them to the GPU.
    while (VideoRenderable* frame = frames.RemoveSentToRendererRenderable()) {
        DestroyFrame(frame);
    }
    while (frames.GetNumberEmptyRenderables() != 0) {
        // One wait per buffer keeps the count equal to the length of the list; a count left over
        // would later wake the decode thread with no buffer to take.
        mEmptyFrameSemaphore.Wait();
        VideoRenderable* frame = frames.RemoveEmptyRenderable();
        if (frame == nullptr) {
            break;
        }
        makeGpuOwned(frame);
        DestroyFrame(frame);
    }
    while (VideoRenderable* frame = frames.RemoveFilledRenderable()) {
        // The filled list can hold both kinds: a frame that has been selected belongs to the GPU,
        // the ones behind it still to the CPU.
        if (frame->mOwnership == VideoRenderable::kOwnedByCpu) {
            makeGpuOwned(frame);
        }
        DestroyFrame(frame);
    }
    // The frame on screen was on the filled list and has just been destroyed.
    mpFrameOnScreen = nullptr;
    if (mpRenderableOperations != nullptr) {
        mpRenderableOperations->Shutdown();
    }
}

// Checks without the lock first, so the usual answer during playback costs little. Before it says
// true it repeats the tests under mFrameMutex, where the decode thread swaps requests, and also
// requires an empty play list. In states other than playing and paused the answer is false.
bool MoviePlayer2::IsFinished() {
    const int32_t state = mPlayState.load();
    if (state != kStatePlaying && state != kStatePaused) {
        return false;
    }
    // Without a renderer or a current request there is no sound to wait for.
    const auto audioPending = [this]() {
        return mpAudioRenderer != nullptr && mpCurrentRequest != nullptr &&
               mpCurrentRequest->mAudioDone == 0;
    };
    if (audioPending()) {
        return false;
    }
    if (mpCurrentRequest != nullptr && mpCurrentRequest->mVideoDone == 0) {
        return false;
    }
    mFrameMutex.Lock();
    const bool finished = !audioPending() &&
                          (mpCurrentRequest == nullptr || mpCurrentRequest->mVideoDone != 0) &&
                          GetPlayListSize() == 0;
    mFrameMutex.Unlock();
    return finished;
}

}  // namespace qz::movie
