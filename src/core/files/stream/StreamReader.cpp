// The stream's reading engine: starting requests, filling the ring, wrapping
// it, and cutting the bytes into chunks. One file operation at a time is in
// flight; its completion callback issues the next one.

#include <cstring>

#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/Handle.h"
#include "core/files/stream/StreamRecords.h"

namespace qz::core::filesys {

namespace {

uint8_t* AlignUp16(uint8_t* pointer) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    return pointer + (((address + 15) & ~uintptr_t{15}) - address);
}

uint8_t* AlignDown16(uint8_t* pointer) {
    return pointer - (reinterpret_cast<uintptr_t>(pointer) & 15);
}

constexpr unsigned int kDefaultChunkSize = 2048;

}  // namespace

Stream::ParseReturnValue stream_default_parser(void*, unsigned int available, int, void*,
                                               Stream::FilterFunction, void*,
                                               unsigned int* chunkSize) {
    if (available >= kDefaultChunkSize) {
        *chunkSize = kDefaultChunkSize;
        return Stream::kParseChunk;
    }
    return Stream::kParseNoChunk;
}

bool StreamStruct::InLiveRegion(int64_t offset) const {
    // The live bytes run from the tail to the fill pointer, around the end
    // of the ring when the tail lies after the fill pointer.
    const int64_t tail = mpTail - mpBufferStart;
    const int64_t fill = mpFill - mpBufferStart;
    if (tail <= fill) {
        return offset >= tail && offset < fill;
    }
    return offset >= tail || offset < fill;
}

void StreamStruct::ReclaimLocked() {
    while (mpChunkHead != nullptr && mpChunkHead->mInfo.mState == 2) {
        ChunkStruct* chunk = mpChunkHead;
        mpChunkHead = chunk->mpLink;
        if (mpChunkHead == nullptr) {
            mpChunkTail = nullptr;
        }
        --mChunkCount;
        Delete(chunk);
    }
    // With no chunk left only the unparsed bytes are live. (The end of the
    // last freed chunk is no tail once the unparsed bytes have moved to the
    // start of the ring: the ring would look full with nothing left to
    // release, and the stream would stall for good.)
    mpTail = mpChunkHead != nullptr ? mpChunkHead->mInfo.mpData : AlignDown16(mpParse);
    while (mpQueueHead != nullptr && mpQueueHead != mpCurrent &&
           (mpQueueHead->mState == Stream::kRequestReadComplete ||
            mpQueueHead->mState == Stream::kRequestCancelled)) {
        RequestStruct* next = mpQueueHead->mpNext;
        if (next == nullptr || next->mState == Stream::kRequestQueued ||
            InLiveRegion((next->mpRingStart - mpBufferStart) - 1)) {
            break;
        }
        FreeRequest(mpQueueHead);
    }
}

void StreamStruct::TakeCallerHandle(RequestStruct* request) {
    mFlags |= kFlagFileNotOwned;
    mpFile = request->mpHandle;
    mSourceSize = mpFile->mSize;
    mFilePosition = request->mStart;
}

void StreamStruct::StartNextRequest(int priority) {
    StreamLock lock(mMutex);
    RequestStruct* request = mpCurrent;
    if (request == nullptr || request->mState != Stream::kRequestQueued) {
        request = request != nullptr ? request->mpNext : mpQueueHead;
        if (request == nullptr) {
            mState = Stream::kStateIdle;
            return;
        }
        mpCurrent = request;
    }
    mState = Stream::kStateRunning;
    mpParse = AlignUp16(mpParse);
    request->mpRingStart = mpParse;
    request->mState = Stream::kRequestReading;
    request->mEndReached = 0;
    mpFill = mpParse;
    mLastTransfer = 0;
    mLastAsked = 0;

    if (request->mKind == RequestStruct::kKindMemory) {
        mFilePosition = 0;
        mSourceSize = request->mStart;
        RestartStream(priority);
        return;
    }
    const bool owned = mpFile != nullptr && (mFlags & kFlagFileNotOwned) == 0;
    if (request->mpHandle != nullptr) {
        mFileName[0] = '\0';
        if (owned) {
            // The close callback takes the caller's handle over.
            Handle* file = mpFile;
            mpFile = nullptr;
            mOp.Close(file, &CloseCallback, this, priority);
            return;
        }
        TakeCallerHandle(request);
        RestartStream(priority);
        return;
    }
    if (mpFile != nullptr && std::strcmp(request->mFileName, mFileName) == 0) {
        mFilePosition = request->mStart;
        mSourceSize = mpFile->mSize;
        RestartStream(priority);
        return;
    }
    std::memcpy(mFileName, request->mFileName, sizeof(mFileName));
    if (owned) {
        // The close callback opens the new name.
        Handle* file = mpFile;
        mpFile = nullptr;
        mOp.Close(file, &CloseCallback, this, priority);
        return;
    }
    mpFile = nullptr;
    mFlags &= ~kFlagFileNotOwned;
    mOp.Open(mFileName, 0, &OpenCallback, this, priority);
}

