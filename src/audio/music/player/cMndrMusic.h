#pragma once

// The game's interactive-music player: the front end's music, chosen at
// random from the front-end songs and followed by another when one ends,
// and the music of cut scenes and UI screens, loaded by folder name and
// steered by event names. It owns the music engine with its two bindings,
// loads a song folder's map, event names and stream head asynchronously,
// makes the song's stream track on the shared "MND0" pool, applies the
// music volume and signals beats to the front end. The audio root makes it,
// updates it every frame and pauses it with the rest of the music.

#include <atomic>
#include <cstdint>

#include "audio/game/cInterpolator.h"
#include "audio/game/cMusic.h"
#include "audio/music/MndrMap.h"
#include "core/files/VKFileSystem.h"

namespace Mndr {
class IMndrTrack;
}

namespace Audio {

class cMndrMusic : public cMusic {
public:
    enum eState : int32_t {
        kStateNone = 0,
        kStateLoading = 1,
        kStateLoaded = 2,
        kStatePlaying = 3,
        kStatePaused = 4,
        kStateUnloading = 5,
    };
    // What the front end asked for.
    enum eRequest : int32_t {
        kRequestStop = 0,
        kRequestPlay = 3,
        kRequestPause = 4,
    };

    static constexpr int kMapBufferBytes = 35840;
    static constexpr int kFolderChars = 256;
    static constexpr int kFeSongCount = 8;
    static constexpr float kFadeOutSeconds = 4.0f;
    static constexpr int kLeadMs = 3500;
    static constexpr int kQueueLength = 4;

    // The front-end song folders under the music folder.
    static const char* const kFeTrackNames[kFeSongCount];

    cMndrMusic();
    ~cMndrMusic() override;
    cMndrMusic(const cMndrMusic&) = delete;
    cMndrMusic& operator=(const cMndrMusic&) = delete;

    void Init();
    void Shutdown();

    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update() override;
    virtual bool IsTrackLoaded();
    virtual void UnloadTrack();
    virtual void Play();
    virtual void FePause();
    virtual void FeResume();

    // Loads a song and returns once it is loaded; `manual`: steered by
    // events from outside.
    void LoadTrack(const char* folder, bool manual);
    // False while a song is loaded or loading: the caller unloads first.
    bool LoadTrackAsync(const char* folder, bool manual);
    bool IsLoadFinished();
    bool UnloadTrackAsync();
    bool IsUnloadFinished();
    void ProcessAsyncUnload();
    void UpdateChannelAthimuths() {}

    void CallEvent(int number);
    // False, and nothing sent, without a song and its event names or for a
    // name that is not among them.
    bool CallEvent(const char* name);
    void SetTrackMusicVolume(float volume);
    void ApplyFinalMusicVolume();
    // While the front end has asked for a pause that has not yet taken
    // effect, updates until it has.
    void EnsurePauseHappens();
    void SetSongFinished(bool finished);
    // The engine's action callback, on its service thread.
    static void EventCallback(int trackHandle, int b, int a);
    void LoadNextFeSong();
    // The track's beat, seen by each update: a new beat with bit 0 set and
    // bit 4 clear signals the front end.
    void TakeBeat(int32_t beat);

    // The front end's beat signal; null sends none.
    using BeatSignal = void (*)();
    static void SetBeatSignal(BeatSignal signal) { sBeatSignal = signal; }
    // The track's playing node, seen by each update: a new one (a region
    // of the song starting to be heard) is told with the song's folder.
    void TakePlayingNode(int32_t node);
    // Told each region a song starts, for the milestones; null tells none.
    using RegionSignal = void (*)(const char* folder, int32_t node);
    static void SetRegionSignal(RegionSignal signal) { sRegionSignal = signal; }

    static cMndrMusic* pMusic;

    eState GetState() const { return mState; }
    eRequest GetRequested() const { return mRequested; }
    bool IsManual() const { return mManual; }
    int GetLastFeSong() const { return mLastFeSong; }
    int GetTrackHandle() const { return mTrackHandle; }
    // The track's beat as the last update saw it.
    int32_t GetLastBeat() const { return mLastBeat; }
    const char* GetFolder() const { return mFolder; }

private:
    void LoadEventFile(const char* path);
    void LoadMapFile(const char* path);
    void ProcessAsyncLoadStage1();
    void ProcessAsyncLoadStage2();
    void CreateStreamTrack();
    void UnloadMusicFile();
    void UnloadMapFile();
    void UnloadEventFile();
    // The path of `file` in the song folder.
    void FolderPath(char* out, int size, const char* file) const;
    // A request never started counts as complete.
    static bool RequestComplete(cVKAsyncFile& request, bool started);
    void SendEvent(const char* name);

    static inline BeatSignal sBeatSignal = nullptr;
    static inline RegionSignal sRegionSignal = nullptr;

    bool mManual = true;
    eState mState = kStateNone;
    eRequest mRequested = kRequestStop;
    int32_t mLastFeSong = -1;
    bool mFinished = false;
    cInterpolator mFadeOut;
    cVKAsyncFile mMapRequest;
    cVKAsyncFile mEventNameRequest;
    cVKAsyncFile mStreamHeadRequest;
    bool mMapStarted = false;
    bool mEventNamesStarted = false;
    bool mStreamHeadStarted = false;
    bool mLoaded = false;
    bool mLoading = false;
    int32_t mLoadStage = 0;
    char mFolder[kFolderChars] = {};
    int32_t mTrackHandle = -1;
    bool mAttached = false;
    Mndr::IMndrTrack* mpTrack = nullptr;
    char* mpMapBuffer = nullptr;
    uint32_t mMapSize = 0;
    char* mpHeadBuffer = nullptr;
    int32_t mHeadSize = 0;
    float mTrackMusicVolume = 1.0f;
    uint8_t* mpEventFile = nullptr;
    uint32_t mEventFileSize = 0;
    Mndr::Map::EventNames mEventNames;
    bool mEventNamesRead = false;
    int32_t mLastBeat = -1;
    int32_t mLastPlayingNode = -1;
    // Set by the engine's callback on its service thread; the next Update
    // starts the fade-out.
    std::atomic<bool> mEndSignalled{false};
};

}  // namespace Audio
