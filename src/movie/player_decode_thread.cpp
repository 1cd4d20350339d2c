// The player's decode thread: takes requests in queue order, sets each up,
// decodes one frame per free frame buffer, and tears everything down when
// the player shuts down.

#include <cstdio>
#include <cstring>

#include "core/thread/ThreadTypes.h"
#include "movie/EventLogger.h"
#include "movie/MoviePlayer2.h"
#include "movie/MovieTimer.h"
#include "movie/SubtitleDecoder.h"
#include "movie/VideoRenderableManager.h"

namespace qz::movie {

using qz::core::filesys::Stream;

namespace {

Event gDecodeEvent{-1, "  MovieDecoder::VideoDecodeThreadFcn: Decode: "};

// A queued or reading request may still deliver chunks. In another state, or without a stream,
// DecodeFrames takes an empty tap as the end of the movie.
bool StreamRequestLive(Stream* stream, int32_t requestId) {
    if (stream == nullptr) {
        return false;
    }
    const int state = stream->GetRequestState(requestId);
    return state == Stream::kRequestQueued || state == Stream::kRequestReading;
}

// A frame chunk's header, as the null tap receives it: whether it heads a
// frame chunk, and whether that chunk has no picture of its own.
struct FrameHeader {
    bool isFrame = false;
    bool isRepeat = false;
};

// Builds the value byte by byte, so neither the processor's byte order nor the alignment of the
// header matters: 10 02 00 00 (hex) gives 0x210.
uint32_t ReadLittle32(const uint8_t* bytes) {
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) |
           (uint32_t{bytes[3]} << 24);
}

// Knows two header layouts, both with a tag in bytes 0 to 3 and a size in bytes 4 to 7. AVI tags
// are two digits and then "dc" or "db", as in "00dc". Anything else, and a chunk too short for a
// whole header, comes back as no frame.
FrameHeader ClassifyHeader(const Stream::ChunkInfo* chunk) {
    FrameHeader header;
    if (chunk == nullptr || chunk->mpData == nullptr || chunk->mSize < 8) {
        return header;
    }
    const uint8_t* bytes = chunk->mpData;
    const uint32_t size = ReadLittle32(bytes + 4);
    if (std::memcmp(bytes, "MV0K", 4) == 0 || std::memcmp(bytes, "MV0F", 4) == 0) {
        // The size counts the 8-byte header itself.
        header.isFrame = true;
        // A size of 8 is a header with nothing behind it, so the frame repeats the one before; 9
        // or more means there is picture data.
        header.isRepeat = size <= 8;
    } else if ((bytes[2] == 'd' && (bytes[3] == 'c' || bytes[3] == 'b')) && bytes[0] >= '0' &&
               bytes[0] <= '9' && bytes[1] >= '0' && bytes[1] <= '9') {
        // AVI video chunks count only their payload.
        header.isFrame = true;
        header.isRepeat = size == 0;
    }
    return header;
}

}  // namespace

int32_t MoviePlayer2::DecodeThreadFcn(void* player) {
    static_cast<MoviePlayer2*>(player)->DecodeLoop();
    return 0;
}

// Ends at the first null chunk, which means that nothing is there right now, not that the request
// is over.
void MoviePlayer2::DrainTap(Stream* tap) {
    if (tap == nullptr) {
        return;
    }
    while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
        tap->ReleaseChunk(chunk);
    }
}

// Stops once the tap has moved on to another request, so the chunks of the next movie stay in
// place. Id 0 stands for no request and drains nothing.
void MoviePlayer2::DrainRequestChunks(Stream* tap, int32_t streamRequestId) {
    if (tap == nullptr) {
        return;
    }
    while (tap->TapRequestId() == streamRequestId && streamRequestId != 0) {
        Stream::ChunkInfo* chunk = tap->GetChunk();
        if (chunk == nullptr) {
            break;
        }
        tap->ReleaseChunk(chunk);
    }
}