void StreamStruct::CloseCallback(AsyncOp* op) {
    auto* stream = static_cast<StreamStruct*>(op->mpUserData);
    StreamLock lock(stream->mMutex);
    RequestStruct* request = stream->mpCurrent;
    if (request != nullptr && request->mState == Stream::kRequestReading &&
        request->mpHandle != nullptr) {
        stream->TakeCallerHandle(request);
        stream->RestartStream(kGreedyPriority);
        return;
    }
    if (request == nullptr || request->mState != Stream::kRequestReading) {
        stream->StartNextRequest(kGreedyPriority);
        return;
    }
    stream->mFlags &= ~kFlagFileNotOwned;
    stream->mOp.Open(stream->mFileName, 0, &OpenCallback, stream, kGreedyPriority);
}

void StreamStruct::OpenCallback(AsyncOp* op) {
    auto* stream = static_cast<StreamStruct*>(op->mpUserData);
    StreamLock lock(stream->mMutex);
    Handle* handle = op->mStatus == AsyncOp::kStatusDone ? op->mpHandle : nullptr;
    if (handle == nullptr) {
        // The file is not there: the request is dropped and the next one
        // (if any) starts.
        stream->mFileName[0] = '\0';
        if (stream->mpCurrent != nullptr) {
            stream->FreeRequest(stream->mpCurrent);
        }
        stream->StartNextRequest(kGreedyPriority);
        return;
    }
    stream->mFlags &= ~kFlagFileNotOwned;
    stream->mpFile = handle;
    stream->mSourceSize = handle->mSize;
    if (stream->mpCurrent != nullptr) {
        stream->mFilePosition = stream->mpCurrent->mStart;
    }
    stream->RestartStream(kGreedyPriority);
}

void StreamStruct::RestartStream(int priority) {
    StreamLock lock(mMutex);
    RequestStruct* request = mpCurrent;
    if (request == nullptr || request->mState != Stream::kRequestReading) {
        // Cancelled (or killed) while an operation was pending.
        StartNextRequest(kGreedyPriority);
        return;
    }
    ReclaimLocked();

    int64_t space;
    if (mpTail > mpFill) {
        space = (mpTail - mpFill) - 17;
    } else {
        space = (mpBufferEnd - mpFill) - 16;
        const int64_t unparsed = mpFill - mpParse;
        // The unparsed bytes move to the start of the ring when they fit
        // below the oldest held byte, or whenever nothing is held: then no
        // release could ever end a stall, and nothing else lies in the way
        // (the move may overlap them). A file's fill pointer must stay on a
        // 16-byte boundary.
        if (space < mReadSize &&
            (mpChunkHead == nullptr || (mpTail - mpWrapStart) - 17 >= unparsed)) {
            uint8_t* destination = mpBufferStart;
            if (request->mKind == RequestStruct::kKindFile && (unparsed % 16) != 0) {
                destination = mpBufferStart + 16 - (unparsed % 16);
            }
            std::memmove(destination, mpParse, static_cast<size_t>(unparsed));
            mpWrapStart = destination;
            mpParse = destination;
            mpFill = destination + unparsed;
            if (mpChunkHead == nullptr) {
                // Nothing before the moved bytes is held any more.
                mpTail = AlignDown16(mpParse);
                space = (mpBufferEnd - mpFill) - 16;
            } else {
                space = (mpTail - mpFill) - 17;
            }
        }
    }
    // With nothing held no release could make more room, so a read takes
    // what room there is rather than waiting for a whole read's worth: a
    // chunk that fits the ring is gathered however large it is.
    int64_t readSize = mReadSize;
    if (space < mReadSize && mpChunkHead == nullptr) {
        readSize = space & ~int64_t{15};
    }
    if (space < readSize || readSize < 16) {
        mState = Stream::kStateStalled;
        return;
    }
    mState = Stream::kStateRunning;

    if (request->mKind == RequestStruct::kKindMemory) {
        const uint64_t left = mSourceSize > mFilePosition ? mSourceSize - mFilePosition : 0;
        const uint64_t count = left < static_cast<uint64_t>(space) ? left : space;
        if (count > 0) {
            std::memcpy(mpFill, request->mpMemory, static_cast<size_t>(count));
        }
        request->mpMemory += count;
        ReadCompleted(count);
        return;
    }
    mLastAsked = static_cast<uint64_t>(readSize);
    mOp.Read(mpFile, mpFill, mFilePosition & ~uint64_t{3}, mLastAsked, &FileReadCallback, this,
             priority);
}

