#include "audio/game/cQoxMusic.h"

#include <cstdio>
#include <new>

#include "audio/game/AuInGameMusicVoice.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cSoundtrackData.h"
#include "audio/game/cVocAssist.h"
#include "audio/game/song_numbers.h"
#include "audio/game/song_player_seams.h"
#include "core/memory/MemorySystem.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/itemdb/ItemDB.h"

namespace Audio {

namespace {

constexpr int32_t kGameTypeKaraoke = 2;
constexpr int32_t kGameTypeCoop = 4;

template <class T>
void Post(const T& message) {
    if (cMsgBus::ms_instance != nullptr) {
        cMsgBus::ms_instance->WriteMsg(message);
    }
}

float UserMusicVolume() {
    cQoxAudio* root = cQoxAudio::mAudio;
    return root != nullptr ? root->GetMusicUserVolume() : 1.0f;
}

}  // namespace

cQoxMusic::cQoxMusic(cPlayListMan* playList, cVocAssist* vocAssist)
    : mpPlayList(playList), mpVocAssist(vocAssist) {
    mFade.SetValue(1.0f);
    ResetSabotageRamps();
}

cQoxMusic::~cQoxMusic() {
    if (mLoaded || mLoading) {
        UnloadTrack();
    }
}

AuInGameMusicVoice* cQoxMusic::Voice() const {
    AuVoiceManager* manager = AuVoiceManager::mSingleton;
    return manager != nullptr ? manager->GetInGameMusicVoice() : nullptr;
}

bool cQoxMusic::InKaraokeEvent() const {
    return (static_cast<int32_t>(cCommonBE::Data.gameType) & kGameTypeKaraoke) != 0;
}

float cQoxMusic::CorrectMusicLatency(float time, float offset) {
    const float corrected = time - offset + kLatencyCorrection;
    return corrected > 0.0f ? corrected : 0.0f;
}

bool cQoxMusic::LoadTrackAsync(int trackIndex, bool preview) {
    if (mLoading) {
        CancelAsyncLoad();
    }
    if (mLoaded) {
        const bool loadedAsPreview = mpSongInfo == nullptr || mpTrackInfoBuffer == nullptr;
        if (trackIndex != mTrackIndex || preview != loadedAsPreview) {
            UnloadTrack();
        }
    }
    if (mLoaded) {
        if (mpSongInfo != nullptr) {
            mpSongInfo->Reset();
        }
        return false;
    }
    mTrackIndex = trackIndex;
    cPlayListItem* item = mpPlayList != nullptr ? mpPlayList->getTrackInfo(trackIndex) : nullptr;
    AuInGameMusicVoice* voice = Voice();
    if (voice != nullptr && item != nullptr) {
        voice->Init();
        voice->LoadAsync(item->GetStreamBasePath());
    }
    if (!preview && item != nullptr && !item->IsEmpty()) {
        const int size = VKFILE_size(item->GetTrackInfoPath());
        if (size > 0) {
            mpTrackInfoBuffer =
                static_cast<char*>(operator new[](static_cast<size_t>(size) + 1, kTrackInfoFlags));
            if (mpTrackInfoBuffer != nullptr) {
                mTrackInfoSize = size;
                cVKFileSystem::AsyncLoadAt(mTrackInfoLoad, item->GetTrackInfoPath(),
                                           mpTrackInfoBuffer, static_cast<uint32_t>(size), nullptr,
                                           kTrackInfoFlags, false, 0, nullptr);
            }
        }
        mpSongInfo = new (0) cSongInfo();
        if (mpSongInfo != nullptr) {
            mpSongInfo->LoadAsync(item->GetChartPath());
        }
    }
    mBeatCounter = 0;
    mFade.SetValue(1.0f);
    ResetSabotageRamps();
    mSongTime = mLoopOffset = mPosition = 0.0f;
    mPreview = mPreviewEnding = mPreviewLoading = false;
    mLoaded = false;
    mLoading = true;
    return true;
}

bool cQoxMusic::IsLoadFinished() {
    if (!mLoading) {
        return true;
    }
    AuInGameMusicVoice* voice = Voice();
    if (voice != nullptr && !voice->IsLoadFinished()) {
        return false;
    }
    if (mpSongInfo != nullptr && !mpSongInfo->IsLoadFinished()) {
        return false;
    }
    return mpTrackInfoBuffer == nullptr ||
           cVKFileSystem::AsyncGetStatus(mTrackInfoLoad) != qz::core::filesys::AsyncOp::kStatusBusy;
}

void cQoxMusic::ProcessAsyncLoad() {
    if (!mLoading) {
        return;
    }
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->ProcessAsyncLoad();
    }
    if (mpTrackInfoBuffer != nullptr) {
        uint32_t loaded = 0;
        cVKFileSystem::AsyncRelease(mTrackInfoLoad, nullptr, &loaded, nullptr, false);
        const int size = static_cast<int>(loaded < static_cast<uint32_t>(mTrackInfoSize)
                                              ? loaded
                                              : static_cast<uint32_t>(mTrackInfoSize));
        mpSoundtrackData = cSoundtrackData::Create(mpTrackInfoBuffer, size);
        operator delete[](mpTrackInfoBuffer);
        mpTrackInfoBuffer = nullptr;
        mTrackInfoSize = 0;
    }
    mLooping = mpSoundtrackData != nullptr && mpSoundtrackData->IsLooping();
    const float vocal = mpSoundtrackData != nullptr
                            ? static_cast<float>(mpSoundtrackData->GetVocalVolume())
                            : 65535.0f;
    const float music = mpSoundtrackData != nullptr
                            ? static_cast<float>(mpSoundtrackData->GetMusicVolume())
                            : 65535.0f;
    SetTrackVocalVolume(vocal / 65535.0f);
    SetTrackMusicVolume(music / 65535.0f);
    if (mpSongInfo != nullptr) {
        mpSongInfo->ProcessAsyncLoad();
    }
    mLoaded = true;
    mLoading = false;
    mPreviewLoading = false;
}