// Looks ahead of the decoder: numbers the frame headers of each stream request from 0 and queues
// the numbers of those without a picture. NextFrameIsRepeat takes them out again. Three headers of
// which the last is empty leave one entry, with frame index 2.
void MoviePlayer2::DrainNullTap() {
    if (mpNullTap == nullptr) {
        return;
    }
    while (Stream::ChunkInfo* chunk = mpNullTap->GetChunk()) {
        const FrameHeader header = ClassifyHeader(chunk);
        if (header.isFrame) {
            // Frame indexes count within one request, so a chunk with a new request id starts
            // again at 0.
            if (chunk->mRequestId != mHeaderRequestId) {
                mHeaderRequestId = chunk->mRequestId;
                mFrameHeadersSeen = 0;
            }
            if (header.isRepeat) {
                if (mRepeatCount < kRepeatQueueSize) {
                    // The queue is a ring: with 8 slots, the head at 6 and 3 entries in use, the
                    // next one goes to slot (6 + 3) % 8 = 1.
                    const uint32_t slot = (mRepeatHead + mRepeatCount) % kRepeatQueueSize;
                    mRepeatQueue[slot] = {chunk->mRequestId, mFrameHeadersSeen};
                    ++mRepeatCount;
                } else {
                    std::fprintf(stderr,
                                 "movie: too many repeat frames ahead; frame %d is decoded as a "
                                 "picture\n",
                                 static_cast<int>(mFrameHeadersSeen));
                }
            }
            // Counted for pictures, repeats and repeats that found the queue full alike; otherwise
            // the indexes of later frames would shift.
            ++mFrameHeadersSeen;
        }
        mpNullTap->ReleaseChunk(chunk);
    }
}

// Compares the oldest queued repeat with the frame about to be decoded. With a counter of 130 and
// a base of 100 that is frame 30: an entry for 30 is consumed and gives true, one for 31 stays
// queued and gives false, one for 29 is dropped. As a match is consumed, call this once per frame,
// after DrainNullTap.
bool MoviePlayer2::NextFrameIsRepeat() {
    const int32_t indexInRequest = mFrameCounter - mRequestFrameBase;
    while (mRepeatCount != 0) {
        const RepeatEntry& entry = mRepeatQueue[mRepeatHead];
        // Entries of a request already over are dropped.
        const bool stale = entry.mStreamRequestId != mpCurrentRequest->mMovieRequestId ||
                           entry.mFrameIndex < indexInRequest;
        if (!stale) {
            if (entry.mFrameIndex != indexInRequest) {
                return false;
            }
            mRepeatHead = (mRepeatHead + 1) % kRepeatQueueSize;
            --mRepeatCount;
            return true;
        }
        mRepeatHead = (mRepeatHead + 1) % kRepeatQueueSize;
        --mRepeatCount;
    }
    return false;
}

