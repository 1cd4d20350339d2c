#include "gameflow/links/game_links.h"

#include "characters/rider/rider_services.h"
#include "dance/brain/brain_factory.h"
#include "dance/control/control_factory.h"
#include "gameflow/links/audio_root_link.h"
#include "gameflow/links/population_links.h"
#include "gameflow/links/song_beats_link.h"
#include "gameflow/score/karaoke_score_links.h"
#include "hud/hud_links.h"

namespace {

cPopulationGame gPopulation;
cPopulationStageHost gStageHost;
cPopulationBrainHost gBrainHost;
cPopulationHudDance gHudDance;
cLoadedSongBeats gSongBeats;

}  // namespace

void InstallGameLinks() {
    SetGamePopulation(&gPopulation);
    SetDanceStageHost(&gStageHost);
    SetBrainHost(&gBrainHost);
    SetHudDance(&gHudDance);
    InstallDanceBrains();
    InstallDanceControls();
    InstallHudLinks();
    SetSongBeats(&gSongBeats);
    InstallKaraokeScoreLinks();
    // Stays installed when the links are removed: the audio root frees the
    // karaoke tables after that.
    InstallAudioRootLink();
}

void RemoveGameLinks() {
    // The model slots and caches a game left go before the character
    // archives are closed.
    CharModelSource().purge();
    SetGamePopulation(nullptr);
    SetDanceStageHost(nullptr);
    SetBrainHost(nullptr);
    SetHudDance(nullptr);
    SetSongBeats(nullptr);
    SetRiderBrainFactory(nullptr);
    SetRiderControlFactory(nullptr);
}