void cQoxMusic::CancelAsyncLoad() {
    if (!mLoading) {
        return;
    }
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->CancelAsyncLoad();
        voice->Unload();
        voice->Release();
    }
    if (mpSongInfo != nullptr) {
        mpSongInfo->CancelAsyncLoad();
        delete mpSongInfo;
        mpSongInfo = nullptr;
    }
    if (mpTrackInfoBuffer != nullptr) {
        cVKFileSystem::AsyncCancel(mTrackInfoLoad);
        cVKFileSystem::AsyncRelease(mTrackInfoLoad, nullptr, nullptr, nullptr, false);
        operator delete[](mpTrackInfoBuffer);
        mpTrackInfoBuffer = nullptr;
        mTrackInfoSize = 0;
    }
    mLoaded = mLoading = mPreviewLoading = mPreviewEnding = mPreview = false;
    mTrackIndex = -1;
}

void cQoxMusic::UnloadTrack() {
    if (mLoading) {
        CancelAsyncLoad();
    }
    if (!mLoaded) {
        return;
    }
    if (mStarted) {
        Stop();
    }
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->Unload();
        voice->Release();
    }
    operator delete[](mpTrackInfoBuffer);
    mpTrackInfoBuffer = nullptr;
    delete mpSoundtrackData;
    mpSoundtrackData = nullptr;
    delete mpSongInfo;
    mpSongInfo = nullptr;
    mTrackIndex = -1;
    mLoaded = mPreviewEnding = mPreview = mPreviewLoading = false;
}

void cQoxMusic::Start() {
    mLastBeat = -2;
    mBeatCounter = 0;
    mLoopOffset = mSongTime = mPosition = 0.0f;
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->Play();
    }
    mPaused = mResumePending = mFinishPending = false;
    mStarted = true;
    disableVolumeSabotage();
    disablePitchShiftSabotage();
    disableEchoSabotage();
}

void cQoxMusic::Stop() {
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->Stop();
    }
    OnSongFinished();
}

