#include "audio/music/player/cMndrMusic.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/engine/PlugInDesc.h"
#include "audio/game/AuVoiceManager.h"
#include "audio/game/LowLevelAudioManager.h"
#include "audio/game/cQoxAudio.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/Mndr.h"
#include "audio/music/binding/MndrToQZFileSystem.h"
#include "audio/music/binding/MndrToROVuvodIdaz.h"
#include "audio/music/binding/MndrTrackROVuvodIdaz.h"
#include "core/files/filesys/Manager.h"
#include "core/hash/Random.h"
#include "core/memory/MemorySystem.h"
#include "core/system/sync_task.h"
#include "host/machine.h"

namespace Audio {

namespace {

using Op = qz::core::filesys::AsyncOp;

constexpr unsigned kEngineAllocationFlags = 0x4000;
constexpr int kMapBufferFlags = 0x4400;
constexpr int kEventFileFlags = 0x8500;
constexpr int kHeadBufferFlags = 0x4000;
constexpr int kHeadBufferAlignment = 32;
constexpr int kPathChars = 320;
constexpr float kVolumeScale = 0.7f;
constexpr uint32_t kSharedPoolId = qz::audio::core::MakePlugInId('M', 'N', 'D', '0');

}  // namespace

// The demo disc's eight front-end songs (content/music/fe/).
const char* const cMndrMusic::kFeTrackNames[kFeSongCount] = {
    "Fe_music\\spotlight", "Fe_music\\afterglow",  "Fe_music\\backstage",  "Fe_music\\marquee",
    "Fe_music\\neonmile",  "Fe_music\\soundcheck", "Fe_music\\footlights", "Fe_music\\overture",
};

cMndrMusic* cMndrMusic::pMusic = nullptr;

cMndrMusic::cMndrMusic() {
    pMusic = nullptr;
    Init();
}

cMndrMusic::~cMndrMusic() {
    Shutdown();
}

void cMndrMusic::Init() {
    LowLevelAudioManager* lowLevel = LowLevelAudioManager::mSingleton;
    MNDR_setcoreallocator(lowLevel != nullptr ? lowLevel->GetAllocator() : nullptr,
                          kEngineAllocationFlags);
    MNDR_vectortoqzfilesystem(nullptr);
    MNDR_vectortoqzaudiocore();
    if (mpMapBuffer == nullptr) {
        mpMapBuffer = new (kMapBufferFlags) char[kMapBufferBytes];
    }
    pMusic = this;
    MNDR_callbacks(nullptr, nullptr, &EventCallback);
}

void cMndrMusic::Shutdown() {
    // The engine keeps a project whose tracks are left, and with it the map
    // it reads in place: a loaded song goes before the map buffer.
    if (mLoaded || mLoading) {
        UnloadTrack();
    }
    MNDR_callbacks(nullptr, nullptr, nullptr);
    MNDR_shutdown();
    // Cleared once the service thread, which reads it in the callback, has
    // ended.
    if (pMusic == this) {
        pMusic = nullptr;
    }
    delete[] mpMapBuffer;
    mpMapBuffer = nullptr;
}

void cMndrMusic::FolderPath(char* out, int size, const char* file) const {
    std::snprintf(out, static_cast<size_t>(size), "data/audio/Music/%s/%s", mFolder, file);
}

bool cMndrMusic::RequestComplete(cVKAsyncFile& request, bool started) {
    return !started || cVKFileSystem::AsyncGetStatus(request) != Op::kStatusBusy;
}

bool cMndrMusic::LoadTrackAsync(const char* folder, bool manual) {
    // A second load while one runs would restart the requests in flight.
    if (mLoaded || mLoading || folder == nullptr) {
        return false;
    }
    mManual = manual;
    mState = kStateLoading;
    std::snprintf(mFolder, sizeof(mFolder), "%s", folder);
    char path[kPathChars];
    FolderPath(path, kPathChars, "track.pfe");
    LoadEventFile(path);
    FolderPath(path, kPathChars, "track.mpf");
    LoadMapFile(path);
    mLoading = true;
    mLoadStage = 1;
    mFinished = false;
    return true;
}

void cMndrMusic::LoadEventFile(const char* path) {
    mEventNamesStarted = false;
    if (!VKFILE_exists(path)) {
        return;
    }
    mEventNamesStarted = cVKFileSystem::AsyncLoad(mEventNameRequest, path, nullptr, nullptr,
                                                  kEventFileFlags, false) != nullptr;
}

void cMndrMusic::LoadMapFile(const char* path) {
    mMapStarted = false;
    mMapSize = 0;
    if (mpMapBuffer == nullptr || !VKFILE_exists(path)) {
        return;
    }
    const uint64_t size = qz::core::filesys::GetSize(path);
    if (size > static_cast<uint64_t>(kMapBufferBytes)) {
        std::fprintf(stderr,
                     "music: %s holds %llu bytes, more than the map buffer's %d; the song "
                     "plays silent\n",
                     path, static_cast<unsigned long long>(size), kMapBufferBytes);
        return;
    }
    uint32_t loading = 0;
    mMapStarted = cVKFileSystem::AsyncLoadAt(mMapRequest, path, mpMapBuffer, kMapBufferBytes,
                                             nullptr, 0, false, 0, &loading) != nullptr;
}

bool cMndrMusic::IsLoadFinished() {
    if (!mLoading) {
        return true;
    }
    if (mLoadStage == 1) {
        if (!RequestComplete(mEventNameRequest, mEventNamesStarted) ||
            !RequestComplete(mMapRequest, mMapStarted)) {
            return false;
        }
        ProcessAsyncLoadStage1();
    }
    return !(mLoadStage == 2 && !RequestComplete(mStreamHeadRequest, mStreamHeadStarted));
}

void cMndrMusic::ProcessAsyncLoadStage1() {
    void* buffer = nullptr;
    uint32_t size = 0;
    if (mEventNamesStarted) {
        cVKFileSystem::AsyncRelease(mEventNameRequest, &buffer, &size, nullptr, false);
        mpEventFile = static_cast<uint8_t*>(buffer);
        mEventFileSize = size;
        mEventNamesStarted = false;
    }
    if (mMapStarted) {
        buffer = nullptr;
        size = 0;
        cVKFileSystem::AsyncRelease(mMapRequest, &buffer, &size, nullptr, false);
        mMapSize = size;
        mMapStarted = false;
    }
    mLoadStage = 2;
    if (mpEventFile == nullptr) {
        // Without event names the song has no track to make: it loads
        // silent.
        std::fprintf(stderr, "music: %s/track.pfe is missing; the song plays silent\n", mFolder);
        return;
    }
    mEventNamesRead = Mndr::Map::ReadEventNames(mpEventFile, mEventFileSize, &mEventNames);
    if (!mEventNamesRead) {
        std::fprintf(stderr, "music: %s/track.pfe is malformed; the song plays silent\n", mFolder);
        return;
    }
    if (mMapSize == 0 || MNDR_addmapfile(mpMapBuffer, mMapSize) < 0) {
        // Names without their map would send events nothing answers.
        mEventNamesRead = false;
        std::fprintf(stderr, "music: %s/track.mpf is missing or malformed; the song plays silent\n",
                     mFolder);
        return;
    }
    // LoadMusicFile: the stream track, then its head.
    mTrackHandle =
        mEventNames.trackHandles.empty() ? 0 : static_cast<int32_t>(mEventNames.trackHandles[0]);
    CreateStreamTrack();
    mHeadSize = MNDR_getmincachesize(mTrackHandle);
    if (mHeadSize <= 0) {
        mHeadSize = 0;
        return;
    }
    mpHeadBuffer =
        new (kHeadBufferFlags, kHeadBufferAlignment) char[static_cast<size_t>(mHeadSize)];
    if (mpHeadBuffer == nullptr) {
        mHeadSize = 0;
        return;
    }
    char path[kPathChars];
    FolderPath(path, kPathChars, "track.mus");
    uint32_t loading = 0;
    mStreamHeadStarted = cVKFileSystem::AsyncLoadAt(mStreamHeadRequest, path, mpHeadBuffer,
                                                    static_cast<uint32_t>(mHeadSize), nullptr, 0,
                                                    false, 0, &loading) != nullptr;
}

void cMndrMusic::CreateStreamTrack() {
    if (Mndr::IMndrToSnd::sndimp != nullptr) {
        AuVoiceManager* voices = AuVoiceManager::mSingleton;
        Mndr::IMndrToSnd::sndimp->SetDrySubmixPlugin(
            voices != nullptr ? voices->GetSubMixPointer(kAuVoiceMndrStream) : nullptr);
    }
    char path[kPathChars];
    FolderPath(path, kPathChars, "track.mus");
    MNDR_createstreamtrack(mTrackHandle, path, kLeadMs);
    mpTrack = MNDR_createstreamimp(mTrackHandle, kQueueLength, 0.0f);
    auto* stream = static_cast<Mndr::MndrTrackROVuvodIdazStream*>(mpTrack);
    if (stream == nullptr) {
        return;
    }
    stream->SetNumChannels(2);
    mAttached = stream->AttachStreamInstance(static_cast<int>(kSharedPoolId), nullptr) == 0;
}

void cMndrMusic::ProcessAsyncLoadStage2() {
    if (mStreamHeadStarted) {
        void* buffer = nullptr;
        uint32_t size = 0;
        cVKFileSystem::AsyncRelease(mStreamHeadRequest, &buffer, &size, nullptr, false);
        mStreamHeadStarted = false;
        // A head cut short is looked up only inside what was read.
        if (size > 0) {
            MNDR_cachestreamdata(mTrackHandle, mpHeadBuffer, static_cast<int>(size));
        }
    } else if (mpHeadBuffer != nullptr) {
        std::fprintf(stderr, "music: %s/track.mus could not be read; the song plays silent\n",
                     mFolder);
    }
    mLoaded = true;
    mLoading = false;
    mState = kStateLoaded;
}

void cMndrMusic::LoadTrack(const char* folder, bool manual) {
    if (!LoadTrackAsync(folder, manual)) {
        return;
    }
    while (!IsLoadFinished()) {
        SYNCTASK_run();
        host::Poll();
    }
    ProcessAsyncLoadStage2();
}

bool cMndrMusic::UnloadTrackAsync() {
    if (mLoading) {
        while (!IsLoadFinished()) {
            SYNCTASK_run();
            host::Poll();
        }
        ProcessAsyncLoadStage2();
    }
    if (!mLoaded) {
        return false;
    }
    MNDR_stop(-1);
    // The track goes before the head it plays from: a service pass between
    // the two must not find the head freed.
    UnloadMapFile();
    UnloadMusicFile();
    UnloadEventFile();
    mLastBeat = -1;
    mLastPlayingNode = -1;
    mState = kStateUnloading;
    SetTrackMusicVolume(1.0f);
    return true;
}

void cMndrMusic::UnloadMusicFile() {
    delete[] mpHeadBuffer;
    mpHeadBuffer = nullptr;
    mHeadSize = 0;
}

void cMndrMusic::UnloadMapFile() {
    if (mTrackHandle >= 0 && mpTrack != nullptr) {
        MNDR_clearallevents(mTrackHandle);
    }
    if (mAttached && mpTrack != nullptr) {
        // The shared pool stays: destroying the track must not release it.
        char* unused = nullptr;
        static_cast<Mndr::MndrTrackROVuvodIdazStream*>(mpTrack)->DetachStreamInstance(unused);
    }
    mAttached = false;
    MNDR_destroy(-1);
    mpTrack = nullptr;
    mTrackHandle = -1;
    mMapSize = 0;
}

void cMndrMusic::UnloadEventFile() {
    operator delete[](mpEventFile);
    mpEventFile = nullptr;
    mEventFileSize = 0;
    mEventNames = Mndr::Map::EventNames{};
    mEventNamesRead = false;
}

bool cMndrMusic::IsUnloadFinished() {
    return true;
}

void cMndrMusic::ProcessAsyncUnload() {
    mLoaded = false;
    mState = kStateNone;
}

bool cMndrMusic::IsTrackLoaded() {
    return mLoaded;
}

void cMndrMusic::UnloadTrack() {
    if (!UnloadTrackAsync()) {
        return;
    }
    while (!IsUnloadFinished()) {
        SYNCTASK_run();
    }
    ProcessAsyncUnload();
}

void cMndrMusic::CallEvent(int number) {
    if (mLoaded) {
        MNDR_event(-1, static_cast<unsigned>(number));
    }
}

bool cMndrMusic::CallEvent(const char* name) {
    if (!mLoaded || !mEventNamesRead || name == nullptr) {
        return false;
    }
    const std::vector<std::string>& names = mEventNames.names;
    for (size_t i = 0; i < names.size() && i < mEventNames.eventNumbers.size(); ++i) {
        if (names[i] == name) {
            CallEvent(static_cast<int>(mEventNames.eventNumbers[i]));
            return true;
        }
    }
    return false;
}

void cMndrMusic::SendEvent(const char* name) {
    CallEvent(name);
}

void cMndrMusic::SetTrackMusicVolume(float volume) {
    mTrackMusicVolume = volume;
    ApplyFinalMusicVolume();
}

void cMndrMusic::ApplyFinalMusicVolume() {
    const float user =
        cQoxAudio::mAudio != nullptr ? cQoxAudio::mAudio->GetMusicUserVolume() : 1.0f;
    const float percent = 100.0f * (kVolumeScale * (mTrackMusicVolume * user));
    const int clamped = percent >= 127.0f    ? 127
                        : percent <= -128.0f ? -128
                                             : static_cast<int>(percent);
    MNDR_volume(-1, static_cast<signed char>(clamped));
}

void cMndrMusic::Play() {
    mRequested = kRequestPlay;
    mManual = false;
}

void cMndrMusic::Stop() {
    if (!mManual) {
        mRequested = kRequestStop;
    }
}

void cMndrMusic::FePause() {
    mRequested = kRequestPause;
    mManual = false;
}

void cMndrMusic::FeResume() {
    mRequested = kRequestPlay;
    mManual = false;
}

void cMndrMusic::Pause() {
    if (mManual) {
        SendEvent("pause");
    } else if (mRequested != kRequestStop) {
        mRequested = kRequestPause;
    }
}

void cMndrMusic::Resume() {
    if (mManual) {
        SendEvent("resume");
    } else if (mRequested != kRequestStop) {
        mRequested = kRequestPlay;
    }
}

void cMndrMusic::EnsurePauseHappens() {
    if (mManual || mRequested != kRequestPause) {
        return;
    }
    while (mState == kStatePlaying) {
        Update();
    }
}

void cMndrMusic::SetSongFinished(bool finished) {
    mFinished = finished;
    if (finished) {
        mFadeOut.SetValue(1.0f);
        mFadeOut.SetValue(0.0f, kFadeOutSeconds);
    }
}

void cMndrMusic::EventCallback(int, int, int) {
    if (pMusic != nullptr) {
        pMusic->mEndSignalled.store(true);
    }
}

void cMndrMusic::LoadNextFeSong() {
    int index = static_cast<int>(VKrand() & 7u);
    while (index == mLastFeSong) {
        index = static_cast<int>(VKrand() & 7u);
    }
    mLastFeSong = index;
    LoadTrackAsync(kFeTrackNames[index], false);
}

void cMndrMusic::Update() {
    if (mEndSignalled.exchange(false)) {
        SetSongFinished(true);
    }
    if (!mManual) {
        if (mFinished) {
            mFadeOut.Update();
            if (mFadeOut.GetValue() <= 0.0f) {
                mFinished = false;
                UnloadTrackAsync();
            }
        }
        switch (mRequested) {
            case kRequestPlay:
            case kRequestPause: {
                const bool play = mRequested == kRequestPlay;
                switch (mState) {
                    case kStateNone:
                        LoadNextFeSong();
                        break;
                    case kStateLoading:
                        if (IsLoadFinished()) {
                            ProcessAsyncLoadStage2();
                        }
                        break;
                    case kStateLoaded:
                        if (play) {
                            SendEvent("start");
                            mState = kStatePlaying;
                        }
                        break;
                    case kStatePlaying:
                        if (!play) {
                            SendEvent("pause");
                            mState = kStatePaused;
                        }
                        break;
                    case kStatePaused:
                        if (play) {
                            SendEvent("resume");
                            mState = kStatePlaying;
                        }
                        break;
                    case kStateUnloading:
                        if (IsUnloadFinished()) {
                            ProcessAsyncUnload();
                        }
                        break;
                }
                break;
            }
            case kRequestStop:
                switch (mState) {
                    case kStateNone:
                        mManual = true;
                        break;
                    case kStateLoading:
                    case kStateLoaded:
                    case kStatePaused:
                        UnloadTrackAsync();
                        break;
                    case kStatePlaying:
                        SendEvent("end");
                        UnloadTrackAsync();
                        break;
                    case kStateUnloading:
                        if (IsUnloadFinished()) {
                            ProcessAsyncUnload();
                            mManual = true;
                        }
                        break;
                }
                break;
        }
    }
    if (mLoaded && (mManual || mState != kStateUnloading)) {
        ApplyFinalMusicVolume();
        Mndr::MNDRSTATUS status;
        if (mTrackHandle >= 0 && mpTrack != nullptr && MNDR_status(mTrackHandle, &status) >= 0) {
            TakeBeat(status.word[Mndr::kStatusBeat]);
            TakePlayingNode(status.word[Mndr::kStatusPlayingNode]);
        }
    }
}

void cMndrMusic::TakePlayingNode(int32_t node) {
    if (node == mLastPlayingNode) {
        return;
    }
    mLastPlayingNode = node;
    if (node >= 0 && sRegionSignal != nullptr) {
        sRegionSignal(mFolder, node);
    }
}

void cMndrMusic::TakeBeat(int32_t beat) {
    if (beat == mLastBeat) {
        return;
    }
    mLastBeat = beat;
    // Beats 1, 3, 5 ... 15, then 33 ...: every other beat of the first
    // sixteen of each thirty-two.
    if ((beat & 1) != 0 && (beat & 0x10) == 0 && sBeatSignal != nullptr) {
        sBeatSignal();
    }
}

}  // namespace Audio
