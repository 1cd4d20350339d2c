#include "audio/game/song_player_seams.h"

#include "audio/game/cWiiUsbMicrophone.h"

namespace Audio {

float iSongPlayerSeams::GetMicrophoneRms() {
    const cWiiUsbMicrophone* microphone = cWiiUsbMicrophone::getInstance();
    return microphone != nullptr ? microphone->getRms() : 0.0f;
}

namespace {

float (*gDisplayDelaySource)() = nullptr;

iSongPlayerSeams gDefaultSeams;
iSongPlayerSeams* gpSeams = &gDefaultSeams;

}  // namespace

void SetSongPlayerSeams(iSongPlayerSeams* seams) {
    gpSeams = seams != nullptr ? seams : &gDefaultSeams;
}

float iSongPlayerSeams::GetDisplayDelay() {
    return gDisplayDelaySource != nullptr ? gDisplayDelaySource() : kDefaultDisplayDelay;
}

void SetDisplayDelaySource(float (*source)()) {
    gDisplayDelaySource = source;
}

iSongPlayerSeams& SongPlayerSeams() {
    return *gpSeams;
}

}  // namespace Audio