void cQoxMusic::Pause() {
    if (!mLoaded || mPaused) {
        return;
    }
    mPaused = true;
    mHeldPosition = mPosition;
    mResumePending = false;
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->Pause();
    }
}

void cQoxMusic::Resume() {
    if (!mLoaded || !mPaused) {
        return;
    }
    mPaused = false;
    // The held position stays in force until the stream reports a position
    // again, so the song time neither drops to 0 nor counts a false loop.
    mResumePending = true;
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->Resume();
    }
}

void cQoxMusic::OnSongFinished() {
    mFinishPending = true;
    mLastBeat = -2;
    mBeatCounter = 0;
    mStarted = false;
    mPosition = mLoopOffset = mSongTime = 0.0f;
}

void cQoxMusic::OnMusicPlayOut() {
    if (!mStarted) {
        return;
    }
    if (!mPreview) {
        OnSongFinished();
    } else if (!mPreviewEnding) {
        StartPreviewNowLoaded();
    }
}

float cQoxMusic::GetSongTime(bool karaoke) {
    float offset = 0.0f;
    if (karaoke) {
        offset = kKaraokeDelay;
        if (mpSoundtrackData != nullptr) {
            offset += mpSoundtrackData->GetKaraokeTimeOffset();
        }
    }
    const float time = mSongTime + offset;
    return time > 0.0f ? time : 0.0f;
}

int cQoxMusic::GetSongTimeMS(bool karaoke) {
    return TruncToI32(1000.0f * GetSongTime(karaoke));
}

float cQoxMusic::GetSongLength() {
    AuInGameMusicVoice* voice = Voice();
    return mStarted && voice != nullptr ? voice->GetLength() : 0.0f;
}

bool cQoxMusic::IsPlaying() {
    AuInGameMusicVoice* voice = Voice();
    if (!mLoaded || mPaused || voice == nullptr ||
        voice->GetState() != AuInGameMusicVoice::kStatePlaying) {
        return false;
    }
    const float position = voice->GetPosition();
    if (position < 0.0f) {
        return false;
    }
    return mLooping || CorrectMusicLatency(position, 0.0f) <= GetSongLength();
}

void cQoxMusic::UpdateSongTime() {
    AuInGameMusicVoice* voice = Voice();
    if (!mPaused && !IsPlaying()) {
        mPosition = mLoopOffset = mSongTime = 0.0f;
        return;
    }
    if (mPaused) {
        mPosition = mHeldPosition;
        return;
    }
    const float previous = mPosition;
    mPosition = voice->GetPosition();
    if (mResumePending && !(mPosition > 0.0f)) {
        mPosition = mHeldPosition;
    } else if (mResumePending) {
        mResumePending = false;
        mHeldPosition = -1.0f;
    }
    if (mPosition < previous && !mResumePending) {
        mLoopOffset += voice->GetLength();
    }
    if (mPosition > 0.0f || mLooping) {
        if (mLooping) {
            mSongTime = mLoopOffset + mPosition;
        } else {
            mPosition = CorrectMusicLatency(mPosition, 0.0f);
            mSongTime = mPosition;
            mLoopOffset = 0.0f;
        }
    } else {
        mLoopOffset = mSongTime = 0.0f;
    }
}

void cQoxMusic::CheckForBeat() {
    const float time = GetSongTime(false);
    if (time <= 0.0f || mpSoundtrackData == nullptr) {
        return;
    }
    const float corrected = CorrectMusicLatency(time, 0.0f);
    if (corrected >= GetSongLength() && !mLooping) {
        return;
    }
    const int beat = mpSoundtrackData->getBeatNumber(TruncToU32(corrected * 1000.0f));
    if (beat == mLastBeat || beat >= mpSoundtrackData->getNumBeats()) {
        return;
    }
    mLastBeat = beat;
    if (mLooping) {
        SendBeatMessage(mBeatCounter++);
    } else {
        SendBeatMessage(beat > 0 ? beat : 0);
    }
}

