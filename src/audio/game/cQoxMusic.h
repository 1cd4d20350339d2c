#pragma once

// The song player: plays the song of a dance or karaoke event and the song
// previews of the front end's song selection. It loads a playlist track's
// stream (through the song voice), its descriptor and its karaoke chart,
// keeps the song time, announces beats and the guide vocal's phoneme changes
// on the message bus, mixes the backing music and the guide vocal, and tells
// when the song has ended.

#include <cstdint>

#include "audio/game/cInterpolator.h"
#include "audio/game/cMusic.h"
#include "audio/game/cSongInfo.h"
#include "core/files/VKFileSystem.h"

class AuInGameMusicVoice;

namespace Audio {

class cPlayListMan;
class cVocAssist;
class cSoundtrackData;
class cPhonemeData;

class cQoxMusic : public cMusic {
public:
    static constexpr float kLatencyCorrection = 0.05f;
    static constexpr float kKaraokeDelay = -0.15f;
    static constexpr float kPreviewFadeIn = 0.3f;
    static constexpr float kPreviewFadeOut = 0.5f;
    static constexpr float kPreviewLevel = 0.7f;
    static constexpr int kTrackInfoFlags = 0x8000;

    cQoxMusic(cPlayListMan* playList, cVocAssist* vocAssist);
    ~cQoxMusic() override;
    cQoxMusic(const cQoxMusic&) = delete;
    cQoxMusic& operator=(const cQoxMusic&) = delete;

    void Start() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update() override;
    float GetSongTime(bool karaoke) override;
    float GetSongLength() override;
    int GetSongTimeMS(bool karaoke) override;
    bool IsPlaying() override;
    void ProcessMessages() override {}
    void OnSongFinished() override;
    void OnMusicPlayOut() override;
    virtual void UnloadTrack();
    virtual bool IsTrackLoaded() { return mLoaded; }

    bool LoadTrackAsync(int trackIndex, bool preview);
    bool IsLoadFinished();
    void ProcessAsyncLoad();
    void CancelAsyncLoad();
    void GotoEnd() { mLastBeat = -2; }

    cSoundtrackData* getSoundtrackData() const;
    bool isSoundtrackDataAvailable() const;
    cPhonemeData* getPhonemeData() const;
    cSongInfo* getSongInfo() const;

    void SetTrackVocalVolume(float volume);
    void SetTrackMusicVolume(float volume);
    void ApplyFinalVocalVolume();
    void ApplyFinalMusicVolume();

    void PreviewStart(int itemDbId);
    void StartPreviewNowLoaded();
    void PreviewEnd();
    bool IsPreview() const { return mPreview; }
    bool IsPreviewLoading() const { return mPreviewLoading; }

    eSingingPlayer getCurrentSingingPlayer();

    // The duel sabotages that act on sound (start and end in song seconds).
    void enableVolumeSabotage(float start, float end);
    void disableVolumeSabotage();
    void enablePitchShiftSabotage(float start, float end);
    void disablePitchShiftSabotage();
    void enableEchoSabotage(float start, float end);
    void disableEchoSabotage();
    bool IsVolumeSabotageActive() const { return mVolumeSabotageActive; }
    bool IsPitchSabotageActive() const { return mPitchSabotageActive; }
    bool IsPitchUp() const { return mPitchUp; }
    bool IsEchoSabotageActive() const { return mEchoSabotageActive; }
    float GetMusicGate() const { return mMusicGate.GetValue(); }
    float GetVocalSabotageLevel() const { return mVocalSabotageRamp.GetValue(); }
    static float CorrectMusicLatency(float time, float offset);

    int GetTrackIndex() const { return mTrackIndex; }
    bool IsStarted() const { return mStarted; }
    bool IsLooping() const { return mLooping; }
    float GetFadeValue() const { return mFade.GetValue(); }
    bool IsMouthOpen() const { return mMouthOpen; }

private:
    AuInGameMusicVoice* Voice() const;
    void UpdateSongTime();
    void CheckForBeat();
    void SendBeatMessage(int beat);
    void CheckForPhonemeChange();
    bool InKaraokeEvent() const;
    void UpdateSabotages();
    void UpdateVolumeSabotage(float time);
    void UpdateEchoSabotage(float time);
    void UpdatePitchSabotage(float time);
    void ResetSabotageRamps();

    cVKAsyncFile mTrackInfoLoad;
    bool mLoaded = false;
    bool mLoading = false;
    bool mLooping = false;
    bool mPreview = false;
    bool mPreviewEnding = false;
    bool mPreviewLoading = false;
    float mPreviewStart = 0.0f;
    cPlayListMan* mpPlayList;
    cVocAssist* mpVocAssist;
    int mTrackIndex = -1;
    cSoundtrackData* mpSoundtrackData = nullptr;
    cSongInfo* mpSongInfo = nullptr;
    float mTrackMusicVolume = 1.0f;
    float mTrackVocalVolume = 1.0f;
    cInterpolator mFade;
    float mPosition = 0.0f;
    float mLoopOffset = 0.0f;
    float mSongTime = 0.0f;
    int mLastBeat = -2;
    int mBeatCounter = 0;
    bool mStarted = false;
    bool mFinishPending = false;
    bool mPaused = false;
    float mHeldPosition = -1.0f;
    bool mResumePending = false;
    uint32_t mPreviousVoiceLevel = 0xFFFFFFFFu;
    bool mMouthOpen = false;
    bool mVolumeSabotageActive = false;
    float mVolumeSabotageStart = 0.0f;
    float mVolumeSabotageEnd = 0.0f;
    // 0..1, one raised-cosine period per second while the pitch is bent.
    cInterpolator mPitchWobble;
    // Gains on the backing music and the guide vocal in karaoke events.
    cInterpolator mMusicGate;
    cInterpolator mVocalSabotageRamp;
    int32_t mGateState = 0;  // 0 start, 1 open, 2 closed
    float mGateTimer = 0.0f;
    bool mPitchSabotageActive = false;
    bool mPitchUp = false;
    float mPitchSabotageStart = 0.0f;
    float mPitchSabotageEnd = 0.0f;
    bool mPitchSabotageStarted = false;
    bool mEchoSabotageActive = false;
    float mEchoSabotageStart = 0.0f;
    float mEchoSabotageEnd = 0.0f;
    bool mEchoSabotageStarted = false;
    char* mpTrackInfoBuffer = nullptr;
    int mTrackInfoSize = 0;
};

}  // namespace Audio
