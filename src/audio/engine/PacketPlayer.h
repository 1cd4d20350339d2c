#pragma once

// PacketPlayer ("PPl0"): the source for sound made while the game runs (the
// singer hearing themself, a movie's sound track). The producer hands over
// blocks of samples described by Packets; the player queues them, feeds them
// to a PCM decoder through twenty feed slots and plays them back to back. The
// producer keeps the memory: it asks whether a packet is done, then reuses or
// frees it.

#include "audio/engine/PlugIn.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Decoder;

// Owned by the producer. The player links queued packets through mpNext.
struct Packet {
    u32 mSampleCount = 0;  // samples per channel
    u32 mUser = 0;         // the producer's own word
    const void* mpData = nullptr;
    Packet* mpNext = nullptr;

    void SetData(u32 sampleCount, const void* data, u32 user) {
        mSampleCount = sampleCount;
        mpData = data;
        mUser = user;
    }
};

struct PacketQueue {
    Packet* mpFirst = nullptr;
    Packet* mpLast = nullptr;

    void Enqueue(Packet* packet);
    Packet* Dequeue();
    bool IsEmpty() const { return mpFirst == nullptr; }
    bool Holds(const Packet* packet) const;
    // Forgets every packet; the packets themselves are not touched.
    void Clear() { mpFirst = mpLast = nullptr; }
};

class PacketPlayer final : public PlugIn {
public:
    static constexpr u32 kFeedSlots = 20;
    static constexpr u32 kDecoderSlots = 20;
    static constexpr u8 kDeclickSamples = kDeClickSamples;
    static constexpr u32 kCodecCount = 2;
    // Codec index -> codec: 0 16-bit little-endian PCM, 1 native floats.
    static const u32 sDecoderGuidLut[kCodecCount];

    enum Event : u32 {
        kEventPlay = 0,
        kEventStop = 1,
        kEventSubmit = 2,
        kEventIsPacketDone = 3,
    };

    enum PlayState : u8 {
        kStateIdle = 0,
        kStatePlayRequested = 1,
        kStatePlaying = 2,
        kStateStopped = 4,
    };

    enum FeedState : u8 {
        kFeedFree = 0,
        kFeedFed = 1,
        kFeedConsumed = 2,  // played out, the decoder not yet done with it
    };

    struct FeedSlot {
        Packet* mpPacket = nullptr;
        u32 mConsumed = 0;
        u8 mDecoderSlot = 0;
        u8 mState = kFeedFree;
    };

    // Kept apart from the player, as the game thread reads it.
    struct External {
        u32 mSamplesSubmitted = 0;
        u8 mCodec = 0;
        u8 mLastFeedSlot = 0;
    };

    explicit PacketPlayer(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    static void QzacTimerClient(void* context, float seconds);
    void ReleaseEvent() override;
    void EventEvent(unsigned event, Param* params) override;
    u32 GetPpuTicksEvent() const override { return mTimer.mTicks; }

    // 1.0 once the player no longer holds the packet (also for one it never
    // saw), 0.0 while its submission waits for the audio thread, while it is
    // queued or while it waits in a feed slot.
    float IsPacketDone(const Packet* packet) const;

    Param mAttributeValues[1];
    TimerHandle mTimer;
    u8 mTimerRegistered = 0;
    External* mpExternal = nullptr;
    FeedSlot mFeedSlots[kFeedSlots];
    PacketQueue mQueue;
    Decoder* mpDecoder = nullptr;
    float mSampleRate = 0.0f;
    u32 mDecoderSize = 0;
    u8 mState = kStateIdle;
    u8 mChannelCount = 0;
    u8 mCodec = 0;
    u32 mSamplesPlayed = 0;  // since the first Play, never reset
    float mOutputRate = 0.0f;
    u16 mSamplesRequested = 0;
    u8 mConfiguredChannels = 0;
    u8 mHasLastSamples = 0;
    u8 mDeclickLeft = 0;
    u8 mSubmitCursor = 0;
    u8 mDecodeCursor = 0;
    float* mpLastSamples = nullptr;

private:
    struct PlayCommand;
    struct StopCommand;
    struct SubmitCommand;
    // Marks a submitted packet whose command has not run yet.
    static Packet sPendingSubmission;
    static u32 PlayHandler(const Command* command);
    static u32 StopHandler(const Command* command);
    static u32 SubmitHandler(const Command* command);

    void FeedCleanup();
    void ReleaseDecoder();
    void FreeFeedSlots();
    bool StartPlaying();
    bool SubmitNextPacket(bool reset);
    u32 BytesFor(const Packet& packet) const;
    BufferStatus Declick(Mixer* mixer);
};

}  // namespace qz::audio::core
