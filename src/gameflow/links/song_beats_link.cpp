/*
 * Turns the dance code's beat queries into look-ups on a soundtrack's beat list. cSoundtrackBeats
 * wraps one given soundtrack and extends its grid past the last beat. cLoadedSongBeats holds no
 * state: each query looks the loaded soundtrack up again, wraps it for that one call, and falls
 * back to the default beats when there is none, so answers can change source between two calls.
 */
#include "gameflow/links/song_beats_link.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"

float cSoundtrackBeats::BPM() const {
    return mData.GetBPM();
}

int cSoundtrackBeats::getNumBeats() const {
    return mData.getNumBeats();
}

float cSoundtrackBeats::getBeatLength(int beat) const {
    const int last = mData.getNumBeats() - 1;
    // Beats past the end take the last beat's length, the same length BeatNumberToMs extends the
    // grid by, so the two stay consistent. Only the upper end is clamped; a negative beat goes to
    // the soundtrack as it is.
    return static_cast<float>(mData.getBeatLength(beat > last ? last : beat));
}

float cSoundtrackBeats::BeatNumberToMs(int beat) const {
    const int last = mData.getNumBeats() - 1;
    if (beat <= last) {
        return static_cast<float>(mData.BeatNumberToMs(beat));
    }
    // In double: a beat far past the list stays in order with its
    // neighbours; the timelines saturate what does not fit their range.
    const double past = static_cast<double>(beat) - static_cast<double>(last);
    return static_cast<float>(static_cast<double>(mData.BeatNumberToMs(last)) +
                              past * static_cast<double>(mData.getBeatLength(last)));
}

int cSoundtrackBeats::getBeatNumber(uint32_t ms) const {
    return mData.getBeatNumber(ms);
}

namespace {

// The loaded song's soundtrack once it has beats, else null.
Audio::cSoundtrackData* LoadedSoundtrack() {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return nullptr;
    }
    const Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    Audio::cSoundtrackData* data = music != nullptr ? music->getSoundtrackData() : nullptr;
    // An empty list counts as no song, since cSoundtrackBeats takes the count minus one as its
    // last beat and would otherwise query beat -1.
    return data != nullptr && data->getNumBeats() > 0 ? data : nullptr;
}

}  // namespace

float cLoadedSongBeats::BPM() const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? cSoundtrackBeats(*data).BPM() : DefaultSongBeats().BPM();
}

int cLoadedSongBeats::getNumBeats() const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? cSoundtrackBeats(*data).getNumBeats()
                           : DefaultSongBeats().getNumBeats();
}

float cLoadedSongBeats::getBeatLength(int beat) const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? cSoundtrackBeats(*data).getBeatLength(beat)
                           : DefaultSongBeats().getBeatLength(beat);
}

float cLoadedSongBeats::BeatNumberToMs(int beat) const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? cSoundtrackBeats(*data).BeatNumberToMs(beat)
                           : DefaultSongBeats().BeatNumberToMs(beat);
}

int cLoadedSongBeats::getBeatNumber(uint32_t ms) const {
    Audio::cSoundtrackData* data = LoadedSoundtrack();
    return data != nullptr ? cSoundtrackBeats(*data).getBeatNumber(ms)
                           : DefaultSongBeats().getBeatNumber(ms);
}
