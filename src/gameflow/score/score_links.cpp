/*
 * Answers the scorers' questions about song, beat and show from the live audio, move and show
 * managers, through one replaceable object. Callers go through ScoreLinks() each time, so a
 * replacement takes effect at the next call.
 */
#include "gameflow/score/score_links.h"

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxMusic.h"
#include "dance/moves/move_services.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/links/population_links.h"
#include "gameflow/show/cStarShowMan.h"

float iScoreLinks::SongTimeSeconds(bool karaoke) {
    // The audio state is checked before the music player is asked for; without either, the clock
    // reads 0.
    if (!Audio::cAudioInterface::isAudioInited()) {
        return 0.0f;
    }
    Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    return music != nullptr ? music->GetSongTime(karaoke) : 0.0f;
}

const Audio::cSongInfo* iScoreLinks::SongChart() {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return nullptr;
    }
    Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    return music != nullptr ? music->getSongInfo() : nullptr;
}

float iScoreLinks::SongLengthSeconds() {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return 0.0f;
    }
    Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    return music != nullptr ? music->GetSongLength() : 0.0f;
}

bool iScoreLinks::SongLoops() {
    if (!Audio::cAudioInterface::isAudioInited()) {
        return false;
    }
    const Audio::cQoxMusic* music = Audio::cAudioInterface::getQoxMusic();
    return music != nullptr && music->IsLooping();
}

float iScoreLinks::BeatLengthMs(int32_t dancer) {
    const eDancer who = static_cast<eDancer>(dancer);
    // A dancer with a move manager uses the beat length at its own timeline position; otherwise
    // the song's beat length at index 0 serves.
    if (MoveMan::CanGet(who)) {
        return MoveMan::Get(who)->GetQuery().m_playerIt.GetSongBeatLength();
    }
    return SongBeats().getBeatLength(0);
}

void iScoreLinks::PlaySingleSound(int32_t kind, int32_t dancer) {
    PlayGameSound(kind, dancer);
}

void iScoreLinks::ShowSetEventResults(const tEventResults& results) {
    cStarShowMan::SetEventResults(results);
}

void iScoreLinks::ShowFinalizeEventResults() {
    cStarShowMan::FinalizeEventResults();
}

namespace {

iScoreLinks gDefaultLinks;
// Never null, so ScoreLinks() can dereference it unchecked.
iScoreLinks* gLinks = &gDefaultLinks;

}  // namespace

iScoreLinks& ScoreLinks() {
    return *gLinks;
}

void SetScoreLinks(iScoreLinks* links) {
    // Only the pointer is kept: the caller still owns the object and has to keep it alive until it
    // is replaced.
    gLinks = links != nullptr ? links : &gDefaultLinks;
}