void StreamStruct::FileReadCallback(AsyncOp* op) {
    auto* stream = static_cast<StreamStruct*>(op->mpUserData);
    StreamLock lock(stream->mMutex);
    stream->ReadCompleted(op->mTransferred);
}

void StreamStruct::ReadCompleted(uint64_t transferred) {
    StreamLock lock(mMutex);
    RequestStruct* request = mpCurrent;
    if (request == nullptr) {
        mState = Stream::kStateIdle;
        return;
    }
    uint64_t skip = 0;
    mLastTransfer = transferred;
    if (request->mKind == RequestStruct::kKindMemory) {
        // Compared without a sum, as every position against a size.
        request->mEndReached =
            mFilePosition >= mSourceSize || transferred >= mSourceSize - mFilePosition ? 1 : 0;
    } else {
        request->mEndReached = transferred < mLastAsked ? 1 : 0;
        // The read began at the 4-aligned position below the one asked for.
        skip = mFilePosition & 3;
        if (skip > transferred) {
            skip = transferred;
        }
    }
    mFilePosition += transferred - skip;
    mpFill += transferred;
    mpParse += skip;

    const int result = ParseChunks();
    if (request->mState == Stream::kRequestCancelled) {
        StartNextRequest(kGreedyPriority);
        return;
    }
    if (result == 2 || request->mEndReached != 0) {
        request->mState = Stream::kRequestReadComplete;
        StartNextRequest(kGreedyPriority);
        return;
    }
    RestartStream(kContinuePriority);
}

int StreamStruct::ParseChunks() {
    StreamLock lock(mMutex);
    RequestStruct* request = mpCurrent;
    if (mpParse >= mpFill) {
        return 1;
    }
    for (;;) {
        if (request->mState == Stream::kRequestCancelled) {
            return 0;
        }
        const auto available = static_cast<unsigned int>(mpFill - mpParse);
        unsigned int size = 0;
        int tapNum = 1;
        bool found = false;
        bool last = false;
        for (FilterStruct* filter = mpFilterHead; filter != nullptr; filter = filter->mpLink) {
            unsigned int answer = 0;
            const Stream::ParseReturnValue result =
                request->mpParser(mpParse, available, request->mId, request->mpParserData,
                                  filter->mpFunction, filter->mpData, &answer);
            if (result == Stream::kParseNoChunk) {
                continue;
            }
            // A parser never gets a chunk beyond the bytes it was shown, and
            // an empty chunk that does not end the request would never let
            // parsing advance.
            if (answer > available) {
                answer = available;
            }
            if (answer == 0 && result != Stream::kParseLastChunk) {
                continue;
            }
            size = answer;
            tapNum = filter->mTapNum;
            last = result == Stream::kParseLastChunk;
            found = true;
            break;
        }
        if (!found) {
            if (request->mEndReached == 0) {
                return 1;
            }
            if ((request->mFlags & Stream::kFlagDropTail) != 0 || available == 0) {
                return 2;
            }
            size = available;
            tapNum = 1;
            last = true;
        }
        if (size == 0) {
            return 2;
        }
        TapStruct* tap = FindTap(tapNum);
        auto* chunk = tap != nullptr ? New<ChunkStruct>() : nullptr;
        if (chunk == nullptr) {
            return 1;
        }
        chunk->mInfo.mRequestId = request->mId;
        chunk->mInfo.mSize = size;
        chunk->mInfo.mpData = mpParse;
        chunk->mInfo.mState = 0;
        chunk->mInfo.mTapNum = tapNum;
        if (mpChunkTail != nullptr) {
            mpChunkTail->mpLink = chunk;
        } else {
            mpChunkHead = chunk;
        }
        mpChunkTail = chunk;
        ++mChunkCount;
        tap->mReadyBytes += static_cast<int32_t>(size);
        request->mDelivered += static_cast<int32_t>(size);
        if (tap->mpNextChunk == nullptr) {
            tap->mpNextChunk = chunk;
        }
        mpParse += size;
        RaiseBuffered(static_cast<int32_t>(size));
        if (last) {
            return 2;
        }
    }
}

}  // namespace qz::core::filesys
