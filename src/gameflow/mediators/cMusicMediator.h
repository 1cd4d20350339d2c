#pragma once

// The event's music: it sets the audio up for the event's kind (in-game or
// cut scene), loads the event's song and waits for the load, starts, pauses
// and stops it, plays the crowd for the last two seconds of a song that does
// not loop, and takes the in-game audio down again at purge.

#include <cstdint>

#include "gameflow/events/challenge_links.h"
#include "gameflow/game/iMediator.h"

// What the music mediator asks of the audio layer. The base answers from
// the audio root and its song player and playlist when they exist and does
// nothing without them; tests install their own.
class iMusicServices {
public:
    virtual ~iMusicServices() = default;

    // The audio root's set-up and tear-down for the event, in the order the
    // mediator calls them.
    virtual void InGameInit();
    virtual void InGameLoad();
    virtual void CutsceneLoad();
    virtual void InGamePurge();
    virtual void CutscenePurge();
    virtual void InGameDeInit();
    virtual void PauseMusic();
    virtual void ResumeMusic();
    // The vocal-assist table of the event (eAssistType).
    virtual void SetVocalAssist(int32_t type);
    // The in-game sound effects, and the crowd's wet amount they report;
    // both wait for the sound effects: until then nothing starts and the
    // amount is the challenge events' (0).
    virtual void InGameSfxStart();
    virtual int32_t CrowdWetAmount();

    // The playlist track of a song of the item database in a track
    // category; -1 without a playlist.
    virtual int32_t TrackForSong(int32_t songId, int32_t category);
    // The song player.
    virtual void LoadTrackAsync(int32_t track);
    // True once the load has finished or failed, and when there is no song
    // player to wait for.
    virtual bool IsLoadFinished();
    virtual void ProcessAsyncLoad();
    virtual void StartSong();
    virtual void StopSong();
    virtual void UnloadSong();
    virtual float SongTime();
    virtual float SongLength();
    virtual bool SongLoops();
    // The interactive music's track, unloaded with the song.
    virtual void UnloadInteractiveTrack();
    // Gives the CPU away while the song loads: the loader's threads and the
    // disc's completions need it to move on.
    virtual void WaitForLoad();
};

iMusicServices& MusicServices();
// Null puts the base services back.
void SetMusicServices(iMusicServices* services);

class cMusicMediator final : public iMediator {
public:
    // The end crowd starts this many seconds before the end of the song.
    static constexpr float kEndCrowdLead = 2.0f;

    cMusicMediator() { m_type = kMediatorMusic; }
    ~cMusicMediator() override;
    cMusicMediator(const cMusicMediator&) = delete;
    cMusicMediator& operator=(const cMusicMediator&) = delete;

    void init(iGameEvent* event) override;
    void reset() override;
    void update() override;
    void purge() override;

    void loadSong();
    // Waits for the song load that loadSong started, then completes it. A
    // load that failed completes as a song of length 0, which ends at once.
    void processLoadedSong();
    void startMusic();
    void pauseMusic();
    void unpauseMusic();
    void endMusic();
    // Stops the end crowd.
    void endSFX();

    int32_t m_songId = -1;
    int32_t m_trackId = -1;
    bool m_bSongLoaded = false;
    bool m_bMusicStarted = false;
    bool m_bMusicPaused = false;
    tPersistentCrowd* m_pEndCrowd = nullptr;
    bool m_bEndCrowdStarted = false;
};