void cQoxMusic::SendBeatMessage(int beat) {
    sBeatMsg message;
    const int beats = mpSoundtrackData->getNumBeats();
    message.mBeat = beat;
    message.mSongTimeMs = TruncToI32(1000.0f * mSongTime);
    message.mScheduledTimeMs = mpSoundtrackData->BeatNumberToMs(beat);
    message.mBeatLengthMs = beat < beats ? mpSoundtrackData->getBeatLength(beat) : 0;
    message.mLastBeat = beat == beats - 1 ? 1 : 0;
    Post(message);
}

void cQoxMusic::CheckForPhonemeChange() {
    cPhonemeData* phonemes = getPhonemeData();
    if (phonemes == nullptr || phonemes->Count() == 0) {
        return;
    }
    const float level = 32768.0f * SongPlayerSeams().GetMicrophoneRms();
    const float previous = static_cast<float>(mPreviousVoiceLevel);
    if (mMouthOpen && level < 250.0f && previous < 250.0f) {
        mMouthOpen = false;
    } else if (!mMouthOpen && level > 500.0f && previous > 500.0f) {
        mMouthOpen = true;
    }
    const cPhonemeData::Entry* entries = phonemes->Entries();
    const uint32_t count = phonemes->Count();
    const int64_t time = int64_t{GetSongTimeMS(false)} + 32;
    if (time < int64_t{entries[0].mStartMs} && phonemes->mCursor != 0) {
        phonemes->mCursor = 0;
    }
    if (phonemes->mCursor < count) {
        uint32_t cursor = phonemes->mCursor;
        int32_t code = 9;
        int32_t weight = 0;
        while (int64_t{entries[cursor].mEndMs} <= time && cursor + 1 < count) {
            ++cursor;
            code = entries[cursor].mCode;
            weight = entries[cursor].mWeight;
        }
        if (cursor != phonemes->mCursor) {
            phonemes->mCursor = cursor;
            PhonemeChangeMsg message;
            message.mPhoneme = weight == 0 ? 9 : code;
            message.mSinging = mMouthOpen ? 1 : 0;
            Post(message);
        }
    }
    mPreviousVoiceLevel = TruncToU32(level);
}

cSoundtrackData* cQoxMusic::getSoundtrackData() const {
    return mLoaded ? mpSoundtrackData : nullptr;
}

bool cQoxMusic::isSoundtrackDataAvailable() const {
    return mLoaded && mpSoundtrackData != nullptr;
}

cPhonemeData* cQoxMusic::getPhonemeData() const {
    return mLoaded && mpSoundtrackData != nullptr ? mpSoundtrackData->GetPhonemeData() : nullptr;
}

cSongInfo* cQoxMusic::getSongInfo() const {
    return mLoaded && mpSongInfo != nullptr && mpSongInfo->IsLoaded() ? mpSongInfo : nullptr;
}

void cQoxMusic::SetTrackVocalVolume(float volume) {
    mTrackVocalVolume = volume;
    ApplyFinalVocalVolume();
}

void cQoxMusic::SetTrackMusicVolume(float volume) {
    mTrackMusicVolume = volume;
    ApplyFinalMusicVolume();
}

void cQoxMusic::ApplyFinalMusicVolume() {
    AuInGameMusicVoice* voice = Voice();
    if (voice == nullptr) {
        return;
    }
    const float fade = mFade.GetValue();
    float volume = fade * mTrackMusicVolume * UserMusicVolume();
    if (mPreview) {
        volume *= kPreviewLevel;
    } else if (InKaraokeEvent()) {
        volume *= mMusicGate.GetValue();
    }
    voice->SetVolume(AuInGameMusicVoice::kChannelMusic, volume);
}

void cQoxMusic::ApplyFinalVocalVolume() {
    AuInGameMusicVoice* voice = Voice();
    if (voice == nullptr) {
        return;
    }
    float volume = mFade.GetValue() * UserMusicVolume() * mTrackVocalVolume;
    if (mPreview) {
        volume *= kPreviewLevel;
    } else if (InKaraokeEvent()) {
        // In karaoke the guide vocal follows the singer, and a sabotage
        // silences it.
        volume *= mVocalSabotageRamp.GetValue();
        if (mpVocAssist != nullptr) {
            volume *= mpVocAssist->GetGuideLevel();
        }
    }
    voice->SetVolume(AuInGameMusicVoice::kChannelVocal, volume);
}

