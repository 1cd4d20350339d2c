#include "gameflow/links/game_links.h"

#include "characters/appearance/AvatarTexture.h"
#include "characters/rider/rider_services.h"
#include "dance/brain/brain_factory.h"
#include "dance/control/control_factory.h"
#include "effects/cSpotFX.h"
#include "gameflow/cutscene/igc_play_links.h"
#include "gameflow/kvt_app.h"
#include "gameflow/links/audio_root_link.h"
#include "gameflow/links/control_game_link.h"
#include "gameflow/links/population_links.h"
#include "gameflow/links/rider_game_link.h"
#include "gameflow/links/song_beats_link.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/score/karaoke_score_links.h"
#include "hud/hud_links.h"
#include "movieplayer/vex_movie_source.h"
#include "world/cObjectInterface.h"
#include "world/stream/cWorldInterface.h"

namespace {

// The hull streaming's load state shows the application's load icon. The
// application draws the icon over the whole screen once a frame whenever a
// state is active, so the streaming's own render call draws nothing more.
class cAppWorldLoadIndicator final : public iWorldLoadIndicator {
public:
    void activate(int state) override {
        if (cLoadIndicator* indicator = Indicator()) {
            indicator->activate(static_cast<eLoadIndicatorState>(state));
        }
    }
    void deactivate(int state) override {
        if (cLoadIndicator* indicator = Indicator()) {
            indicator->deactivate(static_cast<eLoadIndicatorState>(state));
        }
    }
    void render(int) override {}

private:
    static cLoadIndicator* Indicator() {
        return KVTApp != nullptr ? KVTApp->getLoadIndicator() : nullptr;
    }
};

cPopulationGame gPopulation;
cPopulationStageHost gStageHost;
cPopulationBrainHost gBrainHost;
cPopulationHudDance gHudDance;
cPopulationHulls gHulls;
cPopulationBeings gBeings;
cLoadedSongBeats gSongBeats;
cEventControlGame gControlGame;
cAppRiderGame gRiderGame;
cAppWorldLoadIndicator gLoadIndicator;

}  // namespace

void InstallGameLinks() {
    SetGamePopulation(&gPopulation);
    SetDanceStageHost(&gStageHost);
    SetBrainHost(&gBrainHost);
    SetHudDance(&gHudDance);
    InstallDanceBrains();
    InstallDanceControls();
    InstallHudLinks();
    InstallIGCPlayLinks();
    movie_links::InstallVexMovieSource();
    SetControlGame(&gControlGame);
    SetRiderGame(&gRiderGame);
    InstallStrikeLinks();
    // The spotlight stars' ring shows the players' avatar pictures.
    cSpotFX::sAvatarTexture = [](int32_t player) {
        return player < 0 ? -1 : gAvatarTexture.getAvatarTexture(static_cast<unsigned>(player));
    };
    ObjectServices().m_beings = &gBeings;
    tWorldServices& world = cWorldInterface::services();
    world.m_indicator = &gLoadIndicator;
    world.m_population = &gHulls;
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
    RemoveIGCPlayLinks();
    SetGamePopulation(nullptr);
    SetDanceStageHost(nullptr);
    SetBrainHost(nullptr);
    SetHudDance(nullptr);
    SetSongBeats(nullptr);
    SetRiderBrainFactory(nullptr);
    SetRiderControlFactory(nullptr);
    SetControlGame(nullptr);
    SetRiderGame(nullptr);
    RemoveStrikeLinks();
    cSpotFX::sAvatarTexture = nullptr;
    if (ObjectServices().m_beings == &gBeings) {
        ObjectServices().m_beings = nullptr;
    }
    tWorldServices& world = cWorldInterface::services();
    if (world.m_indicator == &gLoadIndicator) {
        world.m_indicator = nullptr;
    }
    if (world.m_population == &gHulls) {
        world.m_population = nullptr;
    }
}
