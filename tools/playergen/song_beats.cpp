#include "song_beats.h"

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

SoundtrackBeats::~SoundtrackBeats() {
    delete mData;
}

}  // namespace playergen