void cQoxMusic::PreviewStart(int itemDbId) {
    ItemDB* items = ItemDB::Instance();
    const ItemDB::Song* song = items != nullptr ? items->GetSongWithId(itemDbId) : nullptr;
    if (song == nullptr) {
        std::fprintf(stderr, "audio: song %d is not in the item database; no preview\n", itemDbId);
        return;
    }
    const int track = mpPlayList != nullptr
                          ? mpPlayList->getTrackIdForItemDbId(itemDbId, kTrackCategoryInGame)
                          : -1;
    if (track < 0) {
        std::fprintf(stderr, "audio: song %d has no track in the song list; no preview\n",
                     itemDbId);
        return;
    }
    LoadTrackAsync(track, true);
    mPreviewLoading = true;
    mPreview = true;
    mPreviewStart = song->mPreviewStartTime;
}

void cQoxMusic::StartPreviewNowLoaded() {
    mFade.SetValue(0.0f);
    mFade.SetValue(1.0f, kPreviewFadeIn);
    ApplyFinalMusicVolume();
    ApplyFinalVocalVolume();
    if (AuInGameMusicVoice* voice = Voice()) {
        voice->SetPosition(mPreviewStart);
    }
    Start();
    mPreviewLoading = false;
}

void cQoxMusic::PreviewEnd() {
    if (mPreviewEnding) {
        return;
    }
    mFade.SetValue(0.0f, kPreviewFadeOut);
    mPreviewEnding = true;
}

eSingingPlayer cQoxMusic::getCurrentSingingPlayer() {
    const cSongInfo* chart = getSongInfo();
    if (chart == nullptr) {
        return kSingingPlayerNobody;
    }
    const float now = static_cast<float>(GetSongTimeMS(true));
    const SongVertex* next = chart->GetVertexAfterTime(now, nullptr);
    const float window = 0.9f * SongPlayerSeams().GetDisplayDelay() * 1000.0f;
    if (next == nullptr || !(next->mTime - now < window)) {
        return kSingingPlayerNobody;
    }
    const int32_t type = static_cast<int32_t>(cCommonBE::Data.gameType);
    if ((type & kGameTypeKaraoke) != 0 && (type & kGameTypeCoop) != 0) {
        return next->mCoopSinger <= kSingingPlayerNobody
                   ? static_cast<eSingingPlayer>(next->mCoopSinger)
                   : kSingingPlayerNobody;
    }
    return kSingingPlayer1;
}

void cQoxMusic::Update() {
    if (mFinishPending) {
        mFinishPending = false;
        if (!cAudioInterface::isInFE()) {
            Post(MusicEndedMsg{});
        }
    }
    if (!mLoaded) {
        if (mPreviewLoading) {
            cQoxAudio* root = cQoxAudio::mAudio;
            const bool wanted = root == nullptr || root->GetPreviewFade();
            if (!wanted || mPreviewEnding) {
                CancelAsyncLoad();
            } else if (IsLoadFinished()) {
                ProcessAsyncLoad();
                StartPreviewNowLoaded();
            }
        }
        return;
    }
    AuInGameMusicVoice* voice = Voice();
    if (mStarted) {
        UpdateSongTime();
        mFade.Update();
        mVocalSabotageRamp.Update();
        ApplyFinalMusicVolume();
        ApplyFinalVocalVolume();
        if (voice != nullptr) {
            voice->Update();
            if (voice->FinishedPlaying()) {
                OnMusicPlayOut();
            }
        }
        if (cAudioInterface::isInGame()) {
            CheckForBeat();
            if (!mLooping) {
                CheckForPhonemeChange();
            }
        }
    }
    if (mPreview && mPreviewEnding && mFade.GetValue() <= 0.0f) {
        UnloadTrack();
    }
    if (mLoaded) {
        UpdateSabotages();
    }
}

}  // namespace Audio
