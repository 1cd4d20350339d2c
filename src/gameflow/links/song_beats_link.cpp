#include "gameflow/links/song_beats_link.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"

namespace {

// The loaded song's soundtrack once it has beats, else null.
Audio::cSoundtrackData* LoadedSoundtrack() {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return nullptr;
    }
    const Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    Audio::cSoundtrackData* data = music != nullptr ? music->getSoundtrackData() : nullptr;
    return data != nullptr && data->getNumBeats() > 0 ? data : nullptr;
}

}  // namespace

float cLoadedSongBeats::BPM() const {
    const Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? data->GetBPM() : DefaultSongBeats().BPM();
}

int cLoadedSongBeats::getNumBeats() const {
    const Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? data->getNumBeats() : DefaultSongBeats().getNumBeats();
}

float cLoadedSongBeats::getBeatLength(int beat) const {
    const Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? static_cast<float>(data->getBeatLength(beat))
                           : DefaultSongBeats().getBeatLength(beat);
}

float cLoadedSongBeats::BeatNumberToMs(int beat) const {
    const Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? static_cast<float>(data->BeatNumberToMs(beat))
                           : DefaultSongBeats().BeatNumberToMs(beat);
}

int cLoadedSongBeats::getBeatNumber(uint32_t ms) const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? data->getBeatNumber(ms) : DefaultSongBeats().getBeatNumber(ms);
}
