// The stream's public operations: creation, taps and filters, queuing,
// handing out chunks, cancelling and tearing down.

#include "core/files/stream/Stream.h"

#include <atomic>
#include <cstring>
#include <new>

#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/files/stream/StreamRecords.h"
#include "core/thread/ThreadTypes.h"

namespace qz::core::filesys {

namespace {

constexpr int kMaxRequests = 256;

// Upper bits of every request id; grows by 256 per request and never gives 0.
std::atomic<uint32_t> requestidcounter{0};

int NextRequestIdBase() {
    uint32_t value = requestidcounter.load();
    uint32_t next;
    do {
        next = value + 256;
        if (next == 0) {
            next = 256;
        }
    } while (!requestidcounter.compare_exchange_weak(value, next));
    return static_cast<int>(next);
}

}  // namespace

// ---- Records ---------------------------------------------------------------

RequestStruct* StreamStruct::AllocateRequest() {
    RequestStruct* request = mpFreeRequests;
    if (request == nullptr) {
        return nullptr;
    }
    mpFreeRequests = request->mpNext;
    const int slot = static_cast<int>(request - mpRequests);
    *request = RequestStruct();
    request->mId = NextRequestIdBase() | slot;
    return request;
}

void StreamStruct::FreeRequest(RequestStruct* request) {
    if (request->mState != Stream::kRequestFree) {
        if (request == mpCurrent) {
            mpCurrent = request->mpPrevious;
        }
        if (request->mpPrevious != nullptr) {
            request->mpPrevious->mpNext = request->mpNext;
        } else if (mpQueueHead == request) {
            mpQueueHead = request->mpNext;
        }
        if (request->mpNext != nullptr) {
            request->mpNext->mpPrevious = request->mpPrevious;
        } else if (mpLast == request) {
            mpLast = request->mpPrevious;
        }
    }
    request->mState = Stream::kRequestFree;
    request->mpPrevious = nullptr;
    request->mpNext = mpFreeRequests;
    mpFreeRequests = request;
}

RequestStruct* StreamStruct::FindRequest(int id) {
    const int slot = id & 0xFF;
    if (id == 0 || slot >= mRequestCount) {
        return nullptr;
    }
    RequestStruct* request = &mpRequests[slot];
    return request->mId == id && request->mState != Stream::kRequestFree ? request : nullptr;
}

TapStruct* StreamStruct::FindTap(int tapNum) {
    for (TapStruct* tap = mpTapHead; tap != nullptr; tap = tap->mpLink) {
        if (tap->mTapNum == tapNum) {
            return tap;
        }
    }
    return nullptr;
}

ChunkStruct* StreamStruct::NextReadyChunk(ChunkStruct* from, int tapNum) {
    for (ChunkStruct* chunk = from; chunk != nullptr; chunk = chunk->mpLink) {
        if (chunk->mInfo.mState == 0 && chunk->mInfo.mTapNum == tapNum) {
            return chunk;
        }
    }
    return nullptr;
}

void StreamStruct::RaiseBuffered(int32_t bytes) {
    const int32_t before = mBuffered;
    mBuffered += bytes;
    if (before < mGreedyLevel && mBuffered >= mGreedyLevel) {
        mGreedy = 0;
    }
}

void StreamStruct::LowerBuffered(int32_t bytes) {
    const int32_t before = mBuffered;
    mBuffered -= bytes;
    if (before >= mGreedyLevel && mBuffered < mGreedyLevel) {
        mGreedy = 1;
        if (mState == Stream::kStateRunning) {
            mOp.SetPriority(kGreedyPriority);
        }
    }
}

void StreamStruct::CancelLocked(RequestStruct* request) {
    if (request->mState == Stream::kRequestQueued) {
        FreeRequest(request);
        return;
    }
    request->mState = Stream::kRequestCancelled;
    for (ChunkStruct* chunk = mpChunkHead; chunk != nullptr; chunk = chunk->mpLink) {
        if (chunk->mInfo.mRequestId != request->mId || chunk->mInfo.mState != 0) {
            continue;
        }
        chunk->mInfo.mState = 2;
        TapStruct* tap = FindTap(chunk->mInfo.mTapNum);
        if (tap != nullptr) {
            tap->mReadyBytes -= static_cast<int32_t>(chunk->mInfo.mSize);
        }
        request->mDelivered -= static_cast<int32_t>(chunk->mInfo.mSize);
        LowerBuffered(static_cast<int32_t>(chunk->mInfo.mSize));
    }
    for (TapStruct* tap = mpTapHead; tap != nullptr; tap = tap->mpLink) {
        if (tap->mpNextChunk != nullptr && tap->mpNextChunk->mInfo.mState != 0) {
            tap->mpNextChunk = NextReadyChunk(mpChunkHead, tap->mTapNum);
        }
    }
}

// ---- Creation, taps, filters ------------------------------------------------

Stream* Stream::Create(int requestCount, void* buffer, unsigned int bufferSize, int readSize,
                       ParserFunction parser, void* parserData, unsigned int flags) {
    if (requestCount < 1 || requestCount > kMaxRequests || buffer == nullptr ||
        bufferSize > 0x7FFFFFFFu || readSize < 0) {
        return nullptr;
    }
    // The ring keeps to whole 16-byte units of the caller's buffer.
    auto* raw = static_cast<uint8_t*>(buffer);
    const auto address = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t startPad = ((address + 15) & ~uintptr_t{15}) - address;
    if (bufferSize < startPad + 64) {
        return nullptr;
    }
    const uintptr_t usable = (bufferSize - startPad) & ~uintptr_t{15};
    if (readSize == 0) {
        readSize = static_cast<int>((bufferSize / 6 + 2047) & ~2047u);
    }
    // Whole 16-byte reads keep every later read of a file on a 4-aligned
    // file position and a 16-aligned ring position.
    readSize &= ~15;
    if (readSize < 16 || static_cast<uintptr_t>(readSize) + 32 > usable) {
        return nullptr;
    }

    auto* stream = New<StreamStruct>();
    if (stream == nullptr) {
        return nullptr;
    }
    auto* requests = static_cast<RequestStruct*>(
        Allocate(sizeof(RequestStruct) * static_cast<size_t>(requestCount), nullptr,
                 alignof(RequestStruct) < 4 ? 4 : alignof(RequestStruct)));
    auto* tap = New<Stream>();
    auto* filter = New<FilterStruct>();
    if (requests == nullptr || tap == nullptr || filter == nullptr) {
        Free(requests, sizeof(RequestStruct) * static_cast<size_t>(requestCount));
        Delete(tap);
        Delete(filter);
        Delete(stream);
        return nullptr;
    }
    stream->mpRequests = requests;
    stream->mRequestCount = requestCount;
    for (int index = requestCount - 1; index >= 0; --index) {
        RequestStruct* request = new (&requests[index]) RequestStruct();
        request->mpNext = stream->mpFreeRequests;
        stream->mpFreeRequests = request;
    }
    stream->mpBufferStart = raw + startPad;
    stream->mpBufferEnd = stream->mpBufferStart + usable;
    stream->mpWrapStart = stream->mpBufferStart;
    stream->mpTail = stream->mpBufferStart;
    stream->mpParse = stream->mpBufferStart;
    stream->mpFill = stream->mpBufferStart;
    stream->mReadSize = readSize;
    stream->mpDefaultParser = parser != nullptr ? parser : &stream_default_parser;
    stream->mpDefaultParserData = parserData;
    stream->mDefaultFlags = flags;

    tap->mpStream = stream;
    tap->mTapNum = 1;
    stream->mpTapHead = tap;
    stream->mpTapTail = tap;
    stream->mTapCount = 1;
    filter->mTapNum = 1;
    stream->mpFilterHead = filter;
    stream->mpFilterTail = filter;
    stream->mFilterCount = 1;
    return tap;
}

Stream* Stream::CreateTap() {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    auto* tap = New<Stream>();
    if (tap == nullptr) {
        return nullptr;
    }
    tap->mpStream = stream;
    tap->mTapNum = ++stream->mTapCount;
    stream->mpTapTail->mpLink = tap;
    stream->mpTapTail = tap;
    return tap;
}

void Stream::SetFilter(int tap, FilterFunction filter, void* filterData) {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    // A chunk for a tap that does not exist could never be taken.
    if (stream->FindTap(tap) == nullptr) {
        return;
    }
    FilterStruct* record = nullptr;
    if (stream->mFilterSet == 0) {
        record = stream->mpFilterHead;
        stream->mFilterSet = 1;
    } else {
        record = New<FilterStruct>();
        if (record == nullptr) {
            return;
        }
        stream->mpFilterTail->mpLink = record;
        stream->mpFilterTail = record;
        ++stream->mFilterCount;
    }
    record->mpFunction = filter;
    record->mpData = filterData;
    record->mTapNum = tap;
}

// ---- Queuing ------------------------------------------------------------------

int Stream::QueueFile(const char* name, uint64_t start, ParserFunction parser, void* parserData,
                      unsigned int flags) {
    return QueueFile(name, nullptr, start, parser, parserData, flags);
}

int Stream::QueueFile(Handle* handle, uint64_t start, ParserFunction parser, void* parserData,
                      unsigned int flags) {
    return QueueFile(nullptr, handle, start, parser, parserData, flags);
}

namespace {

// Appends a started-to-be request to the queue and starts an idle stream.
int Enqueue(StreamStruct* stream, RequestStruct* request, int idlePriority) {
    request->mState = Stream::kRequestQueued;
    request->mpPrevious = stream->mpLast;
    request->mpNext = nullptr;
    if (stream->mpLast != nullptr) {
        stream->mpLast->mpNext = request;
    } else {
        stream->mpQueueHead = request;
    }
    stream->mpLast = request;
    const int id = request->mId;
    if (stream->mState == Stream::kStateIdle) {
        stream->mState = Stream::kStateRunning;
        stream->StartNextRequest(idlePriority);
    }
    return id;
}

RequestStruct* TakeRequest(StreamStruct* stream) {
    RequestStruct* request = stream->AllocateRequest();
    if (request == nullptr && stream->mState == Stream::kStateIdle) {
        // Finished requests are otherwise only freed as reading goes on.
        stream->ReclaimLocked();
        request = stream->AllocateRequest();
    }
    return request;
}

}  // namespace

int Stream::QueueFile(const char* name, Handle* handle, uint64_t start, ParserFunction parser,
                      void* parserData, unsigned int flags) {
    StreamStruct* stream = mpStream;
    // A cut name would open another file.
    if (name != nullptr && std::strlen(name) > 255) {
        return 0;
    }
    if (handle == nullptr && (name == nullptr || name[0] == '\0')) {
        return 0;
    }
    StreamLock lock(stream->mMutex);
    RequestStruct* request = TakeRequest(stream);
    if (request == nullptr) {
        return 0;
    }
    request->mKind = RequestStruct::kKindFile;
    if (name != nullptr) {
        std::strcpy(request->mFileName, name);
    }
    request->mpHandle = handle;
    request->mStart = start;
    request->mpParser = parser != nullptr ? parser : stream->mpDefaultParser;
    request->mpParserData = parser != nullptr ? parserData : stream->mpDefaultParserData;
    request->mDelivered = 0;
    request->mFlags = flags != 0 ? flags : stream->mDefaultFlags;
    return Enqueue(stream, request, stream->ReadPriority());
}

int Stream::QueueMem(const void* block, unsigned int size, ParserFunction parser,
                     void* parserData) {
    StreamStruct* stream = mpStream;
    if (block == nullptr && size != 0) {
        return 0;
    }
    StreamLock lock(stream->mMutex);
    RequestStruct* request = TakeRequest(stream);
    if (request == nullptr) {
        return 0;
    }
    request->mKind = RequestStruct::kKindMemory;
    request->mpMemory = static_cast<const uint8_t*>(block);
    request->mStart = size;
    request->mpParser = parser != nullptr ? parser : stream->mpDefaultParser;
    request->mpParserData = parser != nullptr ? parserData : stream->mpDefaultParserData;
    request->mDelivered = 0;
    request->mFlags = stream->mDefaultFlags;
    return Enqueue(stream, request, 0);
}

// ---- Chunks ---------------------------------------------------------------------

Stream::ChunkInfo* Stream::GetChunk() {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    ChunkStruct* chunk = mpNextChunk;
    if (chunk == nullptr) {
        return nullptr;
    }
    chunk->mInfo.mState = 1;
    mReadyBytes -= static_cast<int32_t>(chunk->mInfo.mSize);
    if (RequestStruct* request = stream->FindRequest(chunk->mInfo.mRequestId)) {
        request->mDelivered -= static_cast<int32_t>(chunk->mInfo.mSize);
    }
    mpNextChunk = stream->NextReadyChunk(chunk->mpLink, mTapNum);
    return &chunk->mInfo;
}

void Stream::ReleaseChunk(ChunkInfo* info) {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    // Only a chunk of this stream that is taken can be released; a second
    // release would count its bytes twice.
    ChunkStruct* chunk = stream->mpChunkHead;
    while (chunk != nullptr && &chunk->mInfo != info) {
        chunk = chunk->mpLink;
    }
    if (chunk == nullptr || chunk->mInfo.mState != 1) {
        return;
    }
    chunk->mInfo.mState = 2;
    stream->LowerBuffered(static_cast<int32_t>(chunk->mInfo.mSize));
    if (stream->mState == kStateStalled) {
        stream->mState = kStateRunning;
        stream->RestartStream(stream->ReadPriority());
    }
}

// ---- Queries --------------------------------------------------------------------

int Stream::Gettable() {
    StreamLock lock(mpStream->mMutex);
    return mReadyBytes;
}

int Stream::Gettable(int requestId) const {
    StreamLock lock(mpStream->mMutex);
    const RequestStruct* request = mpStream->FindRequest(requestId);
    return request != nullptr ? request->mDelivered : 0;
}

int Stream::GetRequestState(int requestId) const {
    StreamLock lock(mpStream->mMutex);
    const RequestStruct* request = mpStream->FindRequest(requestId);
    return request != nullptr ? request->mState : 0;
}

int Stream::GetState() {
    StreamLock lock(mpStream->mMutex);
    return mpStream->mState;
}

bool Stream::IsEndOfStream() {
    StreamLock lock(mpStream->mMutex);
    return mpStream->mState == kStateIdle && mReadyBytes == 0;
}

int Stream::TapRequestId() {
    StreamLock lock(mpStream->mMutex);
    return mpNextChunk != nullptr ? mpNextChunk->mInfo.mRequestId : 0;
}

uint64_t Stream::GetFileSize() {
    StreamLock lock(mpStream->mMutex);
    return mpStream->mSourceSize;
}

// ---- Greedy reading, cancelling, teardown -----------------------------------------

void Stream::SetGreedyLevel(int level) {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    const bool wasBelow = stream->mBuffered < stream->mGreedyLevel;
    stream->mGreedyLevel = level;
    const bool isBelow = stream->mBuffered < level;
    if (wasBelow == isBelow) {
        return;
    }
    stream->mGreedy = isBelow ? 1 : 0;
    if (isBelow && stream->mState == kStateRunning) {
        stream->mOp.SetPriority(stream->mGreedyPriority);
    }
}

void Stream::CancelRequest(int requestId) {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    RequestStruct* request = stream->FindRequest(requestId);
    if (request == nullptr || request->mState == kRequestCancelled) {
        return;
    }
    stream->CancelLocked(request);
    // A stalled stream has no operation whose completion would notice the
    // cancel; left alone it would wait for a release that may never come:
    // the cancelled request's dropped chunks may have been all it held.
    if (stream->mState == kStateStalled) {
        stream->mState = kStateRunning;
        if (request == stream->mpCurrent) {
            stream->StartNextRequest(stream->mGreedyPriority);
        } else {
            stream->RestartStream(stream->ReadPriority());
        }
    }
}

void Stream::Kill() {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    while (stream->mpLast != nullptr && (stream->mpLast->mState == kRequestQueued ||
                                         stream->mpLast->mState == kRequestReading)) {
        stream->CancelLocked(stream->mpLast);
    }
    while (stream->mpQueueHead != nullptr && stream->mpQueueHead != stream->mpCurrent) {
        stream->FreeRequest(stream->mpQueueHead);
    }
    if (stream->mpCurrent != nullptr) {
        stream->mpCurrent->mState = kRequestCancelled;
    }
    for (TapStruct* tap = stream->mpTapHead; tap != nullptr; tap = tap->mpLink) {
        tap->mReadyBytes = 0;
        tap->mpNextChunk = nullptr;
    }
    // Ready chunks are dropped. A chunk a consumer has taken stays its own
    // until it is released: its bytes may still be in use.
    int32_t dropped = 0;
    for (ChunkStruct* chunk = stream->mpChunkHead; chunk != nullptr; chunk = chunk->mpLink) {
        if (chunk->mInfo.mState == 0) {
            chunk->mInfo.mState = 2;
            dropped += static_cast<int32_t>(chunk->mInfo.mSize);
        }
    }
    stream->LowerBuffered(dropped);
    if (stream->mState == kStateStalled) {
        stream->mState = kStateIdle;
    }
}

void Stream::CloseFileHandle() {
    StreamStruct* stream = mpStream;
    StreamLock lock(stream->mMutex);
    // While the stream runs its one operation is in use and may be reading
    // the file.
    if (stream->mState == kStateRunning) {
        return;
    }
    if (stream->mpFile != nullptr && (stream->mFlags & StreamStruct::kFlagFileNotOwned) == 0) {
        stream->mOp.Close(stream->mpFile, nullptr, nullptr, 0);
        stream->mOp.GetStatus(AsyncOp::kWaitForever);
    }
    stream->mpFile = nullptr;
    stream->mFlags &= ~StreamStruct::kFlagFileNotOwned;
    stream->mFileName[0] = '\0';
}

void Stream::Destroy() {
    StreamStruct* stream = mpStream;
    Kill();
    for (;;) {
        {
            StreamLock lock(stream->mMutex);
            if (stream->mState != kStateRunning) {
                break;
            }
        }
        if (Manager* manager = Manager::GetInstance()) {
            manager->Idle();
        }
        JX::Thread::ThreadSleep(1);
    }
    stream->mTag = 0;
    if (stream->mpFile != nullptr && (stream->mFlags & StreamStruct::kFlagFileNotOwned) == 0) {
        stream->mOp.Close(stream->mpFile, nullptr, nullptr, 0);
        while (stream->mOp.GetStatus(0) == AsyncOp::kStatusBusy) {
            JX::Thread::ThreadSleep(1);
        }
        stream->mpFile = nullptr;
    }
    while (stream->mpChunkHead != nullptr) {
        ChunkStruct* chunk = stream->mpChunkHead;
        stream->mpChunkHead = chunk->mpLink;
        Delete(chunk);
    }
    while (stream->mpFilterHead != nullptr) {
        FilterStruct* filter = stream->mpFilterHead;
        stream->mpFilterHead = filter->mpLink;
        Delete(filter);
    }
    TapStruct* tap = stream->mpTapHead;
    while (tap != nullptr) {
        TapStruct* next = tap->mpLink;
        // Every tap was made as a Stream; this one is freed too.
        Delete(static_cast<Stream*>(tap));
        tap = next;
    }
    for (int index = 0; index < stream->mRequestCount; ++index) {
        stream->mpRequests[index].~RequestStruct();
    }
    Free(stream->mpRequests, sizeof(RequestStruct) * static_cast<size_t>(stream->mRequestCount));
    Delete(stream);
}

}  // namespace qz::core::filesys
