#pragma once

// The streaming reader's own records: requests, chunks, filters and the
// stream itself with its reading engine. Only the stream's sources use them.

#include <cstdint>

#include "core/files/filesys/AsyncOp.h"
#include "core/files/stream/Stream.h"
#include "core/thread/Mutex.h"

namespace qz::core::filesys {

struct RequestStruct {
    enum Kind : int32_t { kKindFile = 0, kKindMemory = 1 };

    int32_t mId = 0;  // low 8 bits: the slot
    int32_t mState = Stream::kRequestFree;
    RequestStruct* mpPrevious = nullptr;
    RequestStruct* mpNext = nullptr;  // also links the free list
    int32_t mKind = kKindFile;
    char mFileName[256] = {};
    Handle* mpHandle = nullptr;         // the caller's open file, null when opened by name
    const uint8_t* mpMemory = nullptr;  // next byte to copy
    uint64_t mStart = 0;                // file offset, or block size for memory
    uint8_t* mpRingStart = nullptr;
    uint8_t mEndReached = 0;
    Stream::ParserFunction mpParser = nullptr;
    void* mpParserData = nullptr;
    int32_t mDelivered = 0;  // bytes parsed into chunks and not yet taken
    uint32_t mFlags = 0;
};

struct ChunkStruct {
    ChunkStruct* mpLink = nullptr;
    Stream::ChunkInfo mInfo;
};

struct FilterStruct {
    FilterStruct* mpLink = nullptr;
    Stream::FilterFunction mpFunction = nullptr;  // null accepts everything
    void* mpData = nullptr;
    int32_t mTapNum = 1;
};

// Holds the stream mutex for a scope.
class StreamLock {
public:
    explicit StreamLock(JX::Thread::Mutex& mutex) : mMutex(mutex) { mMutex.Lock(); }
    ~StreamLock() { mMutex.Unlock(); }
    StreamLock(const StreamLock&) = delete;
    StreamLock& operator=(const StreamLock&) = delete;

private:
    JX::Thread::Mutex& mMutex;
};

struct StreamStruct {
    static constexpr uint32_t kTag =
        (uint32_t{'S'} << 24) | (uint32_t{'T'} << 16) | (uint32_t{'R'} << 8) | uint32_t{'M'};
    // Flag bit: the open file was supplied by a caller and is not ours to close.
    static constexpr uint32_t kFlagFileNotOwned = 1;
    static constexpr int32_t kGreedyPriority = 1000;
    static constexpr int32_t kNormalPriority = -1000;
    // Follow-up reads of a request that needs more data.
    static constexpr int32_t kContinuePriority = 999;

    uint32_t mTag = kTag;
    uint32_t mFlags = 0;
    JX::Thread::Mutex mMutex;
    RequestStruct* mpRequests = nullptr;
    int32_t mRequestCount = 0;
    FilterStruct* mpFilterHead = nullptr;
    FilterStruct* mpFilterTail = nullptr;
    int32_t mFilterCount = 0;
    TapStruct* mpTapHead = nullptr;
    TapStruct* mpTapTail = nullptr;
    int32_t mTapCount = 0;
    ChunkStruct* mpChunkHead = nullptr;
    ChunkStruct* mpChunkTail = nullptr;
    int32_t mChunkCount = 0;
    uint8_t* mpBufferStart = nullptr;
    uint8_t* mpWrapStart = nullptr;
    uint8_t* mpBufferEnd = nullptr;
    int32_t mState = Stream::kStateIdle;
    int32_t mNormalPriority = kNormalPriority;
    int32_t mGreedyPriority = kGreedyPriority;
    int32_t mGreedyLevel = 0;
    uint8_t mGreedy = 0;
    int32_t mBuffered = 0;       // bytes in chunks not yet released
    uint8_t* mpTail = nullptr;   // oldest byte still held by a chunk
    uint8_t* mpParse = nullptr;  // next byte to parse
    uint8_t* mpFill = nullptr;   // next byte to read into
    RequestStruct* mpQueueHead = nullptr;
    RequestStruct* mpCurrent = nullptr;
    RequestStruct* mpLast = nullptr;
    RequestStruct* mpFreeRequests = nullptr;
    Stream::ParserFunction mpDefaultParser = nullptr;
    void* mpDefaultParserData = nullptr;
    char mFileName[256] = {};
    Handle* mpFile = nullptr;
    uint64_t mFilePosition = 0;
    AsyncOp mOp;
    uint64_t mLastTransfer = 0;
    // The size of the file read in flight: a read that brings less has met
    // the file's end.
    uint64_t mLastAsked = 0;
    int32_t mReadSize = 0;
    uint64_t mSourceSize = 0;
    uint32_t mDefaultFlags = 0;
    // Whether SetFilter has taken over the default filter yet.
    uint8_t mFilterSet = 0;

    // Requests (all under the mutex).
    RequestStruct* AllocateRequest();
    void FreeRequest(RequestStruct* request);
    RequestStruct* FindRequest(int id);
    // A queued request is freed; a started one is cancelled and its ready
    // chunks dropped.
    void CancelLocked(RequestStruct* request);
    // Frees released chunks at the head of the chunk list and the finished
    // requests whose data has left the ring.
    void ReclaimLocked();

    // Chunks and taps.
    TapStruct* FindTap(int tapNum);
    ChunkStruct* NextReadyChunk(ChunkStruct* from, int tapNum);
    void RaiseBuffered(int32_t bytes);
    void LowerBuffered(int32_t bytes);
    // The priority of the stream's reads: greedy while it buffers less than
    // its greedy level, normal otherwise.
    int32_t ReadPriority() const { return mGreedy != 0 ? mGreedyPriority : mNormalPriority; }

    // The reading engine; callbacks run on the device threads.
    void StartNextRequest(int priority);
    void RestartStream(int priority);
    void ReadCompleted(uint64_t transferred);
    int ParseChunks();
    static void FileReadCallback(AsyncOp* op);
    static void OpenCallback(AsyncOp* op);
    static void CloseCallback(AsyncOp* op);

private:
    bool InLiveRegion(int64_t offset) const;
    void TakeCallerHandle(RequestStruct* request);
};

}  // namespace qz::core::filesys
