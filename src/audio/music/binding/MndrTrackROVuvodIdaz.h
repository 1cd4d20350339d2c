#pragma once

// A music engine playback track on the audio engine. Each playing piece
// runs on a voice whose chain is a player, a rechannel, a resampler (pitch),
// a time stretcher, the dry send and one send per effect slot. Pieces are
// queued as play requests of the player; the status is read back from the
// player's attributes. The stream variant plays every piece from one file
// through a stream pool, the bank variant from sub-banks in memory.

#include <cstdint>

#include "audio/music/IMndrTrack.h"

namespace qz::audio::core {
class PlugIn;
class Voice;
class StreamPool;
struct PlugInConfig1;
}  // namespace qz::audio::core

namespace Mndr {

// One queued play request, newest first in the track's queue.
struct MNDRQUEUEINFO {
    int32_t length = 0;     // ms
    float id = -1.0f;       // the player's request id; -1.0 for an empty entry
    int32_t remaining = 0;  // ms, worked out by the status check
    int32_t node = -1;      // -1 none
    int32_t spare = -1;
};

class MndrTrackROVuvodIdaz : public IMndrTrack {
public:
    struct SendSlot {
        int32_t bus = -1;  // -1 while free
        int32_t level = -1;
    };
    struct VoiceData {
        qz::audio::core::PlugIn** plugIns = nullptr;
        qz::audio::core::Voice* voice = nullptr;
        SendSlot* sends = nullptr;
    };

    // Positions in a voice's plug-in array.
    enum ChainPosition : int {
        kPlayer = 0,
        kRechannel = 1,
        kResample = 2,
        kTimeStretch = 3,
        kDrySend = 4,
        kFirstEffectSend = 5,
    };

    static constexpr int kUnity = 4096;
    // Pieces start as soon as the player reaches them.
    static constexpr double kStartTimeSeconds = 0.001;

    MndrTrackROVuvodIdaz(int queueLength, int maxVoices, int maxSends);
    ~MndrTrackROVuvodIdaz() override;

    void UpdateStatus() override;
    void Pause(int on) override;
    void CheckStatus() override;
    int GetMndrStatus(MNDRSTATUS* status) override;
    int ReadyForNewRequest() override;
    int TimeBuffered() override;
    int SetVolume(int volume) override;
    int SetDryLevel(int level) override;
    int SetFXSendLevel(int bus, int level) override;
    int GetPitchMult() override;
    int SetPitchMult(int factor) override;
    int GetStretchMult() override;
    int SetStretchMult(int factor) override;
    void SetName(const char* name) override;
    void StreamCache(char* data, int size) override;
    int ModifyHold(int hold) override;

    virtual void SetNumChannels(unsigned char channels);
    virtual int GetMaxFXSends();
    virtual int GetFXSendIndex(int bus, VoiceData* record, bool create);
    virtual VoiceData* GetVoice() = 0;
    virtual void DisconnectFXSubmix(int bus, VoiceData* record);
    virtual int ConnectFXSubmix(int bus, VoiceData* record);
    virtual void SetupPluginsConfig();
    virtual int CreateVoice(VoiceData& record);

    // For tests and diagnostics.
    const MNDRQUEUEINFO* Queue() const { return mpQueue; }
    const VoiceData* Records() const { return mpVoices; }
    int QueueLength() const { return mQueueLength; }

protected:
    // Releases the voices the audio System expelled; the later records move
    // up and the freed record goes to the end.
    void ReleaseExpelledVoices();
    void ResetRecord(VoiceData& record);
    void ApplyDryGain();
    // The player of record 0, null without a voice.
    qz::audio::core::PlugIn* PlayerPlugIn() const;
    // Moves the queue back one place and fills entry 0 with a new request.
    void PushRequest(float id, unsigned lengthMs, int node);

    char mName[16] = {};
    char mFilePath[128] = {};
    int32_t mPitchFactor = kUnity;
    int32_t mStretchFactor = kUnity;
    int32_t mSavedPitch = kUnity;
    MNDRQUEUEINFO* mpQueue = nullptr;
    VoiceData* mpVoices = nullptr;
    float mPlayerParameter = 1.0f;
    qz::audio::core::PlugInConfig1* mpConfigs = nullptr;
    int32_t mMaxVoices = 1;
    int32_t mEffectBus = 0;
    int32_t mMaxSends = 1;
    int32_t mConfigCount = 0;
    uint8_t mChannels = 2;
};

// Streams its pieces from one file; the file's head (seek entries and the
// pieces' sample headers) stays in memory.
class MndrTrackROVuvodIdazStream final : public MndrTrackROVuvodIdaz {
public:
    explicit MndrTrackROVuvodIdazStream(int queueLength);
    ~MndrTrackROVuvodIdazStream() override;

    void Stop() override;
    void CheckStatus() override;
    int TimeRemaining(int index) override;
    int Play(int node, unsigned locator, int beat, int reserved, unsigned lengthMs) override;
    void SetFilePath(char* path) override;
    void StreamCache(char* data, int size) override;
    VoiceData* GetVoice() override;

    // Attaches the stream pool with this id; kAlreadyThere when one is.
    virtual int AttachStreamInstance(int id, char* unused);
    // The attached pool's id, kNoStream when none; `out` becomes null.
    virtual int DetachStreamInstance(char*& out);
    virtual void SetStreamPool(qz::audio::core::StreamPool* pool);

    qz::audio::core::StreamPool* GetStreamPool() const { return mpStreamPool; }
    const char* Head() const { return mpHead; }

private:
    qz::audio::core::StreamPool* mpStreamPool = nullptr;
    char* mpHead = nullptr;
    int32_t mHeadSize = 0;
    uint32_t mLoadRequest = kNoLoadRequest;
    bool mHeadOwned = false;
};

// Plays its pieces from sub-banks in memory.
class MndrTrackROVuvodIdazBank final : public MndrTrackROVuvodIdaz {
public:
    explicit MndrTrackROVuvodIdazBank(int maxSubBanks);
    ~MndrTrackROVuvodIdazBank() override;

    void Stop() override;
    int TimeRemaining(int index) override;
    int Play(int node, unsigned locator, int beat, int reserved, unsigned lengthMs) override;
    VoiceData* GetVoice() override;
    MNDRSUBBANK* GetSubBankPtr(int bank) override;
    MNDRSUBBANK* GetAvailSubBankPtr() override;
    int AddSubBank(int bank, void* data) override;
    int AddSubBankDone(int bank) override;
    int DetachSubBankHeader(int bank, int cookie) override;
    int RemoveSubBank(int bank) override;

    // The sub-bank's data stays the caller's.
    virtual int AttachSubBank(int bank, char* data);
    virtual int DetachSubBank(int bank);

private:
    int32_t mLastCue = -1;
};

}  // namespace Mndr