// Each full pass plays one request: wait for it, set it up, make it current, decode its frames,
// then hand over the data chunks that are left. TearDown runs on this same thread once the loop
// has ended.
void MoviePlayer2::DecodeLoop() {
    while (!IsShuttingDown()) {
        PlaybackRequest* request = nullptr;
        // A looping request is taken up again directly, without a wait on the semaphore. Marking
        // it as a continuation makes the frame numbers run on instead of starting at 0.
        if (mpCurrentRequest == nullptr || mpCurrentRequest->mLoop == 0) {
            mRequestSemaphore.Wait();
            request = RetrieveFromPlayList();
        } else {
            request = mpCurrentRequest;
            request->mContinuation = 1;
        }
        // Shutdown may have begun during the wait, so it is checked again before anything is set
        // up.
        if (IsShuttingDown()) {
            break;
        }
        if (request == nullptr) {
            continue;
        }
        // The order matters and the first failure skips the remaining steps, so the code below has
        // to cope with a request that is only partly set up.
        const bool ready =
            SetupFileStreamers(request) && SetupDecoders(request) && SetupRenderers(request);
        if (!ready) {
            if (IsShuttingDown()) {
                break;
            }
            if (request == mpCurrentRequest) {
                // A replay that cannot be set up ends the loop; the request
                // stays current until the next one replaces it.
                request->mLoop = 0;
                RemoveFromPlayList();
                continue;
            }
            RemoveFromPlayList();
            // Setup may have failed after reads were already requested, so these are cancelled
            // before the request is put aside.
            CancelStreamRequests(request);
            // Room is made before the new entry goes in, which keeps the list at
            // kFailedRequestsLimit entries or fewer. Requests pushed out are destroyed here.
            while (GetFailedRequestsListSize() >= kFailedRequestsLimit) {
                DestroyRequest(RemoveFromFailedRequestsList());
            }
            AddToFailedRequestsList(request);
            continue;
        }
        {
            // Counter, totals and current request change under one lock, so code that takes
            // mFrameMutex, such as the end-of-movie check in RenderNextFrame, does not see the
            // total of one movie with the request of another.
            mFrameMutex.Lock();
            if (request->mContinuation == 0) {
                mFrameCounter = 0;
                mTotalFrames = request->mMainHeader.mFrameCount;
                mFrameRate = request->mMainHeader.mFrameRate;
            } else {
                // A 300-frame loop has a total of 300, then 600, then 900, while mFrameCounter
                // keeps rising through 300 and 600.
                mTotalFrames += request->mMainHeader.mFrameCount;
            }
            if (request != mpCurrentRequest) {
                mpPreviousRequest = mpCurrentRequest;
                mpCurrentRequest = request;
            }
            mFrameMutex.Unlock();
        }
        // Number of this pass's first frame: 0 for a new movie, 300 for the first replay of a
        // 300-frame one. Subtracting it turns the running counter into an index within the stream
        // request.
        mRequestFrameBase = mFrameCounter;
        // A looping request stays on the play list while it is current; TearDown takes this into
        // account.
        if (request->mLoop == 0) {
            RemoveFromPlayList();
        }
        // The header and the decoder can each ask for a flip, and two flips cancel out.
        bool flipped = request->mMainHeader.mFlipped != 0;
        if (mpVideoDecoder != nullptr && mpVideoDecoder->IsVideoContentFlipped()) {
            flipped = !flipped;
        }
        mFlipFrames = flipped ? 1 : 0;
        DecodeFrames(request);
        // DecodeFrames passes on at most one data chunk per frame buffer, so some may be left when
        // the last frame has been decoded.
        if (mpDataTap != nullptr) {
            while (Stream::ChunkInfo* chunk = mpDataTap->GetChunk()) {
                if (request->mpDataCallback != nullptr) {
                    request->mpDataCallback(chunk->mpData, chunk->mSize,
                                            request->mpDataCallbackUser);
                }
                mpDataTap->ReleaseChunk(chunk);
            }
        }
    }
    TearDown();
}

// An id of 0 means that nothing was requested. Sound and subtitles are cancelled only if the
// request names a file of its own for them.
void MoviePlayer2::CancelStreamRequests(PlaybackRequest* request) {
    if (mpVideoTap != nullptr && request->mMovieRequestId != 0) {
        mpVideoTap->CancelRequest(request->mMovieRequestId);
    }
    if (mpAudioFileStream != nullptr && request->mpAudioFileName != nullptr &&
        request->mAudioRequestId != 0) {
        mpAudioFileStream->CancelRequest(request->mAudioRequestId);
    }
    if (mpSubtitleTap != nullptr && request->mpSubtitleFileName != nullptr &&
        request->mSubtitleRequestId != 0) {
        mpSubtitleTap->CancelRequest(request->mSubtitleRequestId);
    }
}

