#include "audio/game/song_player_seams.h"

namespace Audio {

namespace {

iSongPlayerSeams gDefaultSeams;
iSongPlayerSeams* gpSeams = &gDefaultSeams;

}  // namespace

void SetSongPlayerSeams(iSongPlayerSeams* seams) {
    gpSeams = seams != nullptr ? seams : &gDefaultSeams;
}

iSongPlayerSeams& SongPlayerSeams() {
    return *gpSeams;
}

}  // namespace Audio
