#include "audio/game/audio_stand_ins.h"

namespace Audio {

namespace {

iAudioStandIns gQuietStandIns;
iAudioStandIns* gStandIns = &gQuietStandIns;

}  // namespace

void SetAudioStandIns(iAudioStandIns* standIns) {
    gStandIns = standIns != nullptr ? standIns : &gQuietStandIns;
}

iAudioStandIns& AudioStandIns() {
    return *gStandIns;
}

}  // namespace Audio