// Shortens the total so that the usual end-of-movie tests still work. If 500 frames were promised
// and 480 decoded, the total becomes 480 and frame 479 counts as the last one.
void MoviePlayer2::EndAtLastDecodedFrame(PlaybackRequest* request) {
    // The stream has ended short of the frame count the header promised:
    // the last frame decoded so far is the movie's last.
    mFrameMutex.Lock();
    mTotalFrames = static_cast<uint32_t>(mFrameCounter);
    mFrameMutex.Unlock();
    // Without a single frame there is no last picture whose display could end the movie, so the
    // video is marked done here.
    if (mFrameCounter == mRequestFrameBase && mFrameCounter == 0) {
        SetRequestFlag(&request->mVideoDone, &request->mVideoDoneSemaphore);
    }
    // The last-frame test in DecodeFrames will not be reached for this request, so whoever waits
    // for the end of decoding is released here.
    SetRequestFlag(&request->mDecodeDone, &request->mDecodeDoneSemaphore);
    std::fprintf(stderr,
                 "movie: %s ends after %d frames, short of its header's count; playing what "
                 "there is\n",
                 request->mpMovieFileName != nullptr ? request->mpMovieFileName : "(movie)",
                 static_cast<int>(mFrameCounter - mRequestFrameBase));
}

// Each pass takes one empty buffer and, unless there is no chunk yet, moves it to the filled list
// or to the list of frames still being decoded. mEmptyFrameSemaphore counts the buffers on the
// empty list, so this loop sleeps while the game thread holds them all.
void MoviePlayer2::DecodeFrames(PlaybackRequest* request) {
    while (static_cast<uint32_t>(mFrameCounter) < mTotalFrames) {
        mEmptyFrameSemaphore.Wait();
        if (IsShuttingDown()) {
            // No buffer was taken for this count, so it is given back. ShutdownRenderingComponents
            // waits once for each empty buffer and would hang if one count were missing.
            mEmptyFrameSemaphore.Post();
            return;
        }
        VideoRenderable* frame = mpRenderableManager->RemoveEmptyRenderable();
        if (frame == nullptr) {
            continue;
        }
        // The buffer still carries the flags of its previous use. UpdateRenderableLists reads
        // mFilled to see that a late decode has finished, so an old value would show the frame too
        // early.
        frame->mFilled = 0;
        frame->mRepeat = 0;

        // Has to come before NextFrameIsRepeat, which can only find repeats whose headers have
        // been read. The drains after it discard chunks that this loop has no use for; the audio
        // tap is left alone when there is a decoder for it.
        DrainNullTap();
        DrainTap(mpHeaderTap);
        if (mpAudioDecoder == nullptr) {
            DrainTap(mpAudioTap);
        }
        DrainTap(mpAudioFileNullTap);
        DrainTap(mpSubtitleHeaderTap);
        DrainTap(mpSubtitleNullTap);
        if (mpDataTap != nullptr) {
            if (Stream::ChunkInfo* chunk = mpDataTap->GetChunk()) {
                if (request->mpDataCallback != nullptr) {
                    request->mpDataCallback(chunk->mpData, chunk->mSize,
                                            request->mpDataCallbackUser);
                }
                mpDataTap->ReleaseChunk(chunk);
            }
        }

        // Cleared so that a repeat, which has no chunk, does not carry the chunk of an earlier use
        // into BufferConsumedCallBack.
        frame->mCallBackParams = {};
        frame->mFlipped = mFlipFrames;
        bool decoded = false;
        // A repeat is passed to the decoder without data, and the video tap is not touched: its
        // next chunk belongs to a later picture.
        if (NextFrameIsRepeat()) {
            decoded = mpVideoDecoder->Decode(nullptr, 0, mFrameCounter, frame,
                                             &MoviePlayer2::BufferConsumedCallBack);
        } else {
            Stream::ChunkInfo* chunk = mpVideoTap->GetChunk();
            if (chunk == nullptr) {
                // The state is read before the second look at the tap. If the request was already
                // over by then and the tap is still empty, nothing more will come; the other way
                // round, a chunk arriving in between would be lost.
                const bool live = StreamRequestLive(mpVideoTap, request->mMovieRequestId);
                // A chunk may have come in while the state was read.
                chunk = mpVideoTap->GetChunk();
                if (chunk == nullptr) {
                    // The buffer goes back on the list before the count is raised, so a thread
                    // woken by the count finds it there.
                    mpRenderableManager->AddEmptyRenderable(frame);
                    mEmptyFrameSemaphore.Post();
                    DrainNullTap();
                    // Repeats still queued need no video chunk, so the movie goes on until they
                    // are used up, even if the stream has ended.
                    if (!live && mRepeatCount == 0) {
                        EndAtLastDecodedFrame(request);
                        return;
                    }
                    JX::Thread::ThreadSleep(0);
                    continue;
                }
            }
            frame->SetCallBackParams({chunk, mpVideoTap});
            if (mpEventLogger != nullptr) {
                mpEventLogger->LogStart(&gDecodeEvent, mFrameCounter);
            }
            decoded = mpVideoDecoder->Decode(chunk->mpData, chunk->mSize, mFrameCounter, frame,
                                             &MoviePlayer2::BufferConsumedCallBack);
            if (mpEventLogger != nullptr) {
                mpEventLogger->LogStop(&gDecodeEvent, mFrameCounter);
            }
        }
        // The chunk goes back to the stream whatever the decoder did with it.
        BufferConsumedCallBack(frame);
        if (!decoded) {
            // Kept as a repeat of the picture before it, so the frame count
            // still reaches the end of the movie.
            frame->mRepeat = 1;
            frame->mFilled = 1;
            frame->mFrameNumber = mFrameCounter;
        }
        // A decoder may finish after Decode has returned. Such a frame has neither flag yet and
        // waits on the sent-to-decoder list until UpdateRenderableLists finds it filled.
        if (frame->mRepeat != 0 || frame->mFilled != 0) {
            frame->mFrameNumber = mFrameCounter;
            mpRenderableManager->AddFilledSortedRenderable(frame);
            // With a total of 300 this is true for frame 299. If the last frame finishes late,
            // UpdateRenderableLists sets the flag instead.
            if (static_cast<uint32_t>(mFrameCounter) + 1 == mTotalFrames) {
                SetRequestFlag(&request->mDecodeDone, &request->mDecodeDoneSemaphore);
            }
        } else {
            mpRenderableManager->AddSentToDecoderRenderable(frame);
        }
        ++mFrameCounter;
    }
}

