#include "song_beats.h"

#include <algorithm>

namespace playergen {

std::unique_ptr<SoundtrackBeats> SoundtrackBeats::Parse(char* text, int size) {
    Audio::cSoundtrackData* data = Audio::cSoundtrackData::Create(text, size);
    if (data == nullptr) {
        return nullptr;
    }
    if (data->getNumBeats() <= 0 || data->GetBPM() <= 0.0f) {
        delete data;
        return nullptr;
    }
    return std::unique_ptr<SoundtrackBeats>(new SoundtrackBeats(data));
}

float SoundtrackBeats::getBeatLength(int beat) const {
    const int last = mData->getNumBeats() - 1;
    return static_cast<float>(mData->getBeatLength(std::min(beat, last)));
}

float SoundtrackBeats::BeatNumberToMs(int beat) const {
    const int last = mData->getNumBeats() - 1;
    if (beat <= last) {
        return static_cast<float>(mData->BeatNumberToMs(beat));
    }
    return static_cast<float>(mData->BeatNumberToMs(last)) +
           static_cast<float>(beat - last) * getBeatLength(last);
}

SoundtrackBeats::~SoundtrackBeats() {
    delete mData;
}

}  // namespace playergen
