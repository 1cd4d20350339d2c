/*
 * Forwards static calls to the audio root held in cQoxAudio::mAudio, and answers the module
 * queries through AudioStandIns(), which do not touch that root.
 */
#include "audio/game/cAudioInterface.h"

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cQoxAudio.h"

namespace Audio {

cQoxAudio* cAudioInterface::getAudio() {
    return cQoxAudio::mAudio;
}

cQoxMusic* cAudioInterface::getQoxMusic() {
    return cQoxAudio::mAudio->GetQoxMusic();
}

cMndrMusic* cAudioInterface::getMndrMusic() {
    // Unlike the other part accessors, this one tests the root first, so it may be called while
    // the root is null and then gives null.
    return cQoxAudio::mAudio != nullptr ? cQoxAudio::mAudio->GetMndrMusic() : nullptr;
}

cSfx* cAudioInterface::getSfx() {
    return cQoxAudio::mAudio->GetSfx();
}

cPlayListMan* cAudioInterface::getPlayListManager() {
    return cQoxAudio::mAudio->GetPlayListMan();
}

bool cAudioInterface::isAudioInited() {
    return cQoxAudio::mAudio != nullptr;
}

void* cAudioInterface::getGame() {
    return AudioStandIns().GetGameModule();
}

bool cAudioInterface::isInFE() {
    return AudioStandIns().HasFrontEndModule();
}

bool cAudioInterface::isInGame() {
    return AudioStandIns().HasGameModule();
}

}  // namespace Audio
