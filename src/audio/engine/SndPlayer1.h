#pragma once

// SndPlayer1 ("SnP1"): the engine's general sample source. It keeps a ring
// of play requests and plays them back to back: samples in memory, streamed
// from disc through a stream pool, or with the first chunk in memory and the
// rest streamed; with sample-accurate start times on the mix clock, seeks
// through seek tables, endless loops with two loop passes queued ahead, and
// a 16-sample fade when stopped.

#include <cstddef>

#include "audio/engine/Decoder.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/StreamPool.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"
#include "core/files/stream/Stream.h"

namespace qz::audio::core {

class Decoder;

class SndPlayer1 final : public PlugIn {
public:
    using Stream = qz::core::filesys::Stream;

    static constexpr u32 kFeedSlots = 20;
    static constexpr u32 kDecoderSlots = 20;
    static constexpr u32 kMaxRequestId = 4194304;
    static constexpr u8 kDeclickSamples = kDeClickSamples;
    static constexpr u32 kMaxNameBytes = 255;

    enum Event : u32 {
        kEventPlay = 0,
        kEventStop = 1,
        kEventRequestDone = 2,
        kEventBufferStatus = 3,
        kEventModifyStartTime = 4,
        kEventPlayFromPosition = 5,
    };

    enum RequestState : u8 {
        kRequestFree = 0,
        kRequestQueued = 1,
        kRequestStarted = 2,
        kRequestFullyFed = 3,
        kRequestFinished = 4,
    };

    struct FileInfo {
        u8 mChannels = 0;
        u32 mSampleRate = 0;
        u32 mSampleCount = 0;
        u32 mCodec = 0;
    };

    // How much of a sample a loaded buffer must hold.
    enum class SampleExtent {
        kWholeSample,  // a sample played from memory: header and every chunk
        kHeaderFile,   // a ".snr": the header, and the first chunk of play type 2
    };

    struct Request {
        double mStartTime = 0.0;
        Decoder* mpDecoder = nullptr;
        float mId = 0.0f;
        float mSampleRate = 0.0f;
        s32 mSampleCount = 0;
        s32 mLoopStart = -1;
        s32 mSkip = 0;
        s32 mChunkStart = 0;
        u32 mDecoderSize = 0;
        u8 mState = kRequestFree;
        u8 mChannels = 0;
    };

    struct StreamState {
        double mFileOffset = 0.0;
        const u8* mpHeader = nullptr;
        const u8* mpData = nullptr;
        u32 mLoopOffset = 0;
        u32 mMemorySamples = 0;
        u32 mSamplesSubmitted = 0;
        u32 mBytesInFeedSlots = 0;
        char* mpNameCopy = nullptr;
        StreamPool* mpPool = nullptr;
        StreamPool::StreamDesc* mpStreamDesc = nullptr;
        Stream* mpStream = nullptr;
        int mStreamRequestId = 0;
        const u8* mpMemoryCursor = nullptr;
        const u8* mpLoopChunk = nullptr;
        const u8* mpSeekData = nullptr;
        s32 mPrerollUsed = 0;
        s32 mPrerollLeft = 0;  // samples still to decode and drop after a seek
        s32 mSeekFileOffset = 0;
        u8 mSeekDataFormat = 0;
        u8 mCodec = 0;
        u8 mPlayType = 0;
        u8 mExpel = 0;
        u8 mVersion = 0;
        u8 mResetPoint = 1;
    };

    enum FeedState : u8 {
        kFeedFree = 0,
        kFeedFed = 1,
        kFeedConsumed = 2,
    };

    struct FeedSlot {
        Stream::ChunkInfo* mpChunk = nullptr;
        Stream* mpStream = nullptr;
        u32 mConsumed = 0;
        u8 mDecoderSlot = 0;
        u8 mState = kFeedFree;
        u8 mRequestSlot = 0;
    };

    // Written on the game thread inside the event call, then the stream
    // states.
    struct External {
        float mLastIssuedId = 0.0f;
        u32 mPendingPlays = 0;
    };

