#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"

namespace {

iGamePopulation gEmptyPopulation;
iGamePopulation* gPopulation = &gEmptyPopulation;
iGameStandIns gIdleStandIns;
iGameStandIns* gStandIns = &gIdleStandIns;

}  // namespace

iGamePopulation& GamePopulation() {
    return *gPopulation;
}

void SetGamePopulation(iGamePopulation* population) {
    gPopulation = population != nullptr ? population : &gEmptyPopulation;
}

iGameStandIns& GameStandIns() {
    return *gStandIns;
}

void SetGameStandIns(iGameStandIns* standIns) {
    gStandIns = standIns != nullptr ? standIns : &gIdleStandIns;
}
