#pragma once

// The song voice streams one song from disc and splits it for the game: the
// stream's channels 0-1 (backing music) go to the "Music" sub-mix, through a
// high-pass filter and on to the mastering sub-mix both directly and through
// "Music Delay"; channels 2-3 (guide vocal) go to "Vocals". The song player
// sets the two levels every frame, and pauses, stops and seeks the stream.

#include <cstdint>

#include "audio/game/cInterpolator.h"
#include "core/files/VKFileSystem.h"

namespace qz::audio::core {
class PlugIn;
class Voice;
}  // namespace qz::audio::core

class AuInGameMusicVoice {
public:
    enum StreamChannel : int32_t {
        kChannelMusic = 0,
        kChannelVocal = 1,
    };
    enum eState : int32_t {
        kStateEmpty = 0,
        kStateLoaded = 1,
        kStatePlaying = 2,
        kStatePaused = 3,
    };
    static constexpr int kBaseNameSize = 1024;
    static constexpr int kRequestSlots = 8;

    AuInGameMusicVoice() = default;
    virtual ~AuInGameMusicVoice();
    AuInGameMusicVoice(const AuInGameMusicVoice&) = delete;
    AuInGameMusicVoice& operator=(const AuInGameMusicVoice&) = delete;

    void Init();
    void Release();
    void LoadAsync(const char* base);
    bool IsLoadFinished();
    void CancelAsyncLoad();
    void ProcessAsyncLoad();
    void Play();
    void Stop();
    void Pause();
    void Resume();
    void SetPosition(float seconds);
    float GetPosition();
    float GetLength() const { return mLength; }
    void SetVolume(StreamChannel channel, float volume);
    void SetHighPassFrequency(float hz, float seconds);
    void Update();
    bool FinishedPlaying();
    int GetCurrentPlayerRequest();
    bool IsRequestDone(int id);
    void WaitForAllRequests();
    bool Unload();

    bool IsInitialised() const { return mInitialised; }
    eState GetState() const { return mState; }
    float GetStartPosition() const { return mStartPosition; }
    float GetChannelVolume(StreamChannel channel) const {
        return mChannelVolumes[channel == kChannelMusic ? 0 : 1];
    }
    // The engine voices: "Music Stream", "Music Delay", "Music", "Vocals".
    qz::audio::core::Voice* GetVoice(int index) const { return mpVoices[index]; }
    // The loaded header passed the checks (a stream that cannot be read has
    // length 0 and plays out at once).
    bool HasPlayableStream() const { return mStreamValid; }

private:
    void BuildVoices();
    void FreeBuffers();
    float RequestDone(float id);
    void SetSendGain(qz::audio::core::PlugIn* send, float gain);

    bool mInitialised = false;
    cVKAsyncFile mHeaderLoad;
    cVKAsyncFile mSeekLoad;
    bool mHeaderLoading = false;
    bool mSeekLoading = false;
    qz::audio::core::PlugIn** mppStreamPlugIns = nullptr;
    qz::audio::core::PlugIn** mppDelayPlugIns = nullptr;
    qz::audio::core::PlugIn** mppMusicPlugIns = nullptr;
    qz::audio::core::PlugIn** mppVocalPlugIns = nullptr;
    qz::audio::core::Voice* mpVoices[4] = {};
    uint8_t* mpHeader = nullptr;
    uint32_t mHeaderSize = 0;
    uint8_t* mpSeekTable = nullptr;
    uint32_t mSeekTableSize = 0;
    char mBaseName[kBaseNameSize] = {};
    char mStreamName[kBaseNameSize + 8] = {};
    float mLastRequestId = 0.0f;
    bool mRequestIssued = false;
    bool mStreamValid = false;
    float mVolumeScale = 1.0f;
    float mChannelVolumes[2] = {1.0f, 1.0f};
    float mLength = 0.0f;
    float mStartPosition = 0.0f;
    eState mState = kStateEmpty;
    cInterpolator mHighPass;
};
