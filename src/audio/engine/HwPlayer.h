#pragma once

// HwPlayer: plays memory-resident DSP-ADPCM samples on the DSP's own voices,
// one per channel. The software voice it sits in produces only silence; it is
// the handle through which game code controls the sample (pitch, gain, dry
// level, eight effect sends, pause, priority) and learns its position and
// end. Play requests queue in a ring; the timer sets the next one up on
// hardware voices and Process starts and steers them in the blocks the
// hardware voice layer selects. A hardware voice taken away by a more
// important sound expels the whole software voice.

#include "audio/engine/Command.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

struct AXVoice;

namespace qz::audio::core {

class Mixer;

class HwPlayer final : public PlugIn {
public:
    static constexpr u32 kMaxChannels = 6;
    static constexpr float kMaxRequestId = 4194304.0f;

    enum Attribute : int {
        kPause = 0,
        kPitch = 1,
        kGain = 2,
        kDry = 3,
        kFirstSend = 4,  // 4-11: A left, right, rear left, rear right; B the same
        kCurrentId = 15,
        kPosition = 16,
        kDuration = 17,
        kAttributeCount = 18,
    };
    static constexpr int kSendCount = 8;

    enum Event : unsigned {
        kEventPlay = 0,  // sample pointer, expel (0 or 1), id (output)
        kEventStop = 1,
        kEventRequestDone = 2,  // id, done (output)
    };

    enum RequestState : u8 {
        kRequestFree = 0,
        kRequestQueued = 1,
        kRequestSetUp = 2,
        kRequestPlaying = 3,
        kRequestFinished = 4,
        kRequestDropped = 5,  // the DSP library took a voice away
    };

    struct Request {
        float mId = 0.0f;
        float mSampleRate = 0.0f;
        s32 mSampleCount = 0;
        s32 mLoopStart = -1;
        u8 mState = kRequestFree;
        u8 mChannels = 0;
        u8 mExpel = 0;
        const u8* mpSample = nullptr;  // the header's first byte
    };

    static const float sDolbyPL2BalancesLeft[5];
    static const float sDolbyPL2BalancesCentre[5];
    static const float sDolbyPL2BalancesRight[5];
    static const float sDolbyPL2BalancesRearLeft[5];
    static const float sDolbyPL2BalancesRearRight[5];

    explicit HwPlayer(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static int PreProcess(PlugIn* plugIn, Mixer* mixer, bool first, int outputSamples);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);

    void ReleaseEvent() override;
    void EventEvent(unsigned event, Param* params) override;

    static void QzacTimerClient(void* context, float seconds);
    static void WiiDropVoiceCallback(AXVoice* voice);

    Request* Requests() const { return mpRequests; }
    Request& Current() const { return mpRequests[mCurrent]; }

    Param mAttributeValues[kAttributeCount];
    TimerHandle mTimer;
    u8 mTimerRegistered = 0;
    Request* mpRequests = nullptr;
    u32 mRequestCount = 0;
    u32 mTail = 0;
    u32 mCurrent = 0;
    u8 mConfiguredChannels = 0;
    AXVoice* mpAxVoices[kMaxChannels] = {};
    s32 mHwVoiceIndices[kMaxChannels] = {-1, -1, -1, -1, -1, -1};
    u8 mRunning = 1;
    float mLastIssuedId = 0.0f;
    float mLastHandledId = 0.0f;
    float mLastAcceptedId = 0.0f;
    float mCurrentId = 0.0f;
    float mCurrentRate = 0.0f;
    float mPitchApplied = 0.0f;
    float mGainApplied = 0.0f;
    float mDryApplied = 0.0f;
    float mSendsApplied[kSendCount] = {};
    u32 mSamplesPlayed = 0;
    u32 mSampleCount = 0;

private:
    struct PlayCommand : Command {
        HwPlayer* mpPlayer;
        const void* mpSample;
        u16 mSize;
        u8 mExpel;
        float mId;
    };
    struct StopCommand : Command {
        HwPlayer* mpPlayer;
    };
    static u32 PlayHandler(const Command* command);
    static u32 StopHandler(const Command* command);

    float Attribute(int index) const { return mAttributeValues[index].GetFloat(); }
    void RememberAppliedAttributes();
    bool SetupRequest(Request& request);
    void StartRequest();
    void RemoveRequest(Request& request);
    void HwVoicesCleanup();
    void PushChanges(float outputRate, float sampleRate);
    void AdvanceCurrent();
};

}  // namespace qz::audio::core
