/*
 * Passes the front end's audio requests on to the song player, the interactive music player, the
 * playlist, the preview fade flag and the microphone. Each request fetches its target anew and,
 * when that is absent, does nothing or returns a neutral answer, so callers need no check of their
 * own. Callers get the object from FEAudioLinks, which gives the default one until SetFEAudioLinks
 * installs another.
 */
#include "ui/natives/fe_audio_links.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/music/player/cMndrMusic.h"
#include "ui/natives/cAudioCmdTranslator.h"

namespace {

iFEAudioLinks gDefault;
iFEAudioLinks* gLinks = &gDefault;

// Asks isAudioInited before calling the getter, so a null result means that the audio root is not
// up or has no song player.
Audio::cQoxMusic* SongPlayer() {
    return Audio::cAudioInterface::isAudioInited() ? Audio::cAudioInterface::getQoxMusic()
                                                   : nullptr;
}

// The interactive music player; the front end's beat signal goes with each
// request that may start its music.
Audio::cMndrMusic* MusicPlayer(bool startsMusic) {
    Audio::cMndrMusic* music =
        Audio::cAudioInterface::isAudioInited() ? Audio::cAudioInterface::getMndrMusic() : nullptr;
    // The signal is set here, before the caller makes its request, so it is already in place when
    // the music starts.
    if (music != nullptr && startsMusic) {
        Audio::cMndrMusic::SetBeatSignal(&cAudioCmdTranslator::triggerFEBeat);
    }
    return music;
}

}  // namespace

// The caller's flag is ignored: LoadTrack is given true either way.
void iFEAudioLinks::MusicLoadTrack(const char* folder, bool /*synchronous*/) {
    if (Audio::cMndrMusic* music = MusicPlayer(true)) {
        music->LoadTrack(folder, true);
    }
}

void iFEAudioLinks::MusicCallEvent(const char* event) {
    if (Audio::cMndrMusic* music = MusicPlayer(false)) {
        music->CallEvent(event);
    }
}

void iFEAudioLinks::MusicUnloadTrack() {
    if (Audio::cMndrMusic* music = MusicPlayer(false)) {
        music->UnloadTrack();
    }
}

void iFEAudioLinks::MusicPlay() {
    if (Audio::cMndrMusic* music = MusicPlayer(true)) {
        music->Play();
    }
}

void iFEAudioLinks::MusicStop() {
    if (Audio::cMndrMusic* music = MusicPlayer(false)) {
        music->Stop();
    }
}

void iFEAudioLinks::MusicFePause() {
    if (Audio::cMndrMusic* music = MusicPlayer(false)) {
        music->FePause();
    }
}

void iFEAudioLinks::MusicFeResume() {
    if (Audio::cMndrMusic* music = MusicPlayer(true)) {
        music->FeResume();
    }
}

bool iFEAudioLinks::MusicIsPlaying() {
    Audio::cMndrMusic* music = MusicPlayer(false);
    return music != nullptr && music->IsPlaying();
}

// Tests mAudio itself rather than isAudioInited, since the flag is set through that pointer.
void iFEAudioLinks::SetPreviewFade(bool faded) {
    if (Audio::cQoxAudio::mAudio != nullptr) {
        Audio::cQoxAudio::mAudio->SetPreviewFade(faded);
    }
}

void iFEAudioLinks::PreviewStart(int32_t itemDbId) {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->PreviewStart(itemDbId);
    }
}

void iFEAudioLinks::PreviewEnd() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->PreviewEnd();
    }
}

bool iFEAudioLinks::SongIsPlaying() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr && music->IsPlaying();
}

void iFEAudioLinks::SongGotoEnd() {
    if (Audio::cQoxMusic* music = SongPlayer()) {
        music->GotoEnd();
    }
}

// Returns 0 without a player, so 0 alone does not prove that a song is there.
float iFEAudioLinks::SongTimeSeconds() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? music->GetSongTime(false) : 0.0f;
}

// Gives -1 without a playlist manager; otherwise the manager's own answer is passed on unchanged.
int32_t iFEAudioLinks::AltTrackId(int32_t itemDbId) {
    const Audio::cPlayListMan* playlist = Audio::cAudioInterface::isAudioInited()
                                              ? Audio::cAudioInterface::getPlayListManager()
                                              : nullptr;
    return playlist != nullptr ? playlist->getAltTrackIdForItemDbId(itemDbId) : -1;
}

void iFEAudioLinks::MuteMicrophone(bool muted) {
    if (Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance()) {
        microphone->Mute(muted);
    }
}

iFEAudioLinks& FEAudioLinks() {
    return *gLinks;
}

// Keeps just the pointer and deletes nothing, so the caller still owns `links` and must install
// null or another object before destroying it.
void SetFEAudioLinks(iFEAudioLinks* links) {
    gLinks = links != nullptr ? links : &gDefault;
}
