#include "ui/natives/fe_audio_links.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cPlayListMan.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cWiiUsbMicrophone.h"

namespace {

iFEAudioLinks gDefault;
iFEAudioLinks* gLinks = &gDefault;

Audio::cQoxMusic* SongPlayer() {
    return Audio::cAudioInterface::isAudioInited() ? Audio::cAudioInterface::getQoxMusic()
                                                   : nullptr;
}

}  // namespace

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

float iFEAudioLinks::SongTimeSeconds() {
    Audio::cQoxMusic* music = SongPlayer();
    return music != nullptr ? music->GetSongTime(false) : 0.0f;
}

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

void SetFEAudioLinks(iFEAudioLinks* links) {
    gLinks = links != nullptr ? links : &gDefault;
}
