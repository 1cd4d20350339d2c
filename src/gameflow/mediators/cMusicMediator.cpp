/*
 * Drives one event's music through a replaceable services object, whose base version forwards to
 * the audio root and its song player. init readies the audio for the kind of event, loadSong
 * requests a track, processLoadedSong blocks until that load ends, and startMusic plays it. update
 * then watches the song's clock to bring in the end crowd, and purge undoes the set-up. The
 * loaded, started and paused flags carry the state from one call to the next.
 */
#include "gameflow/mediators/cMusicMediator.h"

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "audio/game/cVocAssist.h"
#include "audio/music/player/cMndrMusic.h"
#include "core/system/system_thread.h"
#include "gamedata/backend/OptionsBE.h"
#include "gameflow/events/cChallengeEvent.h"
#include "gameflow/game/iGameEvent.h"

namespace {

Audio::cQoxAudio* Root() {
    return Audio::cQoxAudio::mAudio;
}

Audio::cQoxMusic* SongPlayer() {
    Audio::cQoxAudio* root = Root();
    return root != nullptr ? root->GetQoxMusic() : nullptr;
}

// Song 0 (the practice and tutorial song) is filed under track category 1,
// every other song under the in-game category 0.
constexpr int32_t kInGameCategory = Audio::kTrackCategoryInGame;
constexpr int32_t kSongZeroCategory = 1;

// gServices is never null: it starts at the base object and SetMusicServices turns null back into
// it, so MusicServices can dereference it unchecked.
iMusicServices gBaseServices;
iMusicServices* gServices = &gBaseServices;

}  // namespace

void iMusicServices::InGameInit() {
    if (Audio::cQoxAudio* root = Root()) {
        root->InGameInit();
    }
}

void iMusicServices::InGameLoad() {
    if (Audio::cQoxAudio* root = Root()) {
        root->InGameLoad();
    }
}

void iMusicServices::CutsceneLoad() {
    if (Audio::cQoxAudio* root = Root()) {
        root->CutsceneLoad();
    }
}

void iMusicServices::InGamePurge() {
    if (Audio::cQoxAudio* root = Root()) {
        root->InGamePurge();
    }
}

void iMusicServices::CutscenePurge() {
    if (Audio::cQoxAudio* root = Root()) {
        root->CutscenePurge();
    }
}

void iMusicServices::InGameDeInit() {
    if (Audio::cQoxAudio* root = Root()) {
        root->InGameDeInit();
    }
}

void iMusicServices::PauseMusic() {
    if (Audio::cQoxAudio* root = Root()) {
        root->PauseMusic();
    }
}

void iMusicServices::ResumeMusic() {
    if (Audio::cQoxAudio* root = Root()) {
        root->ResumeMusic();
    }
}

// The number is cast to the enum without a range check, so the caller must pass a valid
// eAssistType value.
void iMusicServices::SetVocalAssist(int32_t type) {
    Audio::cQoxAudio* root = Root();
    if (root != nullptr && root->GetVocAssist() != nullptr) {
        root->GetVocAssist()->SetAssistType(static_cast<Audio::cVocAssist::eAssistType>(type));
    }
}

void iMusicServices::InGameSfxStart() {
    Audio::AudioStandIns().Call(Audio::eStandInCall::kSfxInGameStart);
}

int32_t iMusicServices::CrowdWetAmount() {
    return cChallengeEvent::sCrowdWetAmount;
}

int32_t iMusicServices::TrackForSong(int32_t songId, int32_t category) {
    Audio::cQoxAudio* root = Root();
    const Audio::cPlayListMan* playList = root != nullptr ? root->GetPlayListMan() : nullptr;
    return playList != nullptr ? playList->getTrackIdForItemDbId(
                                     songId, static_cast<Audio::eTrackCategory>(category))
                               : -1;
}

void iMusicServices::LoadTrackAsync(int32_t track) {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->LoadTrackAsync(track, false);
    }
}

bool iMusicServices::IsLoadFinished() {
    // The song player counts a read that failed as finished: the song it
    // then holds has length 0.
    Audio::cQoxMusic* music = SongPlayer();
    // A missing player has to count as finished, or the wait loop in processLoadedSong would never
    // end.
    return music == nullptr || music->IsLoadFinished();
}

void iMusicServices::ProcessAsyncLoad() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->ProcessAsyncLoad();
    }
}

void iMusicServices::StartSong() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->Start();
    }
}

void iMusicServices::StopSong() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->Stop();
    }
}

void iMusicServices::UnloadSong() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->UnloadTrack();
    }
}

float iMusicServices::SongTime() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? music->GetSongTime(false) : 0.0f;
}

// Without a player both time and length read 0, which update sees as a song already inside its
// last two seconds.
float iMusicServices::SongLength() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? music->GetSongLength() : 0.0f;
}

bool iMusicServices::SongLoops() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr && music->IsLooping();
}

void iMusicServices::UnloadInteractiveTrack() {
    if (Audio::cAudioInterface::isAudioInited()) {
        if (Audio::cMndrMusic* music = Audio::cAudioInterface::getMndrMusic()) {
            music->UnloadTrack();
        }
    }
}