    explicit SndPlayer1(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void ReleaseEvent() override;
    void EventEvent(unsigned event, Param* params) override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    // Reads channels, rate, sample count and codec number of a header (with
    // or without its 'H' prefix). The sized form fails on a short buffer.
    static void GetFileInfo(const void* header, FileInfo* info);
    static bool GetFileInfo(const void* header, size_t bytes, FileInfo* info);
    // Whether a loaded buffer holds what playing it reads: the header and
    // every chunk the player walks, each inside `bytes`, with chunk
    // boundaries at the loop start and the sample count.
    static bool CheckMemorySample(const void* data, size_t bytes,
                                  SampleExtent extent = SampleExtent::kWholeSample);

    static Stream::ParseReturnValue Format0ChunkParser(void* data, unsigned int available, int,
                                                       void*, Stream::FilterFunction, void*,
                                                       unsigned int* chunkSize);
    static Stream::ParseReturnValue Format1ChunkParser(void* data, unsigned int available, int,
                                                       void*, Stream::FilterFunction, void*,
                                                       unsigned int* chunkSize);
    static void StreamLostCallback(void* player);
    static Stream::ParserFunction ParserFor(u8 version);
    static void QzacTimerClient(void* context, float seconds);

    Request* Requests() const { return mpRequests; }
    StreamState* StreamStates() const { return mpStreamStates; }
    const FeedSlot* FeedSlots() const { return mFeedSlots; }

    Param mAttributeValues[3];
    TimerHandle mTimer;
    u8 mTimerRegistered = 0;
    u8 mRequestSlots = 1;
    u8 mTail = 0;
    u8 mCurrent = 0;
    u8 mHead = 0;
    FeedSlot mFeedSlots[kFeedSlots];
    u8 mSubmitCursor = 0;
    u8 mDecodeCursor = 0;
    float mOutputRate = 0.0f;
    float mCurrentId = 0.0f;
    float mCurrentRate = 0.0f;
    s32 mCurrentSampleCount = 0;
    s32 mSamplesPlayed = 0;
    float mLastHandledId = 0.0f;
    float mLastAcceptedId = 0.0f;
    int mSamplesRequested = 0;
    Decoder* mpDecoderInUse = nullptr;
    u8 mDeclickLeft = 0;
    u8 mHasLastSamples = 0;
    u8 mConfiguredChannels = 0;
    float* mpLastSamples = nullptr;
    Request* mpRequests = nullptr;
    External* mpExternal = nullptr;
    StreamState* mpStreamStates = nullptr;

    struct NextChunk {
        const u8* mpData = nullptr;
        u32 mSize = 0;
        Stream::ChunkInfo* mpChunk = nullptr;
    };

private:
    struct PlayCommand;
    struct StopCommand;
    struct ModifyStartTimeCommand;
    enum class ChunkResult { kReady, kWait, kBroken };
    // Where the next chunk comes from: the stream when the request has one,
    // or the memory cursor (the first chunk of play type 2).
    enum class ChunkSource { kAny, kMemory };
    static u32 PlayHandler(const Command* command);
    static u32 StopHandler(const Command* command);
    static u32 ModifyStartTimeHandler(const Command* command);
    void PostPlay(const Param* params, bool fromPosition);

    void ReadHeader(u32 slot, const void* header);
    void RunTimer();
    void FeedCleanup();
    void RequestCleanup();
    void UpdateAttributes();
    bool StartRequest(u32 slot);
    ChunkResult GetNextChunk(u32 slot, NextChunk* chunk, ChunkSource source);
    // Whether a seek's file offset into a memory sample falls on the chunk
    // the seek table says, walking only chunks the sample holds.
    bool MemorySeekLandsOnChunk(u32 slot) const;
    bool StreamNextChunk(u32 slot, FeedType type, bool seek);
    bool SubmitChunk(const NextChunk& chunk, u32 slot, FeedType type, bool seek);
    bool SubmitMemoryChunk(u32 slot, FeedType type, bool seek);
    bool HandleLoopStart(u32 slot);
    // True when the request has fed its last chunk.
    bool HandleSampleEnd(u32 slot, bool* failed);
    void EndRequestEarly(u32 slot);
    void QueueLoopSection(u32 slot);
    void RemoveRequest(u32 slot);
    void RemoveAllRequests();
    void AdvanceCurrentRequest();
    BufferStatus Declick(Mixer* mixer);
    u32 NextSlot(u32 slot) const { return (slot + 1u) % mRequestSlots; }
    void AnswerRequestDone(Param* params) const;
    void AnswerBufferStatus(Param* params) const;
};

}  // namespace qz::audio::core
