// Setting a request up on the decode thread: its container, its streams and
// their taps, its decoders and its renderers, reusing what the request before
// left where the new one allows it.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/thread/ThreadTypes.h"
#include "movie/ContainerParser_AVI.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie/MoviePlayer2.h"
#include "movie/MovieTimer.h"
#include "movie/RIFFUtils.h"
#include "movie/SubtitleDecoder.h"

namespace qz::movie {

using qz::core::filesys::Stream;

namespace {

enum class Container { kAvi, kChunk, kFlv, kUnknown };

bool EndsWith(const char* name, const char* suffix) {
    const size_t length = std::strlen(name);
    const size_t suffixLength = std::strlen(suffix);
    if (length < suffixLength) {
        return false;
    }
    const char* tail = name + length - suffixLength;
    for (size_t index = 0; index < suffixLength; ++index) {
        if (std::tolower(static_cast<unsigned char>(tail[index])) != suffix[index]) {
            return false;
        }
    }
    return true;
}

Container ContainerByName(const char* name) {
    if (name == nullptr || std::strlen(name) < 4) {
        return Container::kUnknown;
    }
    if (EndsWith(name, ".avi")) {
        return Container::kAvi;
    }
    if (EndsWith(name, ".flv")) {
        return Container::kFlv;
    }
    if (EndsWith(name, ".vp6")) {
        return Container::kChunk;
    }
    if (EndsWith(name, ".mpv")) {
        return Container::kChunk;
    }
    return Container::kUnknown;
}

bool StreamRequestPending(Stream* stream, int32_t requestId) {
    if (stream == nullptr) {
        return false;
    }
    const int state = stream->GetRequestState(requestId);
    return state == Stream::kRequestQueued || state == Stream::kRequestReading;
}

// Nothing more of the request can arrive while it is being set up: its
// stream has stopped with the ring full, and part of what fills the ring is
// this request's own chunks, which nobody takes before set-up is over. (A
// ring full of the request before it only waits for that one's sound.)
bool StreamStalledOnRequest(Stream* stream, int32_t requestId) {
    return stream != nullptr && stream->GetState() == Stream::kStateStalled &&
           stream->Gettable(requestId) > 0;
}

const IContainerParser::ContainerHeader& AudioHeaderOf(const PlaybackRequest* request) {
    return request->mpAudioFileName != nullptr ? request->mAudioFileHeader : request->mMainHeader;
}

}  // namespace

bool MoviePlayer2::DiscoverContainerFormat(PlaybackRequest* request) {
    Container container = ContainerByName(request->mpMovieFileName);
    if (container == Container::kUnknown) {
        uint8_t first[8] = {};
        if (!LoadFile(request->mpMovieFile, first, request->mMovieStartOffset, sizeof(first))) {
            return false;
        }
        const uint8_t* cursor = first;
        uint32_t remaining = sizeof(first);
        RIFFUtils::RIFFChunkHeader header;
        RIFFUtils::ReadRIFFChunkHeader(cursor, remaining, header);
        if (ContainerParser_JXChunk::DiscoverFormat(header) == 0) {
            container = Container::kChunk;
        } else if (ContainerParser_AVI::DiscoverFormat(header) == 0) {
            container = Container::kAvi;
        }
    }
    switch (container) {
        case Container::kChunk:
            request->mpMovieParser = &ContainerParser_JXChunk::ParseFunction;
            request->mpMovieHeaderFilter = &ContainerParser_JXChunk::HeaderFilterFunc;
            request->mpMovieVideoFilter = &ContainerParser_JXChunk::VideoFilterFunc;
            request->mpMovieAudioFilter = &ContainerParser_JXChunk::AudioFilterFunc;
            request->mpMovieNullFilter = &ContainerParser_JXChunk::NULLFilterFunc;
            request->mpMovieDataFilter = &ContainerParser_JXChunk::DataFilterFunc;
            break;
        case Container::kAvi:
            request->mpMovieParser = &ContainerParser_AVI::ParseFunction;
            request->mpMovieHeaderFilter = &ContainerParser_AVI::HeaderFilterFunc;
            request->mpMovieVideoFilter = &ContainerParser_AVI::VideoFilterFunc;
            request->mpMovieAudioFilter = &ContainerParser_AVI::AudioFilterFunc;
            request->mpMovieNullFilter = &ContainerParser_AVI::NULLFilterFunc;
            request->mpMovieDataFilter = nullptr;
            break;
        case Container::kFlv:
        case Container::kUnknown:
            return false;
    }
    if (request->mpSubtitleFileName != nullptr) {
        request->mpSubtitleParser = &ContainerParser_JXChunk::ParseFunction;
        request->mpSubtitleFilter = &ContainerParser_JXChunk::SubtitleFilterFunc;
        request->mpSubtitleHeaderFilter = &ContainerParser_JXChunk::SubtitleHeaderFilterFunc;
        request->mpSubtitleNullFilter = &ContainerParser_JXChunk::NULLFilterFunc;
    }
    if (request->mpAudioFileName != nullptr) {
        request->mpAudioFileParser = &ContainerParser_JXChunk::ParseFunction;
        request->mpAudioFileAudioFilter = &ContainerParser_JXChunk::AudioFilterFunc;
        request->mpAudioFileNullFilter = &ContainerParser_JXChunk::NULLFilterFunc;
    }
    return true;
}

bool MoviePlayer2::WaitForCurrentEnd() {
    if (mpCurrentRequest != nullptr) {
        mpCurrentRequest->WaitForEnd();
    }
    return !IsShuttingDown();
}

bool MoviePlayer2::SetupFileStreamers(PlaybackRequest* request) {
    const bool replay = request == mpCurrentRequest && request->mLoop != 0;
    if (!replay) {
        // Set as the files are queued; a failed set-up cancels what is set.
        request->mMovieRequestId = 0;
        request->mAudioRequestId = 0;
        request->mSubtitleRequestId = 0;
        if (!request->OpenFiles() || !DiscoverContainerFormat(request)) {
            return false;
        }
        if (mpPreviousRequest != nullptr && mpPreviousRequest != mpCurrentRequest) {
            while (mpAudioTap != nullptr &&
                   mpAudioTap->TapRequestId() == mpPreviousRequest->mMovieRequestId &&
                   mpPreviousRequest->mMovieRequestId != 0 && !IsShuttingDown()) {
                JX::Thread::ThreadSleep(1);
            }
            if (mpVideoTap != nullptr) {
                mpVideoTap->CancelRequest(mpPreviousRequest->mMovieRequestId);
            }
            DestroyRequest(mpPreviousRequest);
            mpPreviousRequest = nullptr;
        }
        const bool reuse = mpCurrentRequest != nullptr && mpVideoTap != nullptr &&
                           mpCurrentRequest->mpMovieParser == request->mpMovieParser &&
                           mpCurrentRequest->mpAudioFileParser == request->mpAudioFileParser &&
                           request->mpSubtitleFileName == nullptr;
        if (reuse) {
            request->mContinuation = 1;
        } else {
            request->mContinuation = 0;
            if (mpVideoTap != nullptr) {
                if (!WaitForCurrentEnd()) {
                    return false;
                }
                mpVideoTap->Destroy();
                mpVideoTap = mpHeaderTap = mpNullTap = mpDataTap = mpAudioTap = nullptr;
                if (mpAudioFileStream != nullptr) {
                    mpAudioFileStream->Destroy();
                    mpAudioFileStream = mpAudioFileNullTap = nullptr;
                }
            }
            if (mpMovieStreamBuffer == nullptr) {
                mpMovieStreamBuffer = mpAllocator->Alloc(static_cast<uint32_t>(mMovieBufferSize),
                                                         "Movie Stream Buffer", 1, 16, 0);
            }
            if (request->mpAudioFileName != nullptr && mpAudioStreamBuffer == nullptr) {
                mpAudioStreamBuffer =
                    mpAllocator->Alloc(kAudioFileBufferSize, "Audio Stream Buffer", 1, 16, 0);
            }
            if (mpMovieStreamBuffer == nullptr ||
                (request->mpAudioFileName != nullptr && mpAudioStreamBuffer == nullptr)) {
                return false;
            }
            mMovieFilterContext = {};
            mAudioFileFilterContext = {};
            mpVideoTap =
                Stream::Create(6, mpMovieStreamBuffer, static_cast<unsigned int>(mMovieBufferSize),
                               mReadSize, nullptr, nullptr, 1);
            if (mpVideoTap == nullptr) {
                return false;
            }
            mpVideoTap->SetGreedyLevel(mGreedyLevel);
            mpVideoTap->SetFilter(mpVideoTap->TapNum(), request->mpMovieVideoFilter,
                                  &mMovieFilterContext);
            mpHeaderTap = mpVideoTap->CreateTap();
            if (mpHeaderTap != nullptr) {
                mpVideoTap->SetFilter(mpHeaderTap->TapNum(), request->mpMovieHeaderFilter,
                                      &mMovieFilterContext);
            }
            if (request->mpDataCallback != nullptr && request->mpMovieDataFilter != nullptr) {
                mpDataTap = mpVideoTap->CreateTap();
                mMovieFilterContext.mpDataChunkId = request->mpDataChunkId;
                if (mpDataTap != nullptr) {
                    mpVideoTap->SetFilter(mpDataTap->TapNum(), request->mpMovieDataFilter,
                                          &mMovieFilterContext);
                }
            }
            if (request->mpAudioFileName != nullptr) {
                mpAudioFileStream = Stream::Create(6, mpAudioStreamBuffer, kAudioFileBufferSize, 0,
                                                   nullptr, nullptr, 2);
                if (mpAudioFileStream == nullptr) {
                    return false;
                }
                mpAudioFileStream->SetGreedyLevel(0);
                mpAudioTap = mpAudioFileStream;
                mpAudioFileStream->SetFilter(mpAudioFileStream->TapNum(),
                                             request->mpAudioFileAudioFilter,
                                             &mAudioFileFilterContext);
                mpAudioFileNullTap = mpAudioFileStream->CreateTap();
                if (mpAudioFileNullTap != nullptr) {
                    mpAudioFileStream->SetFilter(mpAudioFileNullTap->TapNum(),
                                                 request->mpAudioFileNullFilter,
                                                 &mAudioFileFilterContext);
                }
            } else if (request->mNoAudio == 0) {
                mpAudioTap = mpVideoTap->CreateTap();
                mMovieFilterContext.mpAudioStreamId = request->mpAudioStreamId;
                if (mpAudioTap != nullptr) {
                    mpVideoTap->SetFilter(mpAudioTap->TapNum(), request->mpMovieAudioFilter,
                                          &mMovieFilterContext);
                }
            }
            mpNullTap = mpVideoTap->CreateTap();
            if (mpHeaderTap == nullptr || mpNullTap == nullptr ||
                (request->mNoAudio == 0 && mpAudioTap == nullptr)) {
                return false;
            }
            mpVideoTap->SetFilter(mpNullTap->TapNum(), request->mpMovieNullFilter,
                                  &mMovieFilterContext);
        }
    }

    // Queue the files.
    StreamerContext& movie = request->mMovieStreamerContext;
    movie = StreamerContext{};
    movie.mTotalBytes = request->mMovieSize;
    movie.mThrottleEnabled = 1;
    movie.mLowWatermark = static_cast<uint32_t>(mLowWatermark);
    movie.mHighWatermark = static_cast<uint32_t>(mHighWatermark);
    mThrottleState = 1;
    movie.mpThrottleState = &mThrottleState;
    movie.mpHeader = &request->mMainHeader;
    movie.mBufferSize = static_cast<uint32_t>(mMovieBufferSize);
    request->mMovieRequestId = mpVideoTap->QueueFile(
        request->mpMovieFile, request->mMovieStartOffset, request->mpMovieParser, &movie, 0);
    if (request->mMovieRequestId == 0) {
        return false;
    }
    if (request->mpAudioFileName != nullptr && mpAudioTap != nullptr) {
        StreamerContext& audio = request->mAudioStreamerContext;
        audio = StreamerContext{};
        audio.mTotalBytes = request->mAudioSize;
        audio.mAudioFileMode = 1;
        audio.mpHeader = &request->mAudioFileHeader;
        audio.mBufferSize = kAudioFileBufferSize;
        if (request->mPreloadAudio != 0) {
            if (request->mpAudioPreload == nullptr) {
                request->mpAudioPreload =
                    mpAllocator->Alloc(request->mAudioSize, "Audio Preload Buffer", 1, 4, 0);
                if (request->mpAudioPreload == nullptr ||
                    !LoadFile(request->mpAudioFile, request->mpAudioPreload,
                              request->mAudioStartOffset, request->mAudioSize)) {
                    return false;
                }
            }
            request->mAudioRequestId = mpAudioTap->QueueMem(
                request->mpAudioPreload, request->mAudioSize, request->mpAudioFileParser, &audio);
        } else {
            request->mAudioRequestId =
                mpAudioTap->QueueFile(request->mpAudioFile, request->mAudioStartOffset,
                                      request->mpAudioFileParser, &audio, 0);
        }
        if (request->mAudioRequestId == 0) {
            return false;
        }
    }

    // Subtitles.
    if (!replay) {
        if (mpSubtitleTap != nullptr) {
            if (!WaitForCurrentEnd()) {
                return false;
            }
            if (mpCurrentRequest != nullptr) {
                mpSubtitleTap->CancelRequest(mpCurrentRequest->mSubtitleRequestId);
                DrainRequestChunks(mpSubtitleTap, mpCurrentRequest->mSubtitleRequestId);
            }
            mpSubtitleTap->Destroy();
            mpSubtitleTap = mpSubtitleHeaderTap = mpSubtitleNullTap = nullptr;
        }
        if (request->mpSubtitleFileName == nullptr) {
            return true;
        }
        if (mpSubtitleStreamBuffer == nullptr) {
            mpSubtitleStreamBuffer =
                mpAllocator->Alloc(kSubtitleBufferSize, "Subtitle Stream Buffer", 1, 16, 0);
            if (mpSubtitleStreamBuffer == nullptr) {
                return false;
            }
        }
        mpSubtitleTap =
            Stream::Create(6, mpSubtitleStreamBuffer, kSubtitleBufferSize, 0, nullptr, nullptr, 2);
        if (mpSubtitleTap == nullptr) {
            return false;
        }
        mpSubtitleTap->SetGreedyLevel(0);
        mSubtitleFilterContext = {};
        mSubtitleFilterContext.mpSubtitleChunkId = request->mpSubtitleChunkId;
        mpSubtitleTap->SetFilter(mpSubtitleTap->TapNum(), request->mpSubtitleFilter,
                                 &mSubtitleFilterContext);
        mpSubtitleHeaderTap = mpSubtitleTap->CreateTap();
        mpSubtitleNullTap = mpSubtitleTap->CreateTap();
        if (mpSubtitleHeaderTap == nullptr || mpSubtitleNullTap == nullptr) {
            return false;
        }
        mpSubtitleTap->SetFilter(mpSubtitleHeaderTap->TapNum(), request->mpSubtitleHeaderFilter,
                                 &mSubtitleFilterContext);
        mpSubtitleTap->SetFilter(mpSubtitleNullTap->TapNum(), request->mpSubtitleNullFilter,
                                 &mSubtitleFilterContext);
        if (request->mPreloadSubtitles != 0 && request->mpSubtitlePreload == nullptr) {
            request->mpSubtitlePreload =
                mpAllocator->Alloc(request->mSubtitleSize, "Subtitle Preload Buffer", 1, 4, 0);
            if (request->mpSubtitlePreload == nullptr ||
                !LoadFile(request->mpSubtitleFile, request->mpSubtitlePreload,
                          request->mSubtitleStartOffset, request->mSubtitleSize)) {
                return false;
            }
        }
    } else if (mpSubtitleTap == nullptr || request->mpSubtitleFileName == nullptr) {
        return true;
    }
    StreamerContext& subtitles = request->mSubtitleStreamerContext;
    subtitles = StreamerContext{};
    subtitles.mTotalBytes = request->mSubtitleSize;
    subtitles.mBufferSize = kSubtitleBufferSize;
    if (request->mpSubtitlePreload != nullptr) {
        request->mSubtitleRequestId =
            mpSubtitleTap->QueueMem(request->mpSubtitlePreload, request->mSubtitleSize,
                                    request->mpSubtitleParser, &subtitles);
    } else {
        request->mSubtitleRequestId =
            mpSubtitleTap->QueueFile(request->mpSubtitleFile, request->mSubtitleStartOffset,
                                     request->mpSubtitleParser, &subtitles, 0);
    }
    return request->mSubtitleRequestId != 0;
}

bool MoviePlayer2::WaitForReadyWord(volatile uint32_t* word, Stream* stream,
                                    int32_t streamRequestId) {
    for (;;) {
        if (GetPolledWord(word) != 0) {
            return true;
        }
        if (IsShuttingDown()) {
            return false;
        }
        // A request that can read no further counts as read: a header that
        // has not come by then never will.
        if (!StreamRequestPending(stream, streamRequestId) ||
            StreamStalledOnRequest(stream, streamRequestId)) {
            // The request may have set the word as it ended.
            return GetPolledWord(word) != 0;
        }
        JX::Thread::ThreadSleep(1);
    }
}

bool MoviePlayer2::SetupDecoders(PlaybackRequest* request) {
    const int32_t audioStreamRequest =
        request->mpAudioFileName != nullptr ? request->mAudioRequestId : request->mMovieRequestId;
    if (request == mpCurrentRequest && request->mLoop != 0) {
        if (mpAudioDecoder != nullptr) {
            mpAudioDecoder->SetStreamTapHandle(mpAudioTap, audioStreamRequest);
        }
        return true;
    }
    if (mpCurrentRequest != nullptr) {
        DrainRequestChunks(mpHeaderTap, mpCurrentRequest->mMovieRequestId);
    }
    IContainerParser::ContainerHeader& header = request->mMainHeader;
    if (!WaitForReadyWord(&header.mVideoReady, mpVideoTap, request->mMovieRequestId)) {
        if (!IsShuttingDown()) {
            const char* name =
                request->mpMovieFileName != nullptr ? request->mpMovieFileName : "(movie)";
            std::fprintf(stderr, "movie: %s has no header in what could be read; not played\n",
                         name);
        }
        return false;
    }
    if (!WaitForReadyWord(&header.mAudioReady, mpVideoTap, request->mMovieRequestId)) {
        // A movie read to its end in fewer chunks than the parser looks
        // through for sound, and without a sound header, is silent.
        if (IsShuttingDown() || header.mHasAudio != 0) {
            return false;
        }
        SetPolledWord(&header.mAudioReady, 1);
    }
    if (mpSubtitleTap != nullptr && request->mpSubtitleFileName != nullptr) {
        while (mpSubtitleTap->TapRequestId() != request->mSubtitleRequestId) {
            if (IsShuttingDown()) {
                return false;
            }
            if (!StreamRequestPending(mpSubtitleTap, request->mSubtitleRequestId)) {
                DrainTap(mpSubtitleHeaderTap);
                DrainTap(mpSubtitleNullTap);
                if (mpSubtitleTap->TapRequestId() != request->mSubtitleRequestId) {
                    return false;
                }
                break;
            }
            // The header and unmatched chunks make room for the subtitle
            // chunks behind them.
            DrainTap(mpSubtitleHeaderTap);
            DrainTap(mpSubtitleNullTap);
            JX::Thread::ThreadSleep(0);
        }
    }
    if (mpAudioFileStream != nullptr && request->mpAudioFileName != nullptr) {
        if (!WaitForReadyWord(&request->mAudioFileHeader.mAudioReady, mpAudioFileStream,
                              request->mAudioRequestId) ||
            request->mAudioFileHeader.mHasAudio == 0) {
            return false;
        }
    }
    // A looping movie numbers its subtitles modulo its frame count, so it
    // needs frames to loop over.
    if (request->mLoop != 0 && header.mFrameCount == 0) {
        std::fprintf(stderr, "movie: %s loops but has no frames; it is not played\n",
                     request->mpMovieFileName != nullptr ? request->mpMovieFileName : "(movie)");
        return false;
    }

    // Video decoder.
    const PlaybackRequest* current = mpCurrentRequest;
    const bool keepVideo = mpVideoDecoder != nullptr && current != nullptr &&
                           request->mContinuation != 0 &&
                           header.mVideoFormat == current->mMainHeader.mVideoFormat &&
                           header.mWidth == current->mMainHeader.mWidth &&
                           header.mHeight == current->mMainHeader.mHeight &&
                           header.mFrameRate == current->mMainHeader.mFrameRate;
    if (!keepVideo) {
        request->mContinuation = 0;
        if (mpVideoDecoder != nullptr) {
            if (!WaitForCurrentEnd()) {
                return false;
            }
            DestroyVideoDecoder();
        }
        const VideoDecoderDesc* desc = nullptr;
        for (uint32_t index = 0; (desc = GetRegisteredVideoDecoder(index)) != nullptr; ++index) {
            if (desc->IsFormatSupported(header.mVideoFormat)) {
                break;
            }
        }
        if (desc == nullptr) {
            return false;
        }
        void* memory = mpAllocator->Alloc(desc->GetSize(), "Video Decoder", 1, 16, 0);
        if (memory == nullptr) {
            return false;
        }
        VideoDecoderInitParams params{mpAllocator, header.mWidth, header.mHeight,
                                      mColorSpaceFormat};
        const bool created = desc->CreateInstance(memory, &params);
        // The instance is built even when its set-up fails, so it is kept
        // and torn down like any other.
        mpVideoDecoder = static_cast<IVideoDecoder*>(memory);
        if (!created) {
            DestroyVideoDecoder();
            return false;
        }
    }

    // Audio decoder.
    const bool audioWanted =
        request->mpAudioFileName != nullptr || (request->mNoAudio == 0 && header.mHasAudio != 0);
    const IContainerParser::ContainerHeader& audioHeader = AudioHeaderOf(request);
    const bool keepAudio = (mpAudioDecoder != nullptr) == audioWanted && current != nullptr &&
                           request->mContinuation != 0 &&
                           header.mAudioFormat == current->mMainHeader.mAudioFormat &&
                           header.mSampleRate == current->mMainHeader.mSampleRate &&
                           header.mChannels == current->mMainHeader.mChannels &&
                           header.mBitsPerSample == current->mMainHeader.mBitsPerSample &&
                           header.mFrameRate == current->mMainHeader.mFrameRate;
    if (!keepAudio) {
        request->mContinuation = 0;
        if (mpAudioDecoder != nullptr) {
            if (!WaitForCurrentEnd()) {
                return false;
            }
            mAudioMutex.Lock();
            DestroyAudio();
            mAudioMutex.Unlock();
        }
        if (audioWanted) {
            const AudioDecoderDesc* desc = nullptr;
            for (uint32_t index = 0; (desc = GetRegisteredAudioDecoder(index)) != nullptr;
                 ++index) {
                if (desc->IsFormatSupported(audioHeader.mAudioFormat)) {
                    break;
                }
            }
            if (desc == nullptr) {
                return false;
            }
            void* memory = mpAllocator->Alloc(desc->GetSize(), "Audio Decoder", 1, 16, 0);
            if (memory == nullptr) {
                return false;
            }
            AudioDecoderInitParams params{mpAllocator, audioHeader.mSampleRate,
                                          audioHeader.mChannels, audioHeader.mBitsPerSample,
                                          audioHeader.mSampleCount};
            const bool created = desc->CreateInstance(memory, &params);
            mpAudioDecoder = static_cast<IAudioDecoder*>(memory);
            if (!created) {
                mAudioMutex.Lock();
                DestroyAudio();
                mAudioMutex.Unlock();
                return false;
            }
        }
    }
    if (mpAudioDecoder != nullptr) {
        mpAudioDecoder->SetStreamTapHandle(mpAudioTap, audioStreamRequest);
    }

    // Subtitle decoder.
    if (mpSubtitleDecoder != nullptr) {
        if (!WaitForCurrentEnd()) {
            return false;
        }
        DestroySubtitleDecoder();
    }
    if (mpSubtitleTap != nullptr) {
        void* memory =
            mpAllocator->Alloc(sizeof(SubtitleDecoder), "qz::movie::SubtitleDecoder object", 1,
                               alignof(SubtitleDecoder), 0);
        if (memory == nullptr) {
            return false;
        }
        mpSubtitleDecoder = new (memory) SubtitleDecoder();
        if (!mpSubtitleDecoder->Init(mpAllocator)) {
            DestroySubtitleDecoder();
            return false;
        }
        mpSubtitleDecoder->SetStreamTapHandle(mpSubtitleTap);
    }
    return true;
}

bool MoviePlayer2::SetupRenderers(PlaybackRequest* request) {
    const float audioLength = AudioHeaderOf(request).mLength;
    if (request == mpCurrentRequest && request->mLoop != 0) {
        if (mpAudioRenderer != nullptr) {
            mpAudioRenderer->AddAudioLength(audioLength);
        }
        request->mStarted = 1;
        return true;
    }
    if (request->mContinuation == 0) {
        if (!WaitForCurrentEnd()) {
            return false;
        }
        SetPolledWord(&mRequestedWidth, request->mMainHeader.mWidth);
        SetPolledWord(&mRequestedHeight, request->mMainHeader.mHeight);
        mReinitRequestSemaphore.Post();
        mReinitDoneSemaphore.Wait();
        // Shutdown also posts the done semaphore to end this wait.
        if (IsShuttingDown()) {
            return false;
        }

        mAudioMutex.Lock();
        if (mpAudioRenderer != nullptr) {
            if (!WaitForCurrentEnd()) {
                mAudioMutex.Unlock();
                return false;
            }
            if (mpMovieTimer != nullptr) {
                mpMovieTimer->SetAudioRenderer(nullptr);
            }
            mpAudioRenderer->~IAudioRenderer();
            FreeObject(mpAudioRenderer);
            mpAudioRenderer = nullptr;
        }
        if (mpAudioDecoder != nullptr) {
            const IContainerParser::ContainerHeader& audioHeader = AudioHeaderOf(request);
            const AudioRendererDesc* desc = nullptr;
            for (uint32_t index = 0; (desc = GetRegisteredAudioRenderer(index)) != nullptr;
                 ++index) {
                if (desc->IsFormatSupported(audioHeader.mAudioFormat)) {
                    break;
                }
            }
            void* memory = desc != nullptr
                               ? mpAllocator->Alloc(desc->GetSize(), "Audio Renderer", 1, 16, 0)
                               : nullptr;
            if (memory == nullptr) {
                mAudioMutex.Unlock();
                return false;
            }
            AudioRendererInitParams params{mpAllocator, mpSystem, audioHeader.mSampleRate,
                                           audioHeader.mChannels, audioLength};
            const bool created = desc->CreateInstance(memory, &params);
            mpAudioRenderer = static_cast<IAudioRenderer*>(memory);
            if (!created) {
                mpAudioRenderer->~IAudioRenderer();
                FreeObject(mpAudioRenderer);
                mpAudioRenderer = nullptr;
                mAudioMutex.Unlock();
                return false;
            }
            mRenderingDelay = mpAudioRenderer->GetRenderingDelay();
            mpAudioRenderer->SetAudioDecodeCallback(&MoviePlayer2::AudioDecodeCallback,
                                                    mpAudioDecoder);
            mpAudioRenderer->SetAudioFinishedCallback(&MoviePlayer2::AudioFinishedCallback, this);
            mpAudioRenderer->SetVolume(mVolume);
        }
        if (mpMovieTimer != nullptr) {
            mpMovieTimer->SetAudioRenderer(mpAudioRenderer);
        }
        mAudioMutex.Unlock();
    } else {
        // A continuation runs on the clock of the movie before, silent or
        // not; restarting it would hold its first frames back. When that
        // movie has not shown a picture yet, its clock starts with the
        // first one shown now.
        if (mpAudioRenderer != nullptr) {
            mpAudioRenderer->AddAudioLength(audioLength);
        }
        request->mStarted = mpCurrentRequest != nullptr ? mpCurrentRequest->mStarted : 0;
    }
    if (mpAudioRenderer == nullptr) {
        request->mAudioDone = 1;
        request->mAudioDoneSemaphore.Post();
        if (mpMovieTimer != nullptr) {
            mpMovieTimer->SetAudioRenderer(nullptr);
        }
    }
    return true;
}

}  // namespace qz::movie
