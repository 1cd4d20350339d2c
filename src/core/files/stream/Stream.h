#pragma once

// The streaming reader: reads a queue of files (or memory blocks) without
// pause into a ring buffer the caller supplies, cuts the bytes into chunks
// with a parser, and hands the chunks to consumers ("taps") in order. The
// reads are chained by the completion callbacks of the stream's one file
// operation, so a stream needs no thread of its own.
//
// Every public operation is called on a tap handle; Create returns tap 1.

#include <cstdint>

namespace qz::core::filesys {

struct Handle;
struct StreamStruct;
struct ChunkStruct;

// A consumer of the stream's chunks. Every tap handle is a Stream.
struct TapStruct {
    TapStruct* mpLink = nullptr;
    StreamStruct* mpStream = nullptr;
    int32_t mTapNum = 0;
    int32_t mReadyBytes = 0;             // total size of this tap's ready chunks
    ChunkStruct* mpNextChunk = nullptr;  // the oldest ready chunk of this tap
};

class Stream : public TapStruct {
public:
    enum ParseReturnValue : int {
        kParseNoChunk = 0,    // no complete chunk yet
        kParseChunk = 1,      // a chunk of the output size
        kParseLastChunk = 2,  // a chunk of the output size, and the request ends after it
    };

    enum State : int32_t { kStateIdle = 0, kStateRunning = 1, kStateStalled = 2 };

    enum RequestState : int32_t {
        kRequestFree = 0,
        kRequestQueued = 1,
        kRequestReading = 2,
        kRequestReadComplete = 3,
        kRequestCancelled = 4,
    };

    // Request flag: an unparsed rest at the end of the source is dropped
    // instead of being delivered as a last chunk.
    static constexpr uint32_t kFlagDropTail = 2;

    // Tells the parser whether the bytes at the first argument belong to the
    // filter's tap; the second argument is the filter's data.
    using FilterFunction = bool (*)(void*, void*);
    // (data, available bytes, request id, parser data, filter function,
    // filter data, chunk size out).
    using ParserFunction = ParseReturnValue (*)(void*, unsigned int, int, void*, FilterFunction,
                                                void*, unsigned int*);

    // The consumer's view of a chunk.
    struct ChunkInfo {
        int32_t mRequestId = 0;
        uint32_t mSize = 0;
        uint8_t* mpData = nullptr;  // into the ring
        int32_t mState = 0;         // 0 ready, 1 taken, 2 released or dropped
        int32_t mTapNum = 0;
    };

    // At most 256 requests. A read size of 0 takes a sixth of the ring in
    // 2,048-byte units; a null parser is the default one. Null when the
    // arguments cannot make a working stream or memory runs out.
    static Stream* Create(int requestCount, void* buffer, unsigned int bufferSize, int readSize,
                          ParserFunction parser, void* parserData, unsigned int flags);

    Stream* CreateTap();
    int TapNum() const { return mTapNum; }
    // The first call takes over the default filter (tap 1, accepting all);
    // later calls append. Filters are tried in list order.
    void SetFilter(int tap, FilterFunction filter, void* filterData);

    // Each returns the request id, or 0 when no request is free or the
    // source is unusable. Null parser or 0 flags take the stream's defaults.
    int QueueFile(const char* name, uint64_t start, ParserFunction parser, void* parserData,
                  unsigned int flags);
    int QueueFile(Handle* handle, uint64_t start, ParserFunction parser, void* parserData,
                  unsigned int flags);
    int QueueFile(const char* name, Handle* handle, uint64_t start, ParserFunction parser,
                  void* parserData, unsigned int flags);
    int QueueMem(const void* block, unsigned int size, ParserFunction parser, void* parserData);

    // The tap's next ready chunk, now taken; null when it has none.
    ChunkInfo* GetChunk();
    void ReleaseChunk(ChunkInfo* chunk);

    int Gettable();
    int Gettable(int requestId) const;
    int GetRequestState(int requestId) const;
    int GetState();
    bool IsEndOfStream();
    int TapRequestId();
    uint64_t GetFileSize();

    void SetGreedyLevel(int level);
    void CancelRequest(int requestId);
    void Kill();
    void CloseFileHandle();
    void Destroy();
};

// Chunks of 2,048 bytes while at least that many are available.
Stream::ParseReturnValue stream_default_parser(void* data, unsigned int available, int requestId,
                                               void* parserData, Stream::FilterFunction filter,
                                               void* filterData, unsigned int* chunkSize);

}  // namespace qz::core::filesys