void iMusicServices::WaitForLoad() {
    THREAD_yield(1);
}

iMusicServices& MusicServices() {
    return *gServices;
}

// The pointer is stored and not owned, so the installed object must outlive its use here or be
// replaced first.
void SetMusicServices(iMusicServices* services) {
    gServices = services != nullptr ? services : &gBaseServices;
}

cMusicMediator::~cMusicMediator() {
    endSFX();
}

// Clears the state of the previous event before any audio call, so the same mediator can serve
// several events in turn.
void cMusicMediator::init(iGameEvent* event) {
    m_pEvent = event;
    m_bSongLoaded = false;
    m_bMusicStarted = false;
    m_bMusicPaused = false;
    m_bEndCrowdStarted = false;
    m_pEndCrowd = nullptr;
    iMusicServices& services = MusicServices();
    services.InGameInit();
    // With no event the set-up is that of a dance event: standard vocal assist and the in-game
    // load.
    const tBEGameType type = event != nullptr ? event->getGameType() : kGameTypeDance;
    if (type == kGameTypeKaraokeSolo || type == kGameTypeKaraokeCoop) {
        // Only the karaoke types take the player's own vocal-assist option; a cut scene leaves the
        // setting untouched.
        services.SetVocalAssist(static_cast<int32_t>(cOptionsBE::Data.vocalAssistType));
        services.InGameLoad();
    } else if (type == kGameTypeCutScene) {
        services.CutsceneLoad();
    } else {
        services.SetVocalAssist(Audio::cVocAssist::kAssistStandard);
        services.InGameLoad();
    }
    services.InGameSfxStart();
}

// Only starts the load. m_bSongLoaded stays false until processLoadedSong, so a second call before
// then requests the track again.
void cMusicMediator::loadSong() {
    if (m_bSongLoaded) {
        return;
    }
    m_songId = m_pEvent != nullptr ? m_pEvent->m_songId : -1;
    iMusicServices& services = MusicServices();
    // Song 0 is looked up in category 1 and song 7, say, in category 0; a missing event gives song
    // -1, which also uses category 0. The resulting track is passed on unchecked, even when it is
    // -1.
    m_trackId =
        services.TrackForSong(m_songId, m_songId == 0 ? kSongZeroCategory : kInGameCategory);
    services.LoadTrackAsync(m_trackId);
}

void cMusicMediator::processLoadedSong() {
    iMusicServices& services = MusicServices();
    // Blocks the calling thread, yielding on each pass so that the loader can progress. There is
    // no timeout.
    while (!services.IsLoadFinished()) {
        services.WaitForLoad();
    }
    // Must follow the wait, since it completes a load that has ended; only then is the song marked
    // as loaded.
    services.ProcessAsyncLoad();
    m_bSongLoaded = true;
}

void cMusicMediator::startMusic() {
    if (!m_bSongLoaded) {
        loadSong();
    }
    MusicServices().StartSong();
    m_bMusicStarted = true;
}

void cMusicMediator::pauseMusic() {
    MusicServices().PauseMusic();
    m_bMusicPaused = true;
}

void cMusicMediator::unpauseMusic() {
    MusicServices().ResumeMusic();
    m_bMusicPaused = false;
}

// Clearing the started flag also stops update from measuring the song, so ending the music early
// brings in no crowd.
void cMusicMediator::endMusic() {
    MusicServices().StopSong();
    m_bMusicStarted = false;
}

// The crowd starts at most once per init, because its flag is cleared nowhere else.
void cMusicMediator::update() {
    if (!m_bMusicStarted || m_bEndCrowdStarted) {
        return;
    }
    iMusicServices& services = MusicServices();
    if (services.SongLoops()) {
        return;
    }
    // For a 180-second song this becomes true just after 178 seconds. A failed load has length 0,
    // so 0 > -2 holds and the crowd starts on the first update.
    if (services.SongTime() > services.SongLength() - kEndCrowdLead) {
        m_pEndCrowd = StartPersistentCrowd(services.CrowdWetAmount());
        m_bEndCrowdStarted = true;
    }
}

void cMusicMediator::endSFX() {
    StopPersistentCrowd(m_pEndCrowd);
}

void cMusicMediator::reset() {
    if (m_bMusicStarted) {
        endMusic();
    }
}

void cMusicMediator::purge() {
    // Resumes first, while the audio is still set up, so that the pause does not outlast the
    // event.
    if (m_bMusicPaused) {
        unpauseMusic();
    }
    iMusicServices& services = MusicServices();
    services.UnloadSong();
    services.UnloadInteractiveTrack();
    // Must match the branch init took: a cut scene was loaded with CutsceneLoad, everything else,
    // including a missing event, with InGameLoad. InGameDeInit follows in both cases, as
    // InGameInit did.
    if (m_pEvent != nullptr && m_pEvent->getGameType() == kGameTypeCutScene) {
        services.CutscenePurge();
    } else {
        services.InGamePurge();
    }
    services.InGameDeInit();
    m_bMusicStarted = false;
    m_bMusicPaused = false;
    m_bSongLoaded = false;
    endSFX();
}