// TearDown holds mAudioMutex around this call, because the game thread uses the audio renderer
// under the same mutex. The timer lets go of the renderer first, so it does not ask a destroyed
// object for the time.
void MoviePlayer2::DestroyAudio() {
    if (mpAudioRenderer != nullptr) {
        if (mpMovieTimer != nullptr) {
            mpMovieTimer->SetAudioRenderer(nullptr);
        }
        mpAudioRenderer->Stop();
        // The destructor is called by hand because the memory goes back through FreeObject and not
        // through delete. The other objects freed here follow the same pattern.
        mpAudioRenderer->~IAudioRenderer();
        FreeObject(mpAudioRenderer);
        mpAudioRenderer = nullptr;
    }
    if (mpAudioDecoder != nullptr) {
        mpAudioDecoder->Shutdown();
        mpAudioDecoder->~IAudioDecoder();
        FreeObject(mpAudioDecoder);
        mpAudioDecoder = nullptr;
    }
}

void MoviePlayer2::DestroyVideoDecoder() {
    if (mpVideoDecoder != nullptr) {
        mpVideoDecoder->Shutdown();
        mpVideoDecoder->~IVideoDecoder();
        FreeObject(mpVideoDecoder);
        mpVideoDecoder = nullptr;
    }
}

// The decoder filled mSubtitle, so its text pointers are cleared along with it; a frame range of
// -1 to -1 matches no real frame.
void MoviePlayer2::DestroySubtitleDecoder() {
    if (mpSubtitleDecoder != nullptr) {
        mpSubtitleDecoder->~SubtitleDecoder();
        FreeObject(mpSubtitleDecoder);
        mpSubtitleDecoder = nullptr;
    }
    mSubtitle.mpNarrowText = nullptr;
    mSubtitle.mpWideText = nullptr;
    mSubtitle.mTextSize = 0;
    mSubtitle.mStartFrame = -1;
    mSubtitle.mEndFrame = -1;
}

