#pragma once

// One playback track as the music engine sees it. The engine never reaches
// the audio engine itself: the binding implements this class. The base
// class keeps the plain levels and counts and answers the sub-bank calls as
// a track without sub-banks. Objects are allocated through the engine's
// memory hooks, so the engine can destroy them with delete.

#include <cstddef>
#include <cstdint>

#include "audio/music/MndrTypes.h"

namespace Mndr {

class IMndrTrack {
public:
    IMndrTrack();
    virtual ~IMndrTrack();
    IMndrTrack(const IMndrTrack&) = delete;
    IMndrTrack& operator=(const IMndrTrack&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual void SetTrackInfo(MNDRTRACKINFO* info);
    virtual void UpdateStatus() = 0;
    virtual void Stop() = 0;
    virtual void Pause(int on) = 0;
    virtual void CheckStatus() = 0;
    virtual int GetMndrStatus(MNDRSTATUS* status) = 0;
    virtual int ReadyForNewRequest() = 0;
    // Milliseconds left in queued request `index` (0 the newest), negative
    // when there is none; -1 asks for the total.
    virtual int TimeRemaining(int index) = 0;
    virtual int TimeBuffered() = 0;
    // Non-negative when queued, kNotYet when not ready, other negatives when
    // refused.
    virtual int Play(int node, unsigned locator, int beat, int reserved, unsigned lengthMs) = 0;
    virtual int GetVolume();
    virtual int SetVolume(int volume) = 0;
    virtual int GetDryLevel();
    virtual int SetDryLevel(int level) = 0;
    virtual int GetFXSendLevel(int bus);
    virtual int SetFXSendLevel(int bus, int level) = 0;
    virtual int GetPitchMult() = 0;
    virtual int SetPitchMult(int factor) = 0;
    virtual int GetStretchMult() = 0;
    virtual int SetStretchMult(int factor) = 0;
    virtual int GetHandle();
    virtual int GetPlayOpts();
    virtual void SetName(const char* name) = 0;
    virtual void SetFilePath(char* path);
    virtual void StreamCache(char* data, int size) = 0;
    virtual int ModifyHold(int hold);
    virtual int GetNumSubBanks();
    virtual int GetMaxSubBanks();
    virtual MNDRSUBBANK* GetSubBankPtr(int bank);
    virtual MNDRSUBBANK* GetAvailSubBankPtr();
    virtual int AddSubBank(int bank, void* data);
    virtual int AddSubBankDone(int bank);
    virtual int DetachSubBankHeader(int bank, int cookie);
    virtual int RemoveSubBank(int bank);

protected:
    int32_t mHandle = 0;
    int32_t mReserved = 0;
    int32_t mFXSendLevel = 0;
    int32_t mDryLevel = 127;
    int32_t mVolume = 127;
    int32_t mQueueLength = 1;
    int32_t mCounter = 0;
    int32_t mStatusStale = 1;
    int32_t mPlayOpts = 0;
    MNDRSTATUS mStatus;
    MNDRTRACKINFO* mTrackInfo = nullptr;
    int32_t mSubBankRecordCount = 0;
    MNDRSUBBANK* mSubBankRecords = nullptr;
};

}  // namespace Mndr