// Works from the users down to what they use: decoders first, then the streams, then the stream
// buffers, and the movie requests after that. Freeing a buffer earlier would pull memory away from
// a stream that still exists.
void MoviePlayer2::TearDown() {
    if (mpAudioRenderer != nullptr || mpAudioDecoder != nullptr) {
        mAudioMutex.Lock();
        DestroyAudio();
        mAudioMutex.Unlock();
    }
    DestroyVideoDecoder();
    DestroySubtitleDecoder();
    if (mpVideoTap != nullptr) {
        if (mpPreviousRequest != nullptr) {
            mpVideoTap->CancelRequest(mpPreviousRequest->mMovieRequestId);
        }
        if (mpCurrentRequest != nullptr) {
            mpVideoTap->CancelRequest(mpCurrentRequest->mMovieRequestId);
        }
    }
    for (Stream* tap : {mpHeaderTap, mpVideoTap, mpAudioTap, mpNullTap, mpDataTap}) {
        if (tap == nullptr) {
            continue;
        }
        // Returns the chunks still queued after the cancel, while the streams exist. It ends when
        // the tap has no request or no chunk left.
        while (tap->TapRequestId() != 0) {
            Stream::ChunkInfo* chunk = tap->GetChunk();
            if (chunk == nullptr) {
                break;
            }
            tap->ReleaseChunk(chunk);
        }
    }
    if (mpAudioFileStream != nullptr) {
        mpAudioFileStream->Destroy();
        mpAudioFileStream = nullptr;
        mpAudioFileNullTap = nullptr;
    }
    if (mpVideoTap != nullptr) {
        mpVideoTap->Destroy();
    }
    // Destroy was called on mpVideoTap alone; the other movie taps are just forgotten.
    mpVideoTap = mpHeaderTap = mpNullTap = mpDataTap = mpAudioTap = nullptr;
    FreeObject(mpAudioStreamBuffer);
    mpAudioStreamBuffer = nullptr;
    FreeObject(mpMovieStreamBuffer);
    mpMovieStreamBuffer = nullptr;

    PlaybackRequest* current = mpCurrentRequest;
    // A looping request can be current and on the play list at once. It is taken off before it is
    // destroyed, or the list would keep a dangling pointer.
    const bool currentOnPlayList = current != nullptr && RetrieveFromPlayList() == current;
    if (currentOnPlayList) {
        RemoveFromPlayList();
    }
    if (mpPreviousRequest != nullptr && mpPreviousRequest != current) {
        DestroyRequest(mpPreviousRequest);
    }
    // The current pointer is cleared under the lock before its request is destroyed, so code that
    // reads it under mFrameMutex finds null or a live request.
    mFrameMutex.Lock();
    mpPreviousRequest = nullptr;
    mpCurrentRequest = nullptr;
    mFrameMutex.Unlock();
    DestroyRequest(current);

    if (mpSubtitleTap != nullptr) {
        mpSubtitleTap->Destroy();
        mpSubtitleTap = mpSubtitleHeaderTap = mpSubtitleNullTap = nullptr;
    }
    FreeObject(mpSubtitleStreamBuffer);
    mpSubtitleStreamBuffer = nullptr;
}

}  // namespace qz::movie
